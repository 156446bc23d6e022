// The backup store against a model of its history: seeded random runs of the player's edits, the
// game's saves (new states and states the save had before), backups and restores (the newest, a
// listed backup by its name or its path, a path listed before the store renamed or removed it, the
// same restore run twice), each step followed by a comparison of the store and the save with a small
// list of the states the store must hold. Every state backed up, or copied by a restore before it
// writes, stays restorable byte for byte, in the order it last became the newest, until a backup
// prunes it and names it.

#include "common/fake_home.h"
#include "common/item_fixture.h"
#include "backup/backup_store.h"
#include "file/utf8_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace itemed::test {
namespace {

namespace fs = std::filesystem;
using Байты = std::vector<std::uint8_t>;

#ifdef _WIN32
constexpr const char* ПеременнаяСостояния = "LOCALAPPDATA";
#else
constexpr const char* ПеременнаяСостояния = "XDG_STATE_HOME";
#endif

std::string Текст(const ИтогКопий& итог) { return итог.Известить ? итог.Известить->Текст("\n") : ""; }

bool Говорит(const ИтогКопий& итог, const std::string& слова) {
    return Текст(итог).find(слова) != std::string::npos;
}

// A state of the save: the same three items with values drawn from `случай`; every state has the
// same length, so that any backup may be restored over any state.
Байты СлучайноеСостояние(std::mt19937& случай) {
    std::uint32_t з[5];
    for (auto& значение : з) значение = static_cast<std::uint32_t>(случай() % 1000);  // in this order
    ВещьДляФайла топор{"Axe"}, щит{"Shield"}, лук{"Bow"};
    топор.СУроном(з[0], 1000 + з[1]);
    щит.С(Ряд::Доспех, з[2]).С(Ряд::ТекПрочность, з[3]);
    лук.С(Ряд::Ловкость, з[4]);
    return СобратьФайл({топор, щит, лук}).Байты;
}

// The game's save: the whole state written over the file where it lies; the file stays the same file.
void ЗаписатьНаМесте(const fs::path& файл, const Байты& байты) {
    std::fstream f(файл, std::ios::binary | std::ios::in | std::ios::out);
    f.write(reinterpret_cast<const char*>(байты.data()), static_cast<std::streamsize>(байты.size()));
    if (!f) throw std::runtime_error("cannot write " + СтрокаПути(файл));
}

// What the store must hold, and the save.
class Модель {
public:
    struct Копия {
        Байты Состояние;
        int Экземпляр;  // which copy brought the state in: one pruned and copied again is another copy
    };

    const std::vector<Копия>& Копии() const { return копии_; }  // oldest first
    const Байты& Файл() const { return файл_; }
    void Записать(Байты байты) { файл_ = std::move(байты); }

    const Копия* Найти(int экземпляр) const {
        const auto к =
            std::find_if(копии_.begin(), копии_.end(), [&](const Копия& к) { return к.Экземпляр == экземпляр; });
        return к == копии_.end() ? nullptr : &*к;
    }

    // `backup`: the file's state becomes the newest (copied when no backup holds it), then the oldest
    // beyond the limit go; they are returned. `новая`: a copy was made.
    std::vector<Копия> СделатьКопию(bool& новая) {
        новая = СделатьНовейшим(файл_);
        std::vector<Копия> удалены;
        while (копии_.size() > ХранилищеКопий::Хранить) {
            удалены.push_back(копии_.front());
            копии_.erase(копии_.begin());
        }
        return удалены;
    }

    // `restore` of the copy `экземпляр`, which the store holds: the file's state is copied first
    // (nothing is pruned), then the restored state and that copy become the two newest. A restore
    // that would write nothing leaves the store as it was. Whether the file changes.
    bool Восстановить(int экземпляр) {
        const Байты состояние = Найти(экземпляр)->Состояние;
        if (состояние == файл_) return false;
        СделатьНовейшим(файл_);
        СделатьНовейшим(состояние);
        СделатьНовейшим(файл_);
        файл_ = состояние;
        return true;
    }

private:
    bool СделатьНовейшим(const Байты& байты) {
        const auto к =
            std::find_if(копии_.begin(), копии_.end(), [&](const Копия& к) { return к.Состояние == байты; });
        if (к == копии_.end()) {
            копии_.push_back({байты, ++сделано_});
            return true;
        }
        const Копия копия = *к;
        копии_.erase(к);
        копии_.push_back(копия);
        return false;
    }

    std::vector<Копия> копии_;
    Байты файл_;
    int сделано_ = 0;
};

enum class Шаг { Правка, Игра, ИграПрежнее, Копия, Новейшая, ПоИмени, ПоПути, ПоСтаромуПути, ТаЖе };

struct ВидШага {
    Шаг Вид;
    const char* Имя;
    std::uint32_t Вес;
};

const ВидШага ВидыШагов[] = {
    {Шаг::Правка, "set: a new state", 4},
    {Шаг::Игра, "the game saves a new state", 2},
    {Шаг::ИграПрежнее, "the game saves a state the save had before", 1},
    {Шаг::Копия, "backup", 5},
    {Шаг::Новейшая, "restore of the newest", 2},
    {Шаг::ПоИмени, "restore by a listed name", 1},
    {Шаг::ПоПути, "restore by a listed path", 1},
    {Шаг::ПоСтаромуПути, "restore by a path listed before", 1},
    {Шаг::ТаЖе, "restore by name of the backup that holds the save's state (a restore run twice)", 1},
};

// Drawn from the generator's own numbers, not through the standard distributions, whose results
// differ between standard libraries: a seed and a step name the same run everywhere.
std::size_t ЧислоДо(std::mt19937& случай, std::size_t сколько) { return случай() % сколько; }

const ВидШага& ВыбратьШаг(std::mt19937& случай) {
    std::uint32_t всего = 0;
    for (const ВидШага& в : ВидыШагов) всего += в.Вес;
    auto число = static_cast<std::uint32_t>(ЧислоДо(случай, всего));
    for (const ВидШага& в : ВидыШагов) {
        if (число < в.Вес) return в;
        число -= в.Вес;
    }
    return ВидыШагов[0];
}

struct Прогон {
    std::uint32_t Зерно;
    int Шагов;
};
void PrintTo(const Прогон& п, std::ostream* поток) { *поток << "seed " << п.Зерно; }

class МодельХранилища : public ::testing::TestWithParam<Прогон> {
protected:
    МодельХранилища() : файл_(ПутьИзUtf8(папка_.ЗаписатьВещи({}))) {}

    // The state `байты` by the order the save first had it (1, 2, ...); 0 for bytes it never had.
    int НомерСостояния(const Байты& байты) const {
        const auto где = std::find(все_.begin(), все_.end(), байты);
        return где == все_.end() ? 0 : static_cast<int>(где - все_.begin()) + 1;
    }

    // The store and the save against the model, states by their numbers (a failure shows both
    // orders whole); remembers each backup's listing for the next steps.
    void Сверить(const ХранилищеКопий& хранилище) {
        список_ = хранилище.Список();
        const auto& копии = модель_.Копии();
        EXPECT_EQ(НомерСостояния(ПрочестьВесьФайл(СтрокаПути(файл_))), НомерСостояния(модель_.Файл()))
            << "the state of the save";
        std::vector<int> вХранилище, вМодели;  // newest first
        std::vector<Байты> байты;
        for (const РезервнаяКопия& копия : список_) {
            байты.push_back(ПрочестьВесьФайл(СтрокаПути(копия.Путь)));
            вХранилище.push_back(НомерСостояния(байты.back()));
        }
        for (auto к = копии.rbegin(); к != копии.rend(); ++к) вМодели.push_back(НомерСостояния(к->Состояние));
        ASSERT_EQ(вХранилище, вМодели) << "the states of the backups, newest first";
        EXPECT_EQ(std::set<Байты>(байты.begin(), байты.end()).size(), байты.size())
            << "two backups hold the same bytes";
        std::map<int, РезервнаяКопия> были;
        были.swap(листинг_);
        for (std::size_t i = 0; i < список_.size(); ++i) {
            const РезервнаяКопия& копия = список_[i];
            const Модель::Копия& ждем = копии[копии.size() - 1 - i];
            SCOPED_TRACE("backup " + СтрокаПути(копия.Путь));
            // Its bytes are the model's: checked once under each name it takes, as `backups --check`
            // and a restore check it (a check reads the backup through a buffer of a megabyte).
            if (!виденные_.count(копия.Путь)) {
                const ИтогКопий проверка = хранилище.ПроверитьКопию(копия);
                EXPECT_EQ(проверка.Итог, Исход::Готово) << Текст(проверка);
            }
            // Renamed to the newest, a backup keeps its time and checksum: a path printed before
            // still finds it.
            if (const auto был = были.find(ждем.Экземпляр); был != были.end()) {
                EXPECT_EQ(копия.Время, был->second.Время);
                EXPECT_EQ(копия.Хеш, был->second.Хеш);
            }
            листинг_[ждем.Экземпляр] = копия;
            виденные_[копия.Путь] = ждем.Экземпляр;
        }
    }

    // The model, states by their numbers: "save 3; backups 3 6 8" (newest first).
    std::string Состояние() const {
        std::string т = "save " + std::to_string(НомерСостояния(модель_.Файл())) + "; backups";
        const auto& копии = модель_.Копии();
        for (auto к = копии.rbegin(); к != копии.rend(); ++к)
            т += " " + std::to_string(НомерСостояния(к->Состояние));
        return т;
    }

    // A new state, one the save never had.
    Байты НовоеСостояние(std::mt19937& случай) {
        Байты байты;
        do байты = СлучайноеСостояние(случай);
        while (std::find(все_.begin(), все_.end(), байты) != все_.end());
        все_.push_back(байты);
        return байты;
    }

    // `backup`: made or matched as the model has it, and the backups it prunes named.
    void СделатьКопию(const ХранилищеКопий& хранилище) {
        bool новая = false;
        const auto ушли = модель_.СделатьКопию(новая);
        std::vector<fs::path> ждем;
        for (const auto& к : ушли) ждем.push_back(листинг_.at(к.Экземпляр).Путь);
        const ИтогКопий итог = хранилище.Сделать();
        ASSERT_EQ(итог.Итог, Исход::Готово) << Текст(итог);
        ASSERT_TRUE(итог.Копия) << Текст(итог);
        EXPECT_EQ(итог.Новая, новая);
        auto удалены = итог.Удалены;
        std::sort(удалены.begin(), удалены.end());
        std::sort(ждем.begin(), ждем.end());
        EXPECT_EQ(удалены, ждем) << "backups pruned";
        (новая ? удалено_ : удаленоБезКопии_) += ждем.size();
        проверено_ = true;
        ASSERT_NO_FATAL_FAILURE(Сверить(хранилище));
        EXPECT_EQ(итог.Копия->Путь, список_.front().Путь) << "the backup is the newest";
    }

    // A restore of `имя`, which the model holds as the copy `экземпляр` (none: the restore is refused
    // with `отказ`, and changes nothing).
    void Восстановить(const ХранилищеКопий& хранилище, const std::string& имя, std::optional<int> экземпляр,
                      const std::string& отказ) {
        SCOPED_TRACE("restore \"" + имя + "\"");
        подробно_ = " of state " +
                    (экземпляр ? std::to_string(НомерСостояния(модель_.Найти(*экземпляр)->Состояние))
                               : std::string("none")) +
                    " over state " + std::to_string(НомерСостояния(модель_.Файл()));
        const ИтогКопий итог = хранилище.Восстановить(имя, false);
        if (!экземпляр) {
            EXPECT_EQ(итог.Итог, Исход::ОшибкаФайла) << Текст(итог);
            EXPECT_TRUE(Говорит(итог, отказ)) << Текст(итог);
            return;
        }
        ASSERT_EQ(итог.Итог, Исход::Готово) << Текст(итог);
        if (!модель_.Восстановить(*экземпляр)) {
            EXPECT_TRUE(Говорит(итог, "уже совпадает")) << Текст(итог);
            ASSERT_TRUE(итог.Копия);
            проверено_ = true;
            ASSERT_NO_FATAL_FAILURE(Сверить(хранилище));
            EXPECT_TRUE(std::any_of(список_.begin(), список_.end(),
                                    [&](const РезервнаяКопия& к) { return к.Путь == итог.Копия->Путь; }))
                << "the backup named is listed: " << СтрокаПути(итог.Копия->Путь);
            return;
        }
        EXPECT_TRUE(Говорит(итог, "Файл восстановлен из копии")) << Текст(итог);
        ASSERT_TRUE(итог.Копия);
        проверено_ = true;
        ASSERT_NO_FATAL_FAILURE(Сверить(хранилище));
        // The restored backup next to the newest, so that a restore of the newest undoes this one.
        ASSERT_GE(список_.size(), 2u);
        EXPECT_EQ(итог.Копия->Путь, список_[1].Путь);
    }

    ВременнаяПапка состояние_;
    ПеременнаяОкружения xdg_{ПеременнаяСостояния, состояние_.Строка().c_str()};
    ВременнаяПапка папка_;
    fs::path файл_;

    Модель модель_;
    std::vector<Байты> все_;                         // every state the save ever had
    std::vector<РезервнаяКопия> список_;             // the store's list after the last step
    std::map<int, РезервнаяКопия> листинг_;          // the same, by the model's copy
    std::map<fs::path, int> виденные_;               // every path ever listed, and the copy it named
    bool проверено_ = false;                         // the step compared the store already
    std::size_t удалено_ = 0, удаленоБезКопии_ = 0;  // backups pruned after a new copy, and after none
    std::string подробно_;                           // what the step chose, for the history
};

TEST_P(МодельХранилища, СледуетИстории) {
    const Прогон& прогон = GetParam();
    std::mt19937 случай(прогон.Зерно);
    модель_.Записать(НовоеСостояние(случай));
    ЗаписатьФайл(файл_, модель_.Файл());
    ИтогКопий отказ;
    auto найдено = ХранилищеКопий::Для(файл_, отказ);
    ASSERT_TRUE(найдено) << Текст(отказ);
    ХранилищеКопий хранилище = *найдено;
    // A clock that moves a second each time it is read: every copy made gets a time of its own.
    auto сейчас = std::make_shared<std::chrono::system_clock::time_point>(
        std::chrono::sys_days{std::chrono::year{2026} / 1 / 1});
    хранилище.Часы = [сейчас] { return *сейчас += std::chrono::seconds(1); };

    std::size_t восстановлено = 0;
    std::vector<std::string> история;
    for (int номер = 0; номер < прогон.Шагов; ++номер) {
        const ВидШага& шаг = ВыбратьШаг(случай);
        SCOPED_TRACE(::testing::Message() << "seed " << прогон.Зерно << ", step " << номер << ": " << шаг.Имя);
        проверено_ = false;
        const auto Наугад = [&](std::size_t сколько) { return ЧислоДо(случай, сколько); };
        switch (шаг.Вид) {
        case Шаг::Правка:
            модель_.Записать(НовоеСостояние(случай));
            ЗаписатьФайл(файл_, модель_.Файл());
            break;
        case Шаг::Игра:
            модель_.Записать(НовоеСостояние(случай));
            ЗаписатьНаМесте(файл_, модель_.Файл());
            break;
        case Шаг::ИграПрежнее:
            модель_.Записать(все_[Наугад(все_.size())]);
            ЗаписатьНаМесте(файл_, модель_.Файл());
            break;
        case Шаг::Копия: СделатьКопию(хранилище); break;
        case Шаг::Новейшая:
            if (модель_.Копии().empty()) {
                Восстановить(хранилище, "", std::nullopt, "Резервных копий нет");
            } else {
                Восстановить(хранилище, "", модель_.Копии().back().Экземпляр, "");
            }
            ++восстановлено;
            break;
        case Шаг::ПоИмени:
        case Шаг::ПоПути: {
            std::vector<std::pair<fs::path, int>> можно;
            for (std::size_t i = 0; i < список_.size(); ++i)
                можно.emplace_back(список_[i].Путь, модель_.Копии()[модель_.Копии().size() - 1 - i].Экземпляр);
            if (можно.empty()) {
                подробно_ = " (none to choose)";
                break;
            }
            const auto& [путь, экземпляр] = можно[Наугад(можно.size())];
            Восстановить(хранилище, СтрокаПути(шаг.Вид == Шаг::ПоИмени ? путь.filename() : путь), экземпляр, "");
            ++восстановлено;
            break;
        }
        case Шаг::ПоСтаромуПути: {
            // A path listed before and no longer listed: its backup renamed since (the same time and
            // checksum find it), or pruned.
            std::vector<std::pair<fs::path, int>> старые;
            for (const auto& [путь, экземпляр] : виденные_)
                if (std::none_of(список_.begin(), список_.end(), [&](const auto& к) { return к.Путь == путь; }))
                    старые.emplace_back(путь, экземпляр);
            if (старые.empty()) {
                подробно_ = " (none to choose)";
                break;
            }
            const auto& [путь, экземпляр] = старые[Наугад(старые.size())];
            if (модель_.Найти(экземпляр)) {
                Восстановить(хранилище, СтрокаПути(путь), экземпляр, "");
            } else {
                Восстановить(хранилище, СтрокаПути(путь), std::nullopt, "Нет такой резервной копии");
            }
            ++восстановлено;
            break;
        }
        case Шаг::ТаЖе: {
            const auto& копии = модель_.Копии();
            const auto та = std::find_if(копии.begin(), копии.end(),
                                         [&](const Модель::Копия& к) { return к.Состояние == модель_.Файл(); });
            if (та == копии.end()) {
                подробно_ = " (none to choose)";
                break;
            }
            Восстановить(хранилище, СтрокаПути(листинг_.at(та->Экземпляр).Путь.filename()), та->Экземпляр, "");
            ++восстановлено;
            break;
        }
        }
        if (!HasFatalFailure() && !проверено_) Сверить(хранилище);
        история.push_back("step " + std::to_string(номер) + ": " + шаг.Имя + подробно_ + "\n    then " +
                          Состояние());
        подробно_.clear();
        // One divergence at a time, with the steps that led to it: the steps after it follow from it.
        if (HasFailure()) {
            std::string последние;
            for (std::size_t i = история.size() > 12 ? история.size() - 12 : 0; i < история.size(); ++i)
                последние += история[i] + "\n";
            FAIL() << "the last steps, as the model has them:\n" << последние;
        }
    }
    // A run that never pruned (after a new copy, and after a state held above the limit) or never
    // restored would have tested little.
    EXPECT_GT(удалено_, 0u);
    EXPECT_GT(удаленоБезКопии_, 0u);
    EXPECT_GT(восстановлено, 0u);
}

std::vector<Прогон> Прогоны() {
    std::vector<Прогон> прогоны;
    for (const std::uint32_t зерно : {1u, 20261213u, 0xC0FFEEu}) прогоны.push_back({зерно, 150});
    return прогоны;
}

std::string ИмяПрогона(const ::testing::TestParamInfo<Прогон>& info) {
    return "seed_" + std::to_string(info.param.Зерно);
}

INSTANTIATE_TEST_SUITE_P(Зерна, МодельХранилища, ::testing::ValuesIn(Прогоны()), ИмяПрогона);

}  // namespace
}  // namespace itemed::test
