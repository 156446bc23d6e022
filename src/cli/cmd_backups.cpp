// itemed-cli backups DIR [--check]: the backups of one save folder, newest first; with --check, each
// read again against the checksum recorded when it was made.
#include "backup_commands.h"
#include "file/utf8_path.h"

#include <CLI/CLI.hpp>

#include <filesystem>

namespace itemed::cli {
namespace {

class Backups final : public Команда {
public:
    CLI::App* Описать(CLI::App& приложение) override {
        auto* команда = приложение.add_subcommand(
            "backups", "Резервные копии items.000, новые первыми: время (UTC), размер, путь");
        ДобавитьПапку(*команда, папка_);
        команда->add_flag("--check", проверить_,
                          "Проверить каждую копию по контрольной сумме, записанной при ее создании, и что она "
                          "файл вещей: четвертый столбец ok или damaged");
        return команда;
    }
    int Выполнить(Среда& среда) override {
        int код = КодГотово;
        const auto хранилище = ОткрытьКопии(папка_, среда.Сообщения, код);
        if (!хранилище) return код;
        std::vector<РезервнаяКопия> копии;
        if (const ИтогКопий итог = хранилище->Перечислить(копии); итог.Итог != Исход::Готово)
            return Завершить(итог, среда.Сообщения);
        if (копии.empty())
            Сообщить(среда.Сообщения, Сообщение{{"Резервных копий нет в", СтрокаПути(хранилище->Каталог())}});
        int итог = КодГотово;
        for (const auto& копия : копии) {
            // One a backup running meanwhile pruned or renamed after the listing is no longer there.
            if (std::error_code нет;
                проверить_ && !std::filesystem::exists(std::filesystem::symlink_status(копия.Путь, нет)))
                continue;
            std::string строка =
                копия.Время + '\t' + std::to_string(копия.Размер) + '\t' + ПутьДляСтроки(копия.Путь);
            if (проверить_) {
                const ИтогКопий проверка = хранилище->ПроверитьКопию(копия);
                строка += проверка.Итог == Исход::Готово ? "\tok" : "\tdamaged";
                if (проверка.Итог != Исход::Готово) {
                    // A damaged backup is as a damaged file; one that cannot be read, a file error.
                    const int код = Завершить(проверка, среда.Сообщения);
                    if (итог != КодОшибкаФайла) итог = код;
                }
            }
            среда.Вывод.Записать(строка + '\n');
            if (среда.Вывод.Сломан()) break;
        }
        return КодПослеВывода(итог, среда);
    }

private:
    std::string папка_;
    bool проверить_ = false;
};

}  // namespace

std::unique_ptr<Команда> КомандаBackups() { return std::make_unique<Backups>(); }

}  // namespace itemed::cli
