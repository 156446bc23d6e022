// itemed-cli backups DIR: the backups of one save folder, newest first.
#include "backup_commands.h"
#include "file/utf8_path.h"

#include <CLI/CLI.hpp>

namespace itemed::cli {
namespace {

class Backups final : public Команда {
public:
    CLI::App* Описать(CLI::App& приложение) override {
        auto* команда = приложение.add_subcommand(
            "backups", "Резервные копии items.000, новые первыми: время (UTC), размер, путь");
        ДобавитьПапку(*команда, папка_);
        return команда;
    }
    int Выполнить(Среда& среда) override {
        int код = КодГотово;
        const auto хранилище = ОткрытьКопии(папка_, среда.Сообщения, код);
        if (!хранилище) return код;
        const auto копии = хранилище->Список();
        if (копии.empty())
            Сообщить(среда.Сообщения, Сообщение{{"Резервных копий нет в", СтрокаПути(хранилище->Каталог())}});
        for (const auto& копия : копии) {
            среда.Вывод.Записать(копия.Время + '\t' + std::to_string(копия.Размер) + '\t' +
                                 ПутьДляСтроки(копия.Путь) + '\n');
            if (среда.Вывод.Сломан()) break;
        }
        return КодПослеВывода(КодГотово, среда);
    }

private:
    std::string папка_;
};

}  // namespace

std::unique_ptr<Команда> КомандаBackups() { return std::make_unique<Backups>(); }

}  // namespace itemed::cli
