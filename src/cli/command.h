#pragma once
// One subcommand of itemed-cli: it declares its arguments to the parser and runs when chosen.
// Adding a command is one new unit defining its factory plus one line in command_list.h.
//
// A command that works on the items of DIR/items.000 derives from `КомандаФайла` (the file opened
// through the editor, as the window's "Выбрать" opens it), or from `КомандаВещи` when it works on the
// item at INDEX; the open step and its errors are theirs, and the command keeps only its own work.

#include "commands.h"
#include "signals.h"
#include "file/item_file.h"
#include "file/utf8_path.h"
#include "writer.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace CLI {
class App;
}

namespace itemed::cli {

struct Среда {
    Писатель& Вывод;      // data
    Писатель& Сообщения;  // messages, in Russian
};

class Команда {
public:
    virtual ~Команда() = default;
    // Adds the subcommand, its arguments and their help texts to `приложение`.
    virtual CLI::App* Описать(CLI::App& приложение) = 0;
    virtual int Выполнить(Среда& среда) = 0;
};

// The open step of the commands on the item file. `Выполнить` checks the command's own arguments
// (`ПроверитьАргументы`: a usage error is reported before any file is opened), opens DIR/items.000
// through a new editor (reporting why not, with its exit code) and then runs `ВыполнитьНадФайлом`.
class КомандаФайла : public Команда {
public:
    int Выполнить(Среда& среда) final;

protected:
    // Adds the subcommand `имя` with DIR as its first argument; the command adds the rest.
    virtual CLI::App* ДобавитьКоманду(CLI::App& приложение, const std::string& имя, const std::string& описание);
    // Checks the arguments before the file is opened. Returns an exit code, 0 to go on.
    virtual int ПроверитьАргументы(Писатель& сообщения);
    // A command that reads (nearly) every item: their bytes are then taken during the open's index
    // scan, so the file is read once.
    virtual bool ЧитаетВсеВещи() const { return false; }
    // A command that reads every item once, in order, and keeps none (dump): the receiver it returns
    // is handed each item during the open's index scan (`Редактор::ОтдаватьПриОткрытии`), before
    // `ВыполнитьНадФайлом` runs. Empty: items are read when the command asks.
    virtual ПриемВещи ПринимаетПриОткрытии(Среда&) { return {}; }
    // A command that writes into the save: the file is opened for writing, and every write keeps a
    // rollback journal. Any other opens it for reading only.
    virtual bool Пишет() const { return false; }
    // Runs with the file open and indexed. Returns the exit code of the command.
    virtual int ВыполнитьНадФайлом(Редактор& редактор, Среда& среда) = 0;
    const std::string& Папка() const { return папка_; }

private:
    std::string папка_;
};

// The open step of the commands on one item: DIR INDEX, the index checked before the file is opened,
// then the item shown as a search that found it would show it, then `ВыполнитьНадВещью`.
class КомандаВещи : public КомандаФайла {
protected:
    // Adds the subcommand `имя` with DIR and INDEX as its first arguments.
    CLI::App* ДобавитьКоманду(CLI::App& приложение, const std::string& имя, const std::string& описание) override;
    // Reads INDEX; a command that checks more arguments calls this first.
    int ПроверитьАргументы(Писатель& сообщения) override;
    // Runs with the item at `индекс` shown as `вид`. Returns the exit code of the command.
    virtual int ВыполнитьНадВещью(Редактор& редактор, std::int64_t индекс, const ВидВещи& вид, Среда& среда) = 0;

private:
    int ВыполнитьНадФайлом(Редактор& редактор, Среда& среда) final;

    std::string текстИндекса_;
    std::int64_t индекс_ = 0;
};

// ---- Helpers shared by the commands ------------------------------------------------------------

// Adds DIR, the saved game's folder or its items.000, to a subcommand.
void ДобавитьПапку(CLI::App& команда, std::string& папка);
// The folder for DIR: DIR itself, or the folder of DIR when DIR names items.000.
std::string ПапкаИгры(const std::string& аргумент);

// The item file of DIR (in whatever letter case the folder spells it), or nothing after telling why
// not: no such file, or several spellings of it.
std::optional<std::filesystem::path> ФайлИгры(const std::string& папка, Писатель& сообщения);

// The one way the command line ends an action of the editor or of the backup store: its message
// on stderr, its outcome as the exit code.
int Завершить(const ИтогДействия& итог, Писатель& сообщения);
// The same for an action that did not give what the command needs (no file held, no item shown):
// never 0, an outcome that says done is a file error.
int ЗавершитьБезРезультата(const ИтогДействия& итог, Писатель& сообщения);

// After a write into the save made while `удержание` held the signals: when one came meanwhile,
// says so and in which state the write left the file (by `итог`), then lets it end the program.
void ОтпуститьПослеЗаписи(УдержаниеСигналов& удержание, const ИтогДействия& итог, Писатель& сообщения);

// Opens DIR/items.000 through the model. Returns an exit code, 0 when the editor holds the file.
int Открыть(Редактор& редактор, const std::string& папка, Писатель& сообщения);

// The 0-based index of an item, as typed: a whole decimal number, or a usage error.
int РазобратьИндекс(const std::string& текст, std::int64_t& индекс, Писатель& сообщения);

// Shows the item at `индекс`; an index outside the file is a usage error.
int Показать(Редактор& редактор, std::int64_t индекс, std::optional<ВидВещи>& вид, Писатель& сообщения);

// Ends a command that printed data: a reader that went away ends it quietly with the code so far.
int КодПослеВывода(int код, Среда& среда);

}  // namespace itemed::cli
