// itemed-cli restore DIR [BACKUP] [--force]: the newest backup, or the one named, back into items.000.
// The store does the work and its checks; the command only prints.
#include "backup_commands.h"

#include <CLI/CLI.hpp>

namespace itemed::cli {
namespace {

class Restore final : public Команда {
public:
    CLI::App* Описать(CLI::App& приложение) override {
        auto* команда = приложение.add_subcommand(
            "restore",
            "Вернуть в items.000 последнюю резервную копию или названную (прежний файл тоже копируется)");
        ДобавитьПапку(*команда, папка_);
        копияЗадана_ = команда->add_option("BACKUP", копия_, "Путь к резервной копии или ее имя из списка backups")
                           ->type_name("");
        команда->add_flag("--force", силой_,
                          "Восстановить и из файла вне каталога копий этой папки (это должен быть файл вещей)");
        return команда;
    }

    int Выполнить(Среда& среда) override {
        // An empty BACKUP (an unset variable in a script) never stands for "the newest".
        if (копияЗадана_->count() > 0 && копия_.empty()) {
            Сообщить(среда.Сообщения,
                     "BACKUP пуст: укажите имя копии из списка backups или путь к ней, "
                     "или не указывайте его, чтобы вернуть последнюю. Ничего не записано.");
            return КодИспользование;
        }
        int код = КодГотово;
        const auto хранилище = ОткрытьКопии(папка_, среда.Сообщения, код);
        if (!хранилище) return код;
        УдержаниеСигналов удержание;
        const ИтогКопий итог = хранилище->Восстановить(копия_, силой_);
        код = Завершить(итог, среда.Сообщения);
        ОтпуститьПослеЗаписи(удержание, итог, среда.Сообщения);
        return код;
    }

private:
    std::string папка_;
    std::string копия_;
    CLI::Option* копияЗадана_ = nullptr;
    bool силой_ = false;
};

}  // namespace

std::unique_ptr<Команда> КомандаRestore() { return std::make_unique<Restore>(); }

}  // namespace itemed::cli
