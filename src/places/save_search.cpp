#include "save_search.h"

#include "file/read_open.h"
#include "file/item_file.h"
#include "file/item_file_name.h"
#include "file/item_open.h"
#include "file/utf8_path.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <map>
#include <system_error>

namespace itemed {

namespace fs = std::filesystem;
using Часы = std::chrono::steady_clock;

namespace {

// A folder right in drive_c/users/<name>/: Wine links its Documents, Desktop and the like there.
bool ПапкаПользователяWine(const fs::path& папка) {
    const fs::path users = папка.parent_path();
    return users.filename() == "users" && users.parent_path().filename() == "drive_c";
}

fs::path БезСсылок(const fs::path& путь) {
    std::error_code код;
    fs::path итог = fs::canonical(путь, код);
    return код ? путь.lexically_normal() : итог;
}

bool Содержит(const fs::path& папка, const fs::path& путь) {
    const auto [конецПапки, конецПути] = std::mismatch(папка.begin(), папка.end(), путь.begin(), путь.end());
    return конецПапки == папка.end();
}

// How many entries of a folder are read between two looks at the clock.
constexpr std::size_t ЗаписейМеждуВзглядамиНаЧасы = 64;

struct Шаг {
    fs::path Папка;
    int Глубина;
};

struct Находка {
    ПапкаСохранения Папка;
    std::size_t Место;
    int Глубина;
};

// A byte source that fails every read once the time is up, so that counting a huge file ends within
// the bound the whole search keeps.
class ИсточникДоСрока final : public ИсточникБайтов {
public:
    ИсточникДоСрока(std::unique_ptr<ИсточникБайтов> внутренний, Часы::time_point срок)
        : внутренний_(std::move(внутренний)), срок_(срок) {}
    ОшибкаВВ Прочесть(std::int64_t смещение, std::span<std::uint8_t> куда, std::size_t& прочитано) override {
        прочитано = 0;
        if (Часы::now() >= срок_) return ОшибкаПоКоду(ETIMEDOUT);
        return внутренний_->Прочесть(смещение, куда, прочитано);
    }
    ОшибкаВВ Записать(std::int64_t, std::span<const std::uint8_t>) override { return ОшибкаПоКоду(EBADF); }
    ОшибкаВВ Сбросить() override { return {}; }
    ОшибкаВВ Размер(std::int64_t& размер) override { return внутренний_->Размер(размер); }
    void ЧитатьНаперед(std::int64_t смещение, std::int64_t длина) override {
        внутренний_->ЧитатьНаперед(смещение, длина);
    }

private:
    std::unique_ptr<ИсточникБайтов> внутренний_;
    Часы::time_point срок_;
};

}  // namespace

ИтогПоискаСохранений НайтиСохранения(const std::vector<МестоПоиска>& места, const fs::path& дом, int глубина,
                                     Часы::time_point срок, const ЧасыПоиска& часы) {
    ИтогПоискаСохранений итог;
    const fs::path настоящийДом = дом.empty() ? fs::path() : БезСсылок(дом);
    std::map<fs::path, int> пройденные;   // folder without links -> the smallest depth it was walked at
    std::map<fs::path, Находка> находки;  // by folder without links
    for (std::size_t м = 0; м < места.size(); ++м) {
        const МестоПоиска& место = места[м];
        const fs::path корень = БезСсылок(место.Корень);
        const Часы::time_point срокМеста = СрокДоли(УзнатьВремя(часы), срок, места.size() - м);
        bool прервано = false;
        // Breadth first: within a place, every folder is first reached at its smallest depth.
        std::deque<Шаг> очередь{{место.Корень, 0}};
        while (!очередь.empty()) {
            if (УзнатьВремя(часы) >= срокМеста) {
                прервано = true;
                break;
            }
            Шаг шаг = std::move(очередь.front());
            очередь.pop_front();
            const fs::path настоящая = БезСсылок(шаг.Папка);
            // Skipped only when walked as deep or shallower before: a folder first met near the depth
            // bound (through a link, or as part of another root) still yields what lies below it.
            const auto где = пройденные.find(настоящая);
            if (где != пройденные.end() && где->second <= шаг.Глубина) continue;
            const bool ссылкиWine = ПапкаПользователяWine(шаг.Папка);
            std::vector<std::string> имена;
            std::vector<Шаг> ниже;
            bool глубже = false;
            std::size_t записей = 0;
            std::error_code код;
            for (fs::directory_iterator it(шаг.Папка, код), конец; !код && it != конец; it.increment(код)) {
                // A folder of a hundred thousand entries takes long to read: the share holds inside it too.
                if (++записей % ЗаписейМеждуВзглядамиНаЧасы == 0 && УзнатьВремя(часы) >= срокМеста) {
                    прервано = true;
                    break;
                }
                std::error_code нет;
                const bool ссылка = it->is_symlink(нет);
                const bool папка = it->is_directory(нет);  // through a link too
                const std::string имя = СтрокаПути(it->path().filename());
                if (!папка) {
                    // A link or a device by that name is listed too: the count refuses it, and says why.
                    if (ЭтоИмяФайлаВещей(имя)) имена.push_back(имя);
                    continue;
                }
                if (ссылка) {
                    // Only Wine's own links into the home folder; a link to a folder that holds the place
                    // itself (old Wine links Documents to the home folder) would lead back into it.
                    const fs::path куда = БезСсылок(it->path());
                    if (!ссылкиWine || настоящийДом.empty() || куда == настоящийДом ||
                        !Содержит(настоящийДом, куда) || Содержит(куда, корень))
                        continue;
                }
                if (шаг.Глубина >= глубина) {
                    глубже = true;
                    continue;
                }
                ниже.push_back({it->path(), шаг.Глубина + 1});
            }
            // A folder read in part counts for nothing: it is not taken as walked, and the place that
            // reaches it next reads it whole.
            if (прервано) break;
            пройденные[настоящая] = шаг.Глубина;
            итог.ПревышенаГлубина = итог.ПревышенаГлубина || глубже;
            очередь.insert(очередь.end(), std::make_move_iterator(ниже.begin()),
                           std::make_move_iterator(ниже.end()));
            if (код) {
                // Named once, however many roads lead to it.
                if (std::none_of(итог.Закрытые.begin(), итог.Закрытые.end(),
                                 [&](const НепрочитаннаяПапка& з) { return БезСсылок(з.Папка) == настоящая; }))
                    итог.Закрытые.push_back({шаг.Папка, ОшибкаИзКода(код)});
                continue;
            }
            if (имена.empty()) continue;
            std::sort(имена.begin(), имена.end());
            Находка находка{{место.Надпись, шаг.Папка, std::move(имена), {}, {}}, м, шаг.Глубина};
            const auto [было, первая] = находки.emplace(настоящая, находка);
            if (!первая && шаг.Глубина < было->second.Глубина) было->second = std::move(находка);
        }
        if (!прервано) continue;
        итог.ПревышеноВремя = true;
        if (std::find(итог.Прерванные.begin(), итог.Прерванные.end(), место.Надпись) == итог.Прерванные.end())
            итог.Прерванные.push_back(место.Надпись);
    }
    std::vector<Находка> список;
    for (auto& [путь, находка] : находки) список.push_back(std::move(находка));
    std::stable_sort(список.begin(), список.end(), [](const Находка& а, const Находка& б) {
        return а.Место != б.Место ? а.Место < б.Место : а.Папка.Папка < б.Папка.Папка;
    });
    for (auto& находка : список) итог.Папки.push_back(std::move(находка.Папка));
    return итог;
}

ИтогПоискаСохранений НайтиСохранения(const std::vector<МестоПоиска>& места, const fs::path& дом, int глубина,
                                     Часы::duration время) {
    return НайтиСохранения(места, дом, глубина, Часы::now() + время, {});
}

ЧислоВещейФайла СосчитатьВещи(const fs::path& путь, Часы::time_point срок) {
    if (Часы::now() >= срок) return {std::nullopt, "время поиска вышло", true};
    КакОткрыть как;
    как.Открытие = [&путь, срок](const std::string&, ОшибкаВВ& ошибка) -> std::unique_ptr<ИсточникБайтов> {
        auto файл = ОткрытьБезСсылок(путь, ошибка);
        if (!файл) return nullptr;
        return std::make_unique<ИсточникДоСрока>(std::move(файл), срок);
    };
    const ФайлСИндексом файл = ОткрытьИИндексировать(СтрокаПути(путь), как);
    switch (файл.Сбой) {
    case СбойОткрытия::Нет: break;
    case СбойОткрытия::Открытие: return {std::nullopt, ПричинаСловами(файл.Ошибка)};
    case СбойОткрытия::Чтение:
        if (Часы::now() >= срок) return {std::nullopt, "время поиска вышло", true};
        return {std::nullopt, ПричинаСловами(файл.Ошибка)};
    case СбойОткрытия::НеФайлВещей: return {std::nullopt, "вероятно, файл поврежден"};
    }
    return {static_cast<int>(файл.Позиции.size()), {}};
}

void СосчитатьВещи(ИтогПоискаСохранений& итог, Часы::time_point срок) {
    for (ПапкаСохранения& папка : итог.Папки) {
        if (папка.Имена.size() != 1) continue;
        const ЧислоВещейФайла счёт = СосчитатьВещи(папка.Папка / ПутьИзUtf8(папка.Имена.front()), срок);
        папка.Число = счёт.Число;
        if (счёт.НетВремени)
            ++итог.НеСосчитаны;
        else
            папка.Ошибка = счёт.Ошибка;
    }
}

}  // namespace itemed
