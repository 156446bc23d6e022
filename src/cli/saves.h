#pragma once
// `itemed-cli saves [ROOT...]`: where the saved games are, for a player whose game runs under Wine.

#include <iosfwd>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace itemed::cli {

struct ПараметрыSaves {
    std::vector<std::string> Корни;
    bool Json = false;
};

// Adds the subcommand to `app`; its arguments land in `п`.
CLI::App* ДобавитьSaves(CLI::App& app, ПараметрыSaves& п);

int КомандаSaves(const ПараметрыSaves& п, std::ostream& вывод, std::ostream& сообщения);

}  // namespace itemed::cli
