// Many items at once: the one-pass reader gives what a display of each item reads; a sheet is read
// as spreadsheet programs and jq save it; its rows are checked by the window's rules and written all
// or nothing.

#include "common/case_names.h"
#include "edit/batch.h"
#include "file/item_reader.h"
#include "edit/item_write.h"
#include "editor_test_support.h"

#include <algorithm>
#include <map>

namespace itemed::test {
namespace {

using namespace Ряд;

std::vector<ВещьДляФайла> Вещи() {
    ВещьДляФайла меч{.Название = Cp("Меч Света"), .ДлинаНазвания = 20};
    меч.СУроном(5, 12).С(Доспех, 7).С(КолГемм, 2).С(ТребСила, 30).С(НачПрочность, 40).С(ТекПрочность, 35);
    ВещьДляФайла шапка{.Название = "Cap"};
    шапка.С(Доспех, 3);
    ВещьДляФайла странная{.Название = "Odd"};  // a read-only armour and damage pair
    странная.С(Доспех, 0x80000000u).С(РядМинУрона, 2147483647u).С(РядМаксУрона, 0).С(Жизнь, 11);
    ВещьДляФайла большая{.Название = " Big"};  // a value past its limit; the name with a leading space
    большая.С(Сила, 12000).С(Атака, 1);
    return {меч, шапка, странная, большая};
}

// ---- The one-pass reader -----------------------------------------------------------------------

// The item file opened by its path, as the model opens it.
class ФайлВещейПоПути {
public:
    explicit ФайлВещейПоПути(const std::string& путь) {
        ОшибкаВВ ошибка;
        файл_ = ФайлВещей::Открыть(путь, ошибка);
        EXPECT_TRUE(файл_ && !ошибка) << ошибка.Причина;
    }
    ФайлВещей& operator*() { return *файл_; }
    ФайлВещей* operator->() { return файл_.get(); }

private:
    std::unique_ptr<ФайлВещей> файл_;
};

// Every item as the window's display shows it, through the model.
std::vector<std::optional<ВидВещи>> ВидыДисплеем(Игра& игра) {
    std::vector<std::optional<ВидВещи>> итог;
    for (int i = 0; i < игра.Редактор.ЧислоЗаписей(); ++i)
        итог.push_back(игра.Редактор.Показать(static_cast<std::int16_t>(i)).Вывести);
    return итог;
}

void ОжидатьРавными(const ВидВещи& а, const ВидВещи& б, int индекс) {
    EXPECT_EQ(а.Название, б.Название) << индекс;
    EXPECT_EQ(а.МаксДлинаНазвания, б.МаксДлинаНазвания) << индекс;
    for (std::size_t r = 0; r < а.Поля.size(); ++r) {
        EXPECT_EQ(а.Поля[r].Текст, б.Поля[r].Текст) << индекс << " " << r;
        EXPECT_EQ(а.Поля[r].Доступно, б.Поля[r].Доступно) << индекс << " " << r;
        EXPECT_EQ(а.Поля[r].ТолькоЧтение, б.Поля[r].ТолькоЧтение) << индекс << " " << r;
    }
}

// Items whose first two markers come first and whose third markers and blocks all lie after a gap:
// the reader holds every item until the end, and must still give them in index order.
std::vector<std::uint8_t> ФайлСПромежутком(int вещей, std::size_t промежуток, std::vector<ПозицияВещи>& позиции) {
    std::vector<std::uint8_t> б(10, 0xA5);
    const auto добавить = [&б](std::string_view s) { б.insert(б.end(), s.begin(), s.end()); };
    for (int k = 0; k < вещей; ++k) {
        const std::string метка = Метка(НомерПервойВещи + k);
        добавить(метка);
        позиции.push_back({static_cast<std::int32_t>(б.size()) + 1, 0});
        const std::string имя = "Item" + std::to_string(k);
        б.push_back(static_cast<std::uint8_t>(имя.size()));
        б.insert(б.end(), 3, 0xA5);
        добавить(имя);
        б.insert(б.end(), 7, 0xA5);
        добавить(метка);
    }
    б.insert(б.end(), промежуток, 0xA5);
    for (int k = 0; k < вещей; ++k) {
        добавить(Метка(НомерПервойВещи + k));
        позиции[static_cast<std::size_t>(k)].Данные = static_cast<std::int32_t>(б.size()) + 1;
        std::array<std::uint8_t, РазмерБлокаДанных> блок{};
        for (int r = 0; r < ЧислоПараметров; ++r)
            ЗаписатьЗначение(блок, Параметры[static_cast<std::size_t>(r)].Смещение,
                             static_cast<std::uint32_t>(k * 100 + r));
        б.insert(б.end(), блок.begin(), блок.end());
    }
    return б;
}

struct СлучайЧтеца {
    const char* Имя;
    std::size_t Буфер;
    bool Промежуток;
    std::size_t Обрезать;  // bytes cut off the end of the file
};
void PrintTo(const СлучайЧтеца& с, std::ostream* os) { *os << с.Имя; }

class Чтец : public ::testing::TestWithParam<СлучайЧтеца> {};

std::vector<std::uint8_t> БайтыСлучая(const СлучайЧтеца& с) {
    std::vector<ПозицияВещи> позиции;
    std::vector<std::uint8_t> байты =
        с.Промежуток ? ФайлСПромежутком(40, 5000, позиции) : СобратьФайл(Вещи()).Байты;
    байты.resize(байты.size() - с.Обрезать);
    return байты;
}

// Whatever the layout and the buffer, the pass gives each item the bytes a display reads, in order,
// and stops at the first item a display could not read, with its error.
TEST_P(Чтец, ДаетТоЖеЧтоПоказ) {
    const auto& с = GetParam();
    const std::vector<std::uint8_t> байты = БайтыСлучая(с);
    Игра игра(Вещи());
    ЗаписатьФайл(игра.Папка.Путь() / "items.000", байты);
    ASSERT_EQ(игра.Открыть().Итог, Исход::Готово);
    const auto виды = ВидыДисплеем(игра);

    ФайлВещейПоПути файл(игра.Путь);
    ЧтецВещей чтец(*файл, игра.Редактор.Записи(), {}, с.Буфер);
    std::vector<int> данные;
    const СбойЧтения сбой = чтец.Пройти([&](int индекс, ОбразВещи& образ) {
        данные.push_back(индекс);
        EXPECT_TRUE(виды[static_cast<std::size_t>(индекс)]) << индекс;
        if (виды[static_cast<std::size_t>(индекс)])
            ОжидатьРавными(ПоказатьОбраз(образ).Вид, *виды[static_cast<std::size_t>(индекс)], индекс);
        return true;
    });

    const auto первыйБезВида =
        std::find_if(виды.begin(), виды.end(), [](const auto& в) { return !в.has_value(); }) - виды.begin();
    ASSERT_EQ(данные.size(), static_cast<std::size_t>(первыйБезВида));
    for (std::size_t k = 0; k < данные.size(); ++k) EXPECT_EQ(данные[k], static_cast<int>(k));
    if (первыйБезВида < static_cast<std::ptrdiff_t>(виды.size())) {
        EXPECT_EQ(сбой.Индекс, первыйБезВида);
        EXPECT_EQ(сбой.Ошибка.Код, КодЗаКонцомФайла);
    } else {
        EXPECT_FALSE(сбой.Ошибка);
    }
}

// The bytes taken while the index scans the file are those a second pass reads, item for item, and
// the pass ends at the same item with the same error.
TEST_P(Чтец, СъемкаПриИндексеДаетТоЖе) {
    const auto& с = GetParam();
    БайтыВПамяти источник(БайтыСлучая(с));
    СъемкаВещей съемка(источник);
    const ИтогИндекса индекс = Индексировать(источник, с.Буфер, &съемка);
    ASSERT_FALSE(индекс.Ошибка);
    ASSERT_FALSE(индекс.Записи.empty());
    съемка.Закончить(индекс.Записи);

    using Данные = std::vector<std::pair<int, ОбразВещи>>;
    const auto собрать = [](Данные& куда) {
        return [&куда](int индекс, ОбразВещи& образ) {
            куда.emplace_back(индекс, образ);
            return true;
        };
    };
    for (const std::vector<int>& индексы : {std::vector<int>{}, std::vector<int>{1, 3}}) {
        Данные снято, прочитано;
        const СбойЧтения сбойСъемки = съемка.Пройти(индексы, собрать(снято));
        ЧтецВещей чтец(источник, индекс.Записи, индексы, с.Буфер);
        const СбойЧтения сбойЧтеца = чтец.Пройти(собрать(прочитано));
        EXPECT_FALSE(прочитано.empty());
        EXPECT_TRUE(снято == прочитано) << индексы.size();
        EXPECT_EQ(сбойСъемки.Ошибка.Код, сбойЧтеца.Ошибка.Код) << индексы.size();
        EXPECT_EQ(сбойСъемки.Индекс, сбойЧтеца.Индекс) << индексы.size();
    }

    // Handed on during the scan instead of kept, through pieces so small that they are filled again
    // many times: the same items, bytes, positions and error.
    Данные прочитано;
    ЧтецВещей чтец(источник, индекс.Записи, {}, с.Буфер);
    const СбойЧтения сбойЧтеца = чтец.Пройти(собрать(прочитано));
    for (const std::size_t кусок : {std::size_t{1}, std::size_t{600}, std::size_t{1} << 20}) {
        Данные отдано;
        std::vector<ПозицияВещи> позиции;
        СъемкаВещей сразу(
            источник,
            [&](int и, const ПозицияВещи& позиция, ОбразВещи& образ) {
                отдано.emplace_back(и, образ);
                позиции.push_back(позиция);
                return true;
            },
            кусок);
        const ИтогИндекса снова = Индексировать(источник, с.Буфер, &сразу);
        ASSERT_FALSE(снова.Ошибка);
        сразу.Закончить(снова.Записи);
        EXPECT_TRUE(отдано == прочитано) << кусок;
        for (std::size_t k = 0; k < позиции.size(); ++k) {
            EXPECT_EQ(позиции[k].Начало, индекс.Записи[k].Начало) << кусок << " " << k;
            EXPECT_EQ(позиции[k].Данные, индекс.Записи[k].Данные) << кусок << " " << k;
        }
        EXPECT_EQ(сразу.Отдано().Ошибка.Код, сбойЧтеца.Ошибка.Код) << кусок;
        EXPECT_EQ(сразу.Отдано().Индекс, сбойЧтеца.Индекс) << кусок;
    }

    // A receiver that wants no more is given no more, and that is no error.
    int принято = 0;
    СъемкаВещей две(источник, [&](int, const ПозицияВещи&, ОбразВещи&) { return ++принято < 2; });
    const ИтогИндекса третий = Индексировать(источник, с.Буфер, &две);
    ASSERT_FALSE(третий.Ошибка);
    две.Закончить(третий.Записи);
    EXPECT_EQ(принято, std::min<int>(2, static_cast<int>(прочитано.size())));
    if (прочитано.size() >= 2) {
        EXPECT_FALSE(две.Отдано().Ошибка);
    }
}

INSTANTIATE_TEST_SUITE_P(Случаи, Чтец,
                         ::testing::Values(СлучайЧтеца{"Compact", 1 << 20, false, 0},
                                           СлучайЧтеца{"CompactSmallBuffer", 300, false, 0},
                                           СлучайЧтеца{"LastBlockCut", 1 << 20, false, 9 + 100},
                                           СлучайЧтеца{"LastBlockCutSmallBuffer", 300, false, 9 + 100},
                                           СлучайЧтеца{"Gap", 1 << 20, true, 0},
                                           СлучайЧтеца{"GapSmallBuffer", 300, true, 0},
                                           СлучайЧтеца{"GapLastBlockCut", 1 << 20, true, 30}),
                         ИмяИзСлучая{});

// Handed on during the scan, many items through pieces that hold a few items each: a piece is filled
// again only once every part in it was handed on, so each item keeps its own bytes.
TEST(Чтец, КускиЗаполняютсяСнова) {
    std::vector<ВещьДляФайла> вещи;
    for (int k = 0; k < 300; ++k) {
        ВещьДляФайла вещь{.Название =
                              "Item " + std::string(static_cast<std::size_t>(k % 40), 'x') + std::to_string(k)};
        вещь.С(Доспех, static_cast<std::uint32_t>(k)).С(Жизнь, static_cast<std::uint32_t>(3 * k + 1));
        вещи.push_back(std::move(вещь));
    }
    БайтыВПамяти источник(СобратьФайл(вещи).Байты);
    const ИтогИндекса индекс = Индексировать(источник);
    ASSERT_EQ(индекс.Записи.size(), вещи.size());
    std::vector<std::pair<int, ОбразВещи>> прочитано;
    ЧтецВещей чтец(источник, индекс.Записи);
    ASSERT_FALSE(чтец.Пройти([&](int и, ОбразВещи& образ) {
                         прочитано.emplace_back(и, образ);
                         return true;
                     })
                     .Ошибка);
    for (const std::size_t буфер : {std::size_t{300}, std::size_t{4096}}) {
        for (const std::size_t кусок : {std::size_t{1}, std::size_t{700}, std::size_t{2000}}) {
            std::vector<std::pair<int, ОбразВещи>> отдано;
            СъемкаВещей сразу(
                источник,
                [&](int и, const ПозицияВещи&, ОбразВещи& образ) {
                    отдано.emplace_back(и, образ);
                    return true;
                },
                кусок);
            ASSERT_FALSE(Индексировать(источник, буфер, &сразу).Ошибка);
            сразу.Закончить(индекс.Записи);
            EXPECT_FALSE(сразу.Отдано().Ошибка);
            EXPECT_TRUE(отдано == прочитано) << буфер << " " << кусок;
        }
    }
}

// One display filled item after item (as dump and diff fill it) shows each item as a fresh display
// does, whatever was shown in it before: damage, read-only boxes and disabled boxes are set anew.
TEST(Чтец, ПоказВПрежнийПоказ) {
    Игра игра(Вещи());
    ASSERT_EQ(игра.Открыть().Итог, Исход::Готово);
    ФайлВещейПоПути файл(игра.Путь);
    std::vector<ОбразВещи> образы;
    ЧтецВещей чтец(*файл, игра.Редактор.Записи());
    ASSERT_FALSE(чтец.Пройти([&](int, ОбразВещи& образ) {
                         образы.push_back(образ);
                         return true;
                     })
                     .Ошибка);
    std::vector<std::size_t> порядок(образы.size());
    for (std::size_t k = 0; k < порядок.size(); ++k) порядок[k] = k;
    do {
        ПоказВещи показ;
        for (const std::size_t k : порядок) {
            ПоказатьОбраз(образы[k], показ);
            const ПоказВещи свежий = ПоказатьОбраз(образы[k]);
            ОжидатьРавными(показ.Вид, свежий.Вид, static_cast<int>(k));
            EXPECT_EQ(показ.Значения, свежий.Значения) << k;
            EXPECT_EQ(показ.ТолькоЧтение, свежий.ТолькоЧтение) << k;
            EXPECT_EQ(показ.ПоказанныйУрон.Минимум, свежий.ПоказанныйУрон.Минимум) << k;
            EXPECT_EQ(показ.ПоказанныйУрон.Максимум, свежий.ПоказанныйУрон.Максимум) << k;
        }
    } while (std::next_permutation(порядок.begin(), порядок.end()));
}

TEST(Чтец, ЧастьВещейИОстановка) {
    Игра игра(Вещи());
    ASSERT_EQ(игра.Открыть().Итог, Исход::Готово);
    ФайлВещейПоПути файл(игра.Путь);
    ЧтецВещей чтец(*файл, игра.Редактор.Записи(), {1, 3}, 300);
    std::vector<int> данные;
    EXPECT_FALSE(чтец.Пройти([&](int индекс, ОбразВещи&) {
                         данные.push_back(индекс);
                         return true;
                     })
                     .Ошибка);
    EXPECT_EQ(данные, (std::vector<int>{1, 3}));

    данные.clear();
    ЧтецВещей все(*файл, игра.Редактор.Записи());
    EXPECT_FALSE(все.Пройти([&](int индекс, ОбразВещи&) {
                        данные.push_back(индекс);
                        return индекс < 1;
                    })
                     .Ошибка);
    EXPECT_EQ(данные, (std::vector<int>{0, 1}));
}

// A read that fails ends the pass with the system's error, whichever read it is; the items given
// before it are a prefix, and the error names the next one.
TEST(Чтец, СбойЧтения) {
    const СобранныйФайл файл = СобратьФайл(Вещи());
    auto план = std::make_shared<ПланСбоев>();
    for (int номер = 1;; ++номер) {
        СбойныйИсточник источник(std::make_unique<БайтыВПамяти>(файл.Байты), план);
        план->Взвести({ОперацияВВ::Чтение, номер, true, ВидСбоя::Ошибка, EIO});
        ЧтецВещей чтец(источник, файл.Позиции, {}, 300);
        std::vector<int> данные;
        const СбойЧтения сбой = чтец.Пройти([&](int индекс, ОбразВещи&) {
            данные.push_back(индекс);
            return true;
        });
        for (std::size_t k = 0; k < данные.size(); ++k) EXPECT_EQ(данные[k], static_cast<int>(k));
        if (план->Сработало() == 0) {
            EXPECT_FALSE(сбой.Ошибка);
            EXPECT_EQ(данные.size(), файл.Позиции.size());
            EXPECT_GT(номер, 2);
            break;
        }
        EXPECT_EQ(сбой.Ошибка.Код, EIO) << номер;
        EXPECT_EQ(сбой.Индекс, static_cast<int>(данные.size())) << номер;
    }

    // Through the model: the message of a display's failed read.
    план->Снять();
    Игра игра(Вещи(), ОткрытиеСоСбоями(план));
    ASSERT_EQ(игра.Открыть().Итог, Исход::Готово);
    план->Взвести({ОперацияВВ::Чтение, 1, true, ВидСбоя::Ошибка, EIO});
    const Ответ ответ = игра.Редактор.ПрочестьВещи({}, [](int, ОбразВещи&) { return true; });
    EXPECT_EQ(ответ.Итог, Исход::ОшибкаФайла);
    ASSERT_TRUE(ответ.Известить);
    EXPECT_EQ(ответ.Известить->Текст("\n"), "Не удалось прочесть файл\n" + игра.Путь +
                                                "\nошибка ввода-вывода (Input/output error)\nВещь не показана.");
}

// ---- The sheet reader --------------------------------------------------------------------------

// A sheet read from memory a few bytes at a time, so that every token crosses a refill somewhere.
struct ЛистВПамяти {
    std::string Текст;
    std::size_t Позиция = 0;
    std::size_t Кусок = 5;
    ЧтецЛиста Чтец{[this](char* куда, std::size_t размер) {
        const std::size_t n = std::min({размер, Кусок, Текст.size() - Позиция});
        std::copy_n(Текст.data() + Позиция, n, куда);
        Позиция += n;
        return n;
    }};
    explicit ЛистВПамяти(std::string текст) : Текст(std::move(текст)) {}
};

// All rows as maps from column name to cell, empty cells left out; or the error.
struct Прочитанное {
    std::vector<std::map<std::string, std::string>> Строки;
    std::vector<int> Номера;  // the line each row starts on
    std::optional<ОшибкаЛиста> Ошибка;
};

Прочитанное Прочесть(std::string текст) {
    ЛистВПамяти лист(std::move(текст));
    Прочитанное итог;
    СтрокаЛиста строка;
    while (лист.Чтец.Следующая(строка)) {
        std::map<std::string, std::string> ячейки;
        for (int с = 0; с < ЧислоСтолбцов; ++с)
            if (!строка.Ячейка(с).empty()) ячейки[std::string(ИмяСтолбца(с))] = строка.Ячейка(с);
        итог.Строки.push_back(std::move(ячейки));
        итог.Номера.push_back(строка.Строка);
    }
    итог.Ошибка = лист.Чтец.Ошибка();
    return итог;
}

// How spreadsheet programs save a sheet: the list separator of the locale, a BOM or none, the line
// ends of the system, and quotes only where a cell needs them.
struct СпособСохранения {
    const char* Имя;
    char Разделитель;
    bool Bom;
    const char* КонецСтроки;
    bool ВсеВКавычках;  // some programs quote every text cell
};
void PrintTo(const СпособСохранения& с, std::ostream* os) { *os << с.Имя; }

std::string Ячейка(std::string_view т, const СпособСохранения& с) {
    const bool нужны =
        с.ВсеВКавычках || т.find_first_of(std::string{с.Разделитель, '"', '\r', '\n'}) != std::string::npos;
    if (!нужны) return std::string(т);
    std::string итог = "\"";
    for (char c : т) {
        if (c == '"') итог += '"';
        итог += c;
    }
    return итог + "\"";
}

std::string Сохранить(const std::vector<std::vector<std::string>>& строки, const СпособСохранения& с) {
    std::string итог = с.Bom ? "\xEF\xBB\xBF" : "";
    for (const auto& строка : строки) {
        for (std::size_t k = 0; k < строка.size(); ++k) {
            if (k) итог += с.Разделитель;
            итог += Ячейка(строка[k], с);
        }
        итог += с.КонецСтроки;
    }
    return итог;
}

class Сохранение : public ::testing::TestWithParam<СпособСохранения> {};

TEST_P(Сохранение, ЯчейкиЧитаютсяКакЕсть) {
    const auto& с = GetParam();
    const std::string трудное = "Меч \"Света\", старый; с переносом\nстроки";
    const std::vector<std::vector<std::string>> строки{
        {"Доспех", "number", "name", "index", "МинУрон"},  // columns in any order
        {"7", "521", трудное, "0", ""},
        {"", "522", "Щит", "1", "3"},
        {"", "", "", "", ""},  // an empty row a spreadsheet program leaves at the end
    };
    const Прочитанное п = Прочесть(Сохранить(строки, с));
    ASSERT_FALSE(п.Ошибка) << п.Ошибка->Текст;
    ASSERT_EQ(п.Строки.size(), 2u);
    using Я = std::map<std::string, std::string>;
    EXPECT_EQ(п.Строки[0], (Я{{"index", "0"}, {"number", "521"}, {"name", трудное}, {"Доспех", "7"}}));
    EXPECT_EQ(п.Строки[1], (Я{{"index", "1"}, {"number", "522"}, {"name", "Щит"}, {"МинУрон", "3"}}));
    // The line a row starts on, counted as the program that made the file ends its lines.
    EXPECT_EQ(п.Номера, (std::vector<int>{2, 4}));
}

INSTANTIATE_TEST_SUITE_P(Случаи, Сохранение,
                         ::testing::Values(СпособСохранения{"CommaBomCrlf", ',', true, "\r\n", false},
                                           СпособСохранения{"CommaLf", ',', false, "\n", false},
                                           СпособСохранения{"SemicolonBomCrlf", ';', true, "\r\n", false},
                                           СпособСохранения{"SemicolonLf", ';', false, "\n", false},
                                           СпособСохранения{"SemicolonCr", ';', false, "\r", false},
                                           СпособСохранения{"CommaAllQuoted", ',', true, "\r\n", true},
                                           СпособСохранения{"SemicolonAllQuotedLf", ';', false, "\n", true},
                                           // What a spreadsheet program offers as "text, tab-separated".
                                           СпособСохранения{"TabLf", '\t', false, "\n", false},
                                           СпособСохранения{"TabBomCrlf", '\t', true, "\r\n", false}),
                         ИмяИзСлучая{});

TEST(ЛистJson, КакDumpИКакJq) {
    using Я = std::map<std::string, std::string>;
    const Я меч{
        {"index", "0"}, {"number", "521"}, {"name", "Меч \"Света\"\t😀"}, {"Доспех", "7"}, {"МинУрон", "2.5"}};
    struct Случай {
        const char* Что;
        std::string Текст;
    };
    for (const Случай& с : {
             Случай{
                 "dump --json",
                 "[\n  {\n    \"index\": 0,\n    \"number\": 521,\n    \"start\": 17,\n    \"data\": 40,\n"
                 "    \"name\": \"Меч \\\"Света\\\"\\t\\ud83d\\ude00\",\n    \"values\": {\n      \"Доспех\": 7,\n"
                 "      \"МинУрон\": 2.5,\n      \"Сила\": null\n    },\n    \"readonly\": [\n      \"Сила\"\n    "
                 "]\n"
                 "  }\n]\n"},
             Случай{"jq -c .[]",
                    "\xEF\xBB\xBF{\"index\":0,\"number\":521,\"name\":\"Меч \\\"Света\\\"\\t😀\","
                    "\"values\":{\"Доспех\":\"7\",\"МинУрон\":2.5}}\n"},
             Случай{"keys in another order",
                    "{\"values\":{\"МинУрон\":\"2.5\",\"Доспех\":7},"
                    "\"name\":\"Меч \\\"Света\\\"\\t\\ud83d\\ude00\","
                    "\"number\":521,\"index\":0}"},
         }) {
        const Прочитанное п = Прочесть(с.Текст);
        ASSERT_FALSE(п.Ошибка) << с.Что << ": " << п.Ошибка->Текст;
        ASSERT_EQ(п.Строки.size(), 1u) << с.Что;
        EXPECT_EQ(п.Строки[0], меч) << с.Что;
    }
    const Прочитанное пусто = Прочесть("[]\n");
    EXPECT_FALSE(пусто.Ошибка);
    EXPECT_TRUE(пусто.Строки.empty());
}

struct СлучайОшибкиЛиста {
    const char* Имя;
    std::string Текст;
    int Строка;
    std::string Часть;  // a part of the message
};
void PrintTo(const СлучайОшибкиЛиста& с, std::ostream* os) { *os << с.Имя; }

class ОшибкаЧтенияЛиста : public ::testing::TestWithParam<СлучайОшибкиЛиста> {};

TEST_P(ОшибкаЧтенияЛиста, НазываетСтрокуИПричину) {
    const auto& с = GetParam();
    const Прочитанное п = Прочесть(с.Текст);
    ASSERT_TRUE(п.Ошибка);
    EXPECT_EQ(п.Ошибка->Строка, с.Строка) << п.Ошибка->Текст;
    EXPECT_NE(п.Ошибка->Текст.find(с.Часть), std::string::npos) << п.Ошибка->Текст;
}

INSTANTIATE_TEST_SUITE_P(
    Случаи, ОшибкаЧтенияЛиста,
    ::testing::Values(
        СлучайОшибкиЛиста{"Empty", "", 1, "нет строки заголовка"},
        СлучайОшибкиЛиста{"Utf16", "\xFF\xFEi\0n\0", 1, "UTF-16"},
        СлучайОшибкиЛиста{"UnknownColumn", "index,number,Доспехх\n0,521,1\n", 1, "Доспехх"},
        СлучайОшибкиЛиста{"TwiceAColumn", "index;number;Сила;Сила\n", 1, "дважды"},
        СлучайОшибкиЛиста{"NoNumberColumn", "index,name\n0,x\n", 1, "index и number"},
        СлучайОшибкиЛиста{"OpenQuote", "index,number,name\n0,521,ok\n1,522,\"open\n\n", 3, "не закрыта"},
        СлучайОшибкиЛиста{"TextAfterQuote", "index,number,name\n0,521,\"a\"b\n", 2, "закрывающей кавычки"},
        СлучайОшибкиЛиста{"MoreCellsThanHeader", "index,number\r\n0,521\r\n1,522,5\r\n", 3, "больше ячеек"},
        СлучайОшибкиЛиста{"JsonUnknownKey", "[{\"index\":0,\"number\":521,\"Доспех\":5}]", 1, "values"},
        СлучайОшибкиЛиста{"JsonUnknownField", "[{\"index\":0,\"values\":{\"Броня\":5}}]", 1, "Броня"},
        СлучайОшибкиЛиста{"JsonTrailingComma", "[\n{\"index\":0},\n]", 3, "объект"},
        СлучайОшибкиЛиста{"JsonBoolean", "[{\"index\":true}]", 1, "число, строка или null"},
        СлучайОшибкиЛиста{"JsonLoneSurrogate", "[{\"name\":\"\\ud83d\"}]", 1, "суррогат"},
        СлучайОшибкиЛиста{"JsonAfterArray", "[]\n[]", 2, "конец файла"},
        СлучайОшибкиЛиста{"JsonCut", "[{\"index\":0,", 1, "ожидается"},
        // Saved in Windows-1251: said so, not reported as an unknown column of mojibake.
        СлучайОшибкиЛиста{"Windows1251Header", "index,number,\xC4\xEE\xF1\xEF\xE5\xF5\r\n0,521,1\r\n", 1,
                          "не в кодировке UTF-8 (возможно, в Windows-1251)"},
        СлучайОшибкиЛиста{"Windows1251Name", "index,number,name\r\n0,521,ok\r\n1,522,\xD9\xE8\xF2\r\n", 3,
                          "не в кодировке UTF-8"},
        СлучайОшибкиЛиста{"JsonNotUtf8", "[{\"index\":0,\"name\":\"\xD9\"}]", 1, "UTF-8"},
        СлучайОшибкиЛиста{"UnnamedColumnNotEmpty", "index,number,,name\n0,521,x,ok\n", 2, "без имени"},
        // Other encodings, named for what they are, with a byte order mark or without one.
        СлучайОшибкиЛиста{"Utf16Be", std::string("\xFE\xFF\0i\0n", 6), 1, "Лист в UTF-16: "},
        СлучайОшибкиЛиста{"Utf32Le", std::string("\xFF\xFE\0\0i\0\0\0", 8), 1, "Лист в UTF-32: "},
        СлучайОшибкиЛиста{"Utf32Be", std::string("\0\0\xFE\xFF\0\0\0i", 8), 1, "Лист в UTF-32: "},
        СлучайОшибкиЛиста{"Utf16LeNoBom", std::string("i\0n\0d\0", 6), 1, "UTF-16 без метки порядка байтов"},
        СлучайОшибкиЛиста{"Utf16BeNoBom", std::string("\0i\0n\0d", 6), 1, "UTF-16 без метки порядка байтов"},
        СлучайОшибкиЛиста{"Utf32LeNoBom", std::string("i\0\0\0n\0\0\0", 8), 1, "UTF-32 без метки порядка байтов"},
        // Cells past the header's are counted, not kept: a line of separators is refused whole.
        СлучайОшибкиЛиста{"HeaderOfThousands", "index,number" + std::string(5000, ',') + "\n", 1, "5002 ячеек"},
        СлучайОшибкиЛиста{"LineOfSeparators", "index,number\n" + std::string(100000, ',') + "\n", 2,
                          "больше ячеек (100001), чем столбцов в заголовке (2)"},
        // A name split at its comma or semicolon by a spreadsheet's import: the separator to tick named.
        СлучайОшибкиЛиста{"NameSplitAtComma", "index,number,name\n0,521,Меч, огненный\n", 2,
                          "(4), чем столбцов в заголовке (3). Если в названии вещи в этой строке есть запятая"},
        СлучайОшибкиЛиста{"NameSplitAtSemicolon", "index;number;name\n0;521;Кольцо; Луны\n", 2,
                          "отметьте один разделитель: «Точка с запятой»"},
        СлучайОшибкиЛиста{"NameSplitIntoUnnamedColumn", "index,number,name,\n0,521,Меч, огненный\n", 2,
                          "Ячейка 4 в столбце без имени в заголовке не пуста. Если в названии"},
        СлучайОшибкиЛиста{"NameSplitInTabSheet", "index\tnumber\tname\n0\t521\tA\tB\n", 2, "«Табуляция»"}),
    ИмяИзСлучая{});

// The empty column a spreadsheet program adds after the last one is no column of the sheet; the
// CSV's name cells are read back as dump wrote them.
TEST(ЛистCsv, ПустойСтолбецВКонцеИЯчейкиНазваний) {
    const Прочитанное п = Прочесть(
        "index,number,name,Доспех,fingerprint,\r\n"
        "0,521,'=1+1,7,abcdefghijklmnop,\r\n"
        "1,522,A\\tB\\\\C\\x01,,,\r\n"
        "2,523,C:\\dir 'x',,,\r\n");
    ASSERT_FALSE(п.Ошибка) << п.Ошибка->Текст;
    using Я = std::map<std::string, std::string>;
    ASSERT_EQ(п.Строки.size(), 3u);
    EXPECT_EQ(п.Строки[0], (Я{{"index", "0"},
                              {"number", "521"},
                              {"name", "=1+1"},
                              {"Доспех", "7"},
                              {"fingerprint", "abcdefghijklmnop"}}));
    EXPECT_EQ(п.Строки[1].at("name"), "A\tB\\C\x01");
    EXPECT_EQ(п.Строки[2].at("name"), "C:\\dir 'x'");  // a backslash typed into a name stays
}

struct СлучайЯчейкиНазвания {
    const char* Имя;
    std::string Название;
    std::string Ячейка;  // as dump --csv writes it
};
void PrintTo(const СлучайЯчейкиНазвания& с, std::ostream* os) { *os << с.Имя; }

class ЯчейкаНазвания : public ::testing::TestWithParam<СлучайЯчейкиНазвания> {};

// A name as the CSV cell a spreadsheet program keeps as text, and back.
TEST_P(ЯчейкаНазвания, ПишетсяИЧитаетсяОбратно) {
    const auto& с = GetParam();
    EXPECT_EQ(ЯчейкаНазванияCsv(с.Название), с.Ячейка);
    EXPECT_EQ(ИмяИзЯчейкиCsv(с.Ячейка), с.Название);
}

INSTANTIATE_TEST_SUITE_P(
    Случаи, ЯчейкаНазвания,
    ::testing::Values(
        СлучайЯчейкиНазвания{"Plain", "Меч Света", "Меч Света"},
        СлучайЯчейкиНазвания{"NumberAmongLetters", "Меч 2", "Меч 2"},
        СлучайЯчейкиНазвания{"Formula", "=1+1", "'=1+1"}, СлучайЯчейкиНазвания{"Plus", "+7", "'+7"},
        СлучайЯчейкиНазвания{"Minus", "-Меч", "'-Меч"}, СлучайЯчейкиНазвания{"At", "@SUM(A1)", "'@SUM(A1)"},
        СлучайЯчейкиНазвания{"LeadingZeros", "007", "'007"},
        СлучайЯчейкиНазвания{"SpacesAroundNumber", " 007 ", "' 007 "},
        СлучайЯчейкиНазвания{"DecimalPoint", "1.10", "'1.10"}, СлучайЯчейкиНазвания{"DecimalComma", "1,5", "'1,5"},
        СлучайЯчейкиНазвания{"Date", "2024-01-02", "'2024-01-02"}, СлучайЯчейкиНазвания{"Time", "12:30", "'12:30"},
        СлучайЯчейкиНазвания{"Percent", "5%", "'5%"}, СлучайЯчейкиНазвания{"Exponent", "1e5", "'1e5"},
        СлучайЯчейкиНазвания{"Truth", "true", "'true"}, СлучайЯчейкиНазвания{"TruthRussian", "ЛОЖЬ", "'ЛОЖЬ"},
        СлучайЯчейкиНазвания{"TruthRussianSmall", "истина", "'истина"},
        СлучайЯчейкиНазвания{"DateWithMonth", "5 Мая 2024", "'5 Мая 2024"},
        СлучайЯчейкиНазвания{"DateEnglishMonth", "Jan-5", "'Jan-5"},
        СлучайЯчейкиНазвания{"TimePm", "5 PM", "'5 PM"}, СлучайЯчейкиНазвания{"Rouble", "5 ₽", "'5 ₽"},
        СлучайЯчейкиНазвания{"Grouped", "1 000", "'1 000"}, СлучайЯчейкиНазвания{"Bracketed", "(5)", "'(5)"},
        // Dates with the time after ISO 8601's T, and with days of the week: in English and Russian,
        // full and short, in any case, with a dot or a comma after, before or after the date.
        СлучайЯчейкиНазвания{"IsoDateTime", "2024-01-05T24:00:00", "'2024-01-05T24:00:00"},
        СлучайЯчейкиНазвания{"IsoFraction", "2024-01-05T10:00:00.5", "'2024-01-05T10:00:00.5"},
        СлучайЯчейкиНазвания{"IsoSmallT", "2024-01-05t10:00", "'2024-01-05t10:00"},
        СлучайЯчейкиНазвания{"Weekday", "Friday 5/3", "'Friday 5/3"},
        СлучайЯчейкиНазвания{"WeekdayShortWithMonth", "Fri Jan 13", "'Fri Jan 13"},
        СлучайЯчейкиНазвания{"WeekdayCapitals", "MON 1/2", "'MON 1/2"},
        СлучайЯчейкиНазвания{"WeekdayDot", "fri. 5/3", "'fri. 5/3"},
        СлучайЯчейкиНазвания{"WeekdayTouchingDate", "Mon1/2", "'Mon1/2"},
        СлучайЯчейкиНазвания{"WeekdayAfterDate", "Jan 13 Fri", "'Jan 13 Fri"},
        СлучайЯчейкиНазвания{"WeekdayLongForm", "Wednesday, January 2, 2024", "'Wednesday, January 2, 2024"},
        СлучайЯчейкиНазвания{"WeekdayRare", "Thurs 1/2", "'Thurs 1/2"},
        СлучайЯчейкиНазвания{"WeekdayRussian", "пятница 5.3.", "'пятница 5.3."},
        СлучайЯчейкиНазвания{"WeekdayRussianShort", "пн 5 янв", "'пн 5 янв"},
        СлучайЯчейкиНазвания{"WeekdayRussianCapitalsDot", "ПТ. 5.3.", "'ПТ. 5.3."},
        СлучайЯчейкиНазвания{"WeekdayRussianGenitiveMonth", "Пятница 13 января", "'Пятница 13 января"},
        СлучайЯчейкиНазвания{"WeekdayRussianAfterDate", "5 янв Вс", "'5 янв Вс"},
        // What a spreadsheet program writes back for such names counts too.
        СлучайЯчейкиНазвания{"ShownDate", "05/03/26", "'05/03/26"},
        СлучайЯчейкиНазвания{"ShownDateDotted", "13.01.26", "'13.01.26"},
        СлучайЯчейкиНазвания{"ShownIsoDateTime", "2024-01-06T00:00:00", "'2024-01-06T00:00:00"},
        СлучайЯчейкиНазвания{"ShownIsoFraction", "2024-01-05T10:00:00,500", "'2024-01-05T10:00:00,500"},
        СлучайЯчейкиНазвания{"ShownDateTime", "05/03/26 10:00 PM", "'05/03/26 10:00 PM"},
        СлучайЯчейкиНазвания{"ShownCurrency", "$5.00", "'$5.00"},
        // Plain names: a word of its own, even one of a date's, or a T not between digits.
        СлучайЯчейкиНазвания{"WeekdayAlone", "Friday", "Friday"},
        СлучайЯчейкиНазвания{"WeekdayInName", "Кольцо пятницы", "Кольцо пятницы"},
        СлучайЯчейкиНазвания{"WeekdayAmongWords", "Меч пятница 13", "Меч пятница 13"},
        СлучайЯчейкиНазвания{"WordOfLettersLikeWeekday", "Sunflower 5", "Sunflower 5"},
        СлучайЯчейкиНазвания{"LetterTBeforeNumber", "T-34", "T-34"},
        СлучайЯчейкиНазвания{"LetterTBeforeTime", "T10:00", "T10:00"},
        СлучайЯчейкиНазвания{"LetterTAfterNumber", "5T", "5T"}, СлучайЯчейкиНазвания{"Ordinal", "1st", "1st"},
        СлучайЯчейкиНазвания{"CellReference", "A1", "A1"},
        СлучайЯчейкиНазвания{"WordAndNumber", "Меч 2 мая", "Меч 2 мая"},
        СлучайЯчейкиНазвания{"ApostropheBeforeNumber", "'007", "''007"},
        СлучайЯчейкиНазвания{"ApostropheBeforeText", "'abc", "'abc"},
        СлучайЯчейкиНазвания{"Backslash", "a\\b", "a\\\\b"},
        СлучайЯчейкиНазвания{"Controls", std::string("a\tb\r\n\x01\x7F\0z", 9), "a\\tb\\r\\n\\x01\\x7f\\x00z"},
        СлучайЯчейкиНазвания{"C1Control", "a\xC2\x85", "a\\x85"},
        СлучайЯчейкиНазвания{"ControlBeforeNumber",
                             "\x01"
                             "5",
                             "\\x015"}),
    ИмяИзСлучая{});

// ---- Checking a sheet and writing it -----------------------------------------------------------

// The sheet of `dump --csv` for the items of `игра`, as the display shows them, with `правки`
// (index -> column name -> new cell) applied.
using ПравкиЛиста = std::map<int, std::map<std::string, std::string>>;

std::string ЛистИгры(Игра& игра, const ПравкиЛиста& правки,
                     const СпособСохранения& способ = {"", ',', true, "\r\n", false}) {
    std::vector<std::vector<std::string>> строки(1);
    for (int с = 0; с < ЧислоСтолбцов; ++с) строки[0].emplace_back(ИмяСтолбца(с));
    const auto виды = ВидыДисплеем(игра);
    for (std::size_t i = 0; i < виды.size(); ++i) {
        std::vector<std::string> строка{std::to_string(i), std::to_string(НомерПервойВещи + i), виды[i]->Название};
        for (const auto& поле : виды[i]->Поля) строка.push_back(поле.Текст);
        if (const auto п = правки.find(static_cast<int>(i)); п != правки.end())
            for (const auto& [столбец, текст] : п->second) {
                const auto к = std::find(строки[0].begin(), строки[0].end(), столбец) - строки[0].begin();
                строка.at(static_cast<std::size_t>(к)) = текст;
            }
        строки.push_back(std::move(строка));
    }
    return Сохранить(строки, способ);
}

ПроверкаЛиста Проверить(Игра& игра, std::string текст) {
    ЛистВПамяти лист(std::move(текст));
    return игра.Редактор.Проверить(лист.Чтец);
}

// The same edits made one item at a time, as `set` and the window make them: the bytes to expect.
std::vector<std::uint8_t> КакКнопкой(const ПравкиЛиста& правки) {
    Игра игра(Вещи());
    for (const auto& [индекс, ячейки] : правки) {
        ТекстыПолей тексты = игра.Показать(static_cast<std::int16_t>(индекс));
        bool имя = false;
        for (const auto& [столбец, текст] : ячейки) {
            if (столбец == "name") {
                тексты.Название = текст;
                имя = true;
            } else {
                тексты.Значения[static_cast<std::size_t>(*РядПоКлючу(столбец))] = текст;
            }
        }
        if (!имя) тексты.Название.clear();  // the name box left empty: the name is not written
        const Ответ ответ = игра.Редактор.Записать(тексты);
        EXPECT_EQ(ответ.Итог, Исход::Готово) << (ответ.Известить ? ответ.Известить->Текст(" ") : "");
    }
    return игра.Байты();
}

struct СлучайПравки {
    const char* Имя;
    ПравкиЛиста Правки;
    std::size_t Изменено;                    // items the sheet changes
    std::vector<std::pair<int, int>> Срезы;  // (index, row) of values cut to the limit
};
void PrintTo(const СлучайПравки& с, std::ostream* os) { *os << с.Имя; }

class Правка : public ::testing::TestWithParam<СлучайПравки> {};

// A sheet writes what pressing "Записать параметры" on each changed item would write, byte for byte.
TEST_P(Правка, КакКнопкаНаКаждойВещи) {
    const auto& с = GetParam();
    Игра игра(Вещи());
    ASSERT_EQ(игра.Открыть().Итог, Исход::Готово);
    const auto до = игра.Байты();
    const ПроверкаЛиста проверка = Проверить(игра, ЛистИгры(игра, с.Правки));
    ASSERT_TRUE(проверка.Отказы.empty()) << проверка.Отказы[0].Причина;
    EXPECT_EQ(проверка.Изменения.size(), с.Изменено);
    std::vector<std::pair<int, int>> срезы;
    for (const auto& с : проверка.Срезы) срезы.emplace_back(с.Индекс, с.Ряд);
    EXPECT_EQ(срезы, с.Срезы);
    EXPECT_EQ(игра.Байты(), до);  // the check writes nothing

    const Ответ ответ = игра.Редактор.ЗаписатьВсе(проверка.Изменения);
    EXPECT_EQ(ответ.Итог, Исход::Готово);
    // Rows that change nothing write nothing, where the button would rewrite the item.
    EXPECT_EQ(игра.Байты(), с.Изменено ? КакКнопкой(с.Правки) : до);
}

INSTANTIATE_TEST_SUITE_P(
    Случаи, Правка,
    ::testing::Values(
        СлучайПравки{"Unchanged", {}, 0, {}},
        // A row equal to its item is not written, not even the value past its limit.
        СлучайПравки{"SameValuesSpeltOtherwise", {{0, {{"Доспех", "7.0"}}}, {3, {{"name", "Big"}}}}, 0, {}},
        СлучайПравки{"OneValue", {{1, {{"Доспех", "9"}}}}, 1, {}},
        СлучайПравки{"DamageDecoded", {{0, {{"МинУрон", "6"}, {"МаксУрон", "20"}}}}, 1, {}},
        СлучайПравки{"CyrillicName", {{0, {{"name", "Шлем, \"новый\""}}}}, 1, {}},
        СлучайПравки{"RoundedAndHex", {{0, {{"Жизнь", "2.5"}, {"Магия", "&H10"}}}}, 1, {}},
        СлучайПравки{
            "CutToLimit", {{1, {{"Доспех", "123456"}}}, {3, {{"Атака", "2"}}}}, 2, {{1, Доспех}, {3, Сила}}},
        СлучайПравки{"ReadOnlyKeptAsShown", {{2, {{"Жизнь", "12"}}}}, 1, {}},
        СлучайПравки{
            "EveryItem",
            {{0, {{"Доспех", "1"}}}, {1, {{"Доспех", "2"}}}, {2, {{"Жизнь", "3"}}}, {3, {{"Атака", "4"}}}},
            4,
            {{3, Сила}}}),
    ИмяИзСлучая{});

// A sheet is checked in parts of a few MiB, each against its items read in one pass: rows in any
// order over several parts write what the same rows in one part write, and a row naming an item a
// row of an earlier part named is refused by the line of the first.
TEST(ПроверитьЛист, БольшойЛистПоЧастям) {
    std::vector<ВещьДляФайла> вещи;
    for (int i = 0; i < 700; ++i) {
        вещи.push_back(ВещьДляФайла{.Название = "Item " + std::to_string(i)});
        вещи.back().С(Доспех, static_cast<std::uint32_t>(i + 1));
    }
    Игра малая(вещи), большая(вещи);
    ASSERT_EQ(малая.Открыть().Итог, Исход::Готово);
    ASSERT_EQ(большая.Открыть().Итог, Исход::Готово);
    ПравкиЛиста правки;
    for (int i = 0; i < 700; ++i) правки[i] = {{"Доспех", std::to_string(i + 2)}};
    const ПроверкаЛиста одна = Проверить(малая, ЛистИгры(малая, правки));
    ASSERT_TRUE(одна.Отказы.empty());
    ASSERT_EQ(одна.Изменения.size(), 700u);

    // The rows backwards, after the header, each with a fingerprint of spaces (the sheet's last
    // column), which is none: 4 KB a row, 2.8 MB the sheet.
    const std::string лист = ЛистИгры(большая, правки);
    std::vector<std::string> строки;
    for (std::size_t начало = 0; начало < лист.size();) {
        const std::size_t конец = лист.find("\r\n", начало);
        строки.push_back(лист.substr(начало, конец - начало) + (начало ? "," + std::string(4000, ' ') : "") +
                         "\r\n");
        начало = конец + 2;
    }
    std::reverse(строки.begin() + 1, строки.end());
    std::string обратный;
    for (const auto& с : строки) обратный += с;
    ASSERT_GT(обратный.size(), std::size_t{2} << 20);
    const ПроверкаЛиста части = Проверить(большая, обратный);
    ASSERT_FALSE(части.ОшибкаЧтенияЛиста) << части.ОшибкаЧтенияЛиста->Текст;
    ASSERT_FALSE(части.ОшибкаФайла);
    ASSERT_TRUE(части.Отказы.empty()) << части.Отказы[0].Причина;
    ASSERT_EQ(части.Изменения.size(), 700u);
    for (std::size_t k = 0; k < 700; ++k) EXPECT_EQ(части.Изменения[k].Индекс, static_cast<int>(k));
    ASSERT_EQ(малая.Редактор.ЗаписатьВсе(одна.Изменения).Итог, Исход::Готово);
    ASSERT_EQ(большая.Редактор.ЗаписатьВсе(части.Изменения).Итог, Исход::Готово);
    EXPECT_EQ(большая.Байты(), малая.Байты());

    // The row of item 699 once more at the end: the first one, on line 2, lay in another part.
    const ПроверкаЛиста дважды = Проверить(большая, обратный + строки[1]);
    ASSERT_EQ(дважды.ВсегоОтказов, 1u);
    EXPECT_EQ(дважды.Отказы[0].Строка, 702);
    EXPECT_EQ(дважды.Отказы[0].Причина, "Вещь с индексом 699 уже есть в строке 2");
}

// Values cut to their limits are kept like refusals: the first ones by item, the rest counted.
TEST(ПроверитьЛист, СрезыПервыеИСчет) {
    std::vector<ВещьДляФайла> вещи(25, ВещьДляФайла{.Название = "Cap"});
    for (auto& вещь : вещи) вещь.С(Доспех, 3);
    Игра игра(вещи);
    ASSERT_EQ(игра.Открыть().Итог, Исход::Готово);
    ПравкиЛиста правки;
    for (int i = 24; i >= 0; --i) правки[i] = {{"Доспех", "123456"}, {"КолГемм", "99"}};
    const ПроверкаЛиста проверка = Проверить(игра, ЛистИгры(игра, правки));
    ASSERT_TRUE(проверка.Отказы.empty()) << проверка.Отказы[0].Причина;
    EXPECT_EQ(проверка.Изменения.size(), 25u);
    EXPECT_EQ(проверка.ВсегоСрезов, 50u);
    ASSERT_EQ(проверка.Срезы.size(), ХранимыхОтказов);
    for (std::size_t k = 0; k < ХранимыхОтказов; ++k) {
        EXPECT_EQ(проверка.Срезы[k].Индекс, static_cast<int>(k / 2));
        EXPECT_EQ(проверка.Срезы[k].Ряд, k % 2 ? КолГемм : Доспех);
    }
}

// A command that keeps the items' bytes from the open reads the file again after its own write: the
// same sheet applied twice changes nothing the second time, where stale bytes would change it again.
TEST(ЗаписатьВсе, ПослеСвоейЗаписиВещиЧитаютсяСнова) {
    Игра игра(Вещи());
    игра.Редактор.ЗапоминатьВещи(true);
    ASSERT_EQ(игра.Открыть().Итог, Исход::Готово);
    const std::string лист = ЛистИгры(игра, {{1, {{"Доспех", "9"}}}});
    const ПроверкаЛиста первая = Проверить(игра, лист);
    ASSERT_EQ(первая.Изменения.size(), 1u);
    ASSERT_EQ(игра.Редактор.ЗаписатьВсе(первая.Изменения).Итог, Исход::Готово);
    const auto после = игра.Байты();

    const ПроверкаЛиста вторая = Проверить(игра, лист);
    EXPECT_TRUE(вторая.Отказы.empty());
    EXPECT_TRUE(вторая.Изменения.empty());
    std::string доспех;
    EXPECT_EQ(игра.Редактор
                  .ПрочестьВещи({1},
                                [&](int, ОбразВещи& образ) {
                                    доспех = ПоказатьОбраз(образ).Вид.Поля[Доспех].Текст;
                                    return true;
                                })
                  .Итог,
              Исход::Готово);
    EXPECT_EQ(доспех, "9");
    EXPECT_EQ(игра.Байты(), после);
}

struct СлучайОтказаЛиста {
    const char* Имя;
    std::string Лист;                                       // {SHEET} rows after the header of `dump --csv`
    std::vector<std::tuple<int, int, std::string>> Отказы;  // line, index, box
    std::string Причина;                                    // part of the first reason
};
void PrintTo(const СлучайОтказаЛиста& с, std::ostream* os) { *os << с.Имя; }

class ОтказЛиста : public ::testing::TestWithParam<СлучайОтказаЛиста> {};

// Every refused row is named, with its line, its item and its box; rows the rules accept are still
// checked, and none of them is written by a check.
TEST_P(ОтказЛиста, КаждаяСтрокаНазвана) {
    const auto& с = GetParam();
    Игра игра(Вещи());
    ASSERT_EQ(игра.Открыть().Итог, Исход::Готово);
    const auto до = игра.Байты();
    const ПроверкаЛиста проверка =
        Проверить(игра, "index,number,name,Доспех,МинУрон,МаксУрон,Сила,КолГемм\n" + с.Лист);
    std::vector<std::tuple<int, int, std::string>> отказы;
    for (const auto& о : проверка.Отказы) отказы.emplace_back(о.Строка, о.Индекс, о.Поле);
    EXPECT_EQ(отказы, с.Отказы);
    ASSERT_FALSE(проверка.Отказы.empty());
    EXPECT_NE(проверка.Отказы[0].Причина.find(с.Причина), std::string::npos) << проверка.Отказы[0].Причина;
    EXPECT_EQ(игра.Байты(), до);
}

INSTANTIATE_TEST_SUITE_P(
    Случаи, ОтказЛиста,
    ::testing::Values(
        СлучайОтказаЛиста{
            "BadCell", "1,522,,abc\n", {{2, 1, "Доспех"}}, "Введено недопустимое значение в окнеДоспех"},
        СлучайОтказаЛиста{"TwoBadRows",
                          "0,521,,1,9,5\n1,522,,x\n3,524,,,,,,-1\n",
                          {{2, 0, "МинУрон"}, {3, 1, "Доспех"}, {4, 3, "КолГемм"}},
                          "больше максимального"},
        СлучайОтказаЛиста{"NumberFromAnotherSave", "1,600,,5\n", {{2, 1, "number"}}, "номер 522"},
        СлучайОтказаЛиста{"IndexPastTheFile", "7,528,,5\n", {{2, -1, "index"}}, "индексы от 0 до 3"},
        СлучайОтказаЛиста{"IndexNotANumber", "x,521\n", {{2, -1, "index"}}, "целым"},
        СлучайОтказаЛиста{"SameItemTwice", "1,522,,5\n1,522,,6\n", {{3, 1, "index"}}, "уже есть в строке 2"},
        СлучайОтказаЛиста{"ReadOnlyChanged", "2,523,,5\n", {{2, 2, "Доспех"}}, "только для показа"},
        СлучайОтказаЛиста{"DisabledBoxTyped", "1,522,,,1,2\n", {{2, 1, "МаксУрон"}}, "изменить нельзя"},
        СлучайОтказаЛиста{"NameTooLong", "1,522,Шапка\n", {{2, 1, "name"}}, "не более 3 знаков"},
        СлучайОтказаЛиста{"NameOutsideCodePage", "1,522,\xC7\x8D\n", {{2, 1, "name"}}, "кодировке игры"}),
    ИмяИзСлучая{});

// ---- What a box cannot take: one rule for the window, `set` and a sheet -------------------------

struct СлучайПоля {
    const char* Имя;
    int Индекс;
    std::string Столбец;  // a field's key, or "name"
    std::string Текст;
    std::string Отказ;  // the words of the refusal; empty: the box takes the text
    bool Меняет;        // taken, and the item's bytes change
};
void PrintTo(const СлучайПоля& с, std::ostream* os) { *os << с.Имя; }

class ЧтоПолеНеПримет : public ::testing::TestWithParam<СлучайПоля> {};

const std::string НельзяИзменить = " у этой вещи изменить нельзя";
const std::string ТолькоДляПоказа = ". Значение только для показа: редактор его не записывает";

// The window's "Записать параметры" (the texts `set` hands it too) and a sheet's row refuse the same
// boxes with the same words, and take the same texts; a disabled or read-only box given its shown
// value spelt otherwise changes nothing.
TEST_P(ЧтоПолеНеПримет, ОкноИЛистОдинаково) {
    const auto& с = GetParam();
    const bool название = с.Столбец == "name";
    const int строка = название ? РядНазвания : *РядПоКлючу(с.Столбец);

    Игра окно(Вещи());
    ТекстыПолей тексты = окно.Показать(static_cast<std::int16_t>(с.Индекс));
    (название ? тексты.Название : тексты.Значения[static_cast<std::size_t>(строка)]) = с.Текст;
    const auto до = окно.Байты();
    const Ответ ответ = окно.Редактор.Записать(тексты);
    if (с.Отказ.empty()) {
        EXPECT_EQ(ответ.Итог, Исход::Готово) << (ответ.Известить ? ответ.Известить->Текст(" ") : "");
        EXPECT_EQ(окно.Байты() != до, с.Меняет);
    } else {
        EXPECT_EQ(ответ.Итог, Исход::Отказ);
        EXPECT_EQ(ответ.Известить, (Сообщение{{с.Отказ}, Значок::Предупреждение}));
        EXPECT_EQ(ответ.Фокус, строка);
        EXPECT_EQ(окно.Байты(), до);
    }

    Игра лист(Вещи());
    ASSERT_EQ(лист.Открыть().Итог, Исход::Готово);
    const ПроверкаЛиста проверка = Проверить(лист, ЛистИгры(лист, {{с.Индекс, {{с.Столбец, с.Текст}}}}));
    if (с.Отказ.empty()) {
        EXPECT_TRUE(проверка.Отказы.empty()) << проверка.Отказы[0].Причина;
        EXPECT_EQ(проверка.Изменения.size(), с.Меняет ? 1u : 0u);
    } else {
        ASSERT_EQ(проверка.Отказы.size(), 1u);
        EXPECT_EQ(проверка.Отказы[0].Поле, с.Столбец);
        EXPECT_EQ(проверка.Отказы[0].Причина, с.Отказ);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Случаи, ЧтоПолеНеПримет,
    ::testing::Values(
        // The cap's damage pair is 0/0: both boxes disabled; the big one's armour 0: disabled.
        СлучайПоля{"DisabledOtherValue", 1, "МаксУрон", "5", "Поле МаксУрон" + НельзяИзменить, false},
        СлучайПоля{"DisabledNegative", 3, "Доспех", "-1", "Поле Доспех" + НельзяИзменить, false},
        СлучайПоля{"DisabledShownValue", 1, "МаксУрон", "0", "", false},
        СлучайПоля{"DisabledShownValueSpeltOtherwise", 1, "МинУрон", "0.0", "", false},
        // The odd one's armour (2^31) and damage pair are past what the editor forms: read-only.
        СлучайПоля{"ReadOnlyOtherValue", 2, "Доспех", "5", "Поле Доспех" + НельзяИзменить + ТолькоДляПоказа,
                   false},
        СлучайПоля{"ReadOnlyNotANumber", 2, "МинУрон", "zz", "Поле МинУрон" + НельзяИзменить + ТолькоДляПоказа,
                   false},
        СлучайПоля{"ReadOnlyShownValueSpeltOtherwise", 2, "Доспех", "2147483648.0", "", false},
        СлучайПоля{"EnabledOtherValue", 1, "Жизнь", "5", "", true},
        СлучайПоля{"NameLongerThanField", 1, "name", "Шапка", "Название длиннее поля в файле: не более 3 знаков",
                   false},
        // Counted in characters, not in the bytes of their UTF-8.
        СлучайПоля{"NameFillsField", 1, "name", "Шап", "", true}),
    ИмяИзСлучая{});

// The sheet that changes every item, written through a device whose Nth write fails: whatever N,
// the file is afterwards byte for byte what it was, and the message says the items were put back.
class ВсеИлиНичего : public ::testing::TestWithParam<ВидСбоя> {};

TEST_P(ВсеИлиНичего, NяЗаписьНеУдалась) {
    const ПравкиЛиста правки{{0, {{"Доспех", "1"}, {"name", "Клинок"}, {"Сила", "2"}}},
                             {1, {{"Доспех", "2"}}},
                             {2, {{"Жизнь", "3"}}},
                             {3, {{"Атака", "4"}, {"ТребСила", "5"}}}};
    auto план = std::make_shared<ПланСбоев>();
    int записей = 0;
    for (int номер = 1;; ++номер) {
        Игра игра(Вещи(), ОткрытиеСоСбоями(план));
        ASSERT_EQ(игра.Открыть().Итог, Исход::Готово);
        const auto до = игра.Байты();
        const ПроверкаЛиста проверка = Проверить(игра, ЛистИгры(игра, правки));
        ASSERT_EQ(проверка.Изменения.size(), 4u);
        план->Взвести({ОперацияВВ::Запись, номер, false, GetParam(), ENOSPC});
        const Ответ ответ = игра.Редактор.ЗаписатьВсе(проверка.Изменения);
        if (план->Сработало() == 0) {
            // Every write went through: the runs were counted, each failed once.
            EXPECT_EQ(ответ.Итог, Исход::Готово);
            записей = номер - 1;
            break;
        }
        EXPECT_EQ(ответ.Итог, Исход::ОшибкаФайла) << номер;
        ASSERT_TRUE(ответ.Известить);
        const std::string т = ответ.Известить->Текст("\n");
        EXPECT_EQ(т.rfind("Не удалось записать файл\n" + игра.Путь + "\n", 0), 0u) << т;
        EXPECT_NE(т.find("возвращены в прежний вид"), std::string::npos) << т;
        EXPECT_EQ(игра.Байты(), до) << номер;
        план->Снять();
    }
    EXPECT_GE(записей, 5);
}

INSTANTIATE_TEST_SUITE_P(Случаи, ВсеИлиНичего, ::testing::Values(ВидСбоя::Ошибка, ВидСбоя::Короткая),
                         ИмяПоПечати<ВидСбоя>);

TEST(ЗаписатьВсе, ОдинСбросИВозвратПослеСбояСброса) {
    const ПравкиЛиста правки{{0, {{"Доспех", "1"}}}, {1, {{"Доспех", "2"}}}, {3, {{"Атака", "4"}}}};
    auto план = std::make_shared<ПланСбоев>();
    {
        Игра игра(Вещи(), ОткрытиеСоСбоями(план));
        ASSERT_EQ(игра.Открыть().Итог, Исход::Готово);
        const ПроверкаЛиста проверка = Проверить(игра, ЛистИгры(игра, правки));
        план->Взвести({ОперацияВВ::Сброс, 2, false, ВидСбоя::Ошибка, EIO});
        EXPECT_EQ(игра.Редактор.ЗаписатьВсе(проверка.Изменения).Итог, Исход::Готово);
        EXPECT_EQ(план->Сработало(), 0);  // no second flush
    }
    Игра игра(Вещи(), ОткрытиеСоСбоями(план));
    ASSERT_EQ(игра.Открыть().Итог, Исход::Готово);
    const auto до = игра.Байты();
    const ПроверкаЛиста проверка = Проверить(игра, ЛистИгры(игра, правки));
    план->Взвести({ОперацияВВ::Сброс, 1, false, ВидСбоя::Ошибка, EIO});
    const Ответ ответ = игра.Редактор.ЗаписатьВсе(проверка.Изменения);
    EXPECT_EQ(ответ.Итог, Исход::ОшибкаФайла);
    EXPECT_EQ(ответ.Известить->Строки.at(0), "Не удалось сохранить на диске файл");
    EXPECT_EQ(игра.Байты(), до);
}

// When putting the items back fails too, the message names the items left half written.
TEST(ЗаписатьВсе, ВозвратНеУдался) {
    const ПравкиЛиста правки{{0, {{"Доспех", "1"}}}, {1, {{"Доспех", "2"}}}, {3, {{"Атака", "4"}}}};
    auto план = std::make_shared<ПланСбоев>();
    Игра игра(Вещи(), ОткрытиеСоСбоями(план));
    ASSERT_EQ(игра.Открыть().Итог, Исход::Готово);
    const ПроверкаЛиста проверка = Проверить(игра, ЛистИгры(игра, правки));
    план->Взвести({ОперацияВВ::Запись, 3, true, ВидСбоя::Ошибка, EIO});
    const Ответ ответ = игра.Редактор.ЗаписатьВсе(проверка.Изменения);
    EXPECT_EQ(ответ.Итог, Исход::ОшибкаФайла);
    const std::string т = ответ.Известить->Текст("\n");
    EXPECT_NE(т.find("удалось не всем вещам"), std::string::npos) << т;
    EXPECT_TRUE(т.ends_with("\nЗаписаны не полностью вещи с индексами 0 1")) << т;
}

// The game rewrote an item in place between the check and the write: nothing is written.
TEST(ЗаписатьВсе, ВещьИзмениласьПослеПроверки) {
    Игра игра(Вещи());
    ASSERT_EQ(игра.Открыть().Итог, Исход::Готово);
    const ПроверкаЛиста проверка =
        Проверить(игра, ЛистИгры(игра, {{0, {{"Доспех", "1"}}}, {3, {{"Атака", "4"}}}}));
    auto байты = игра.Байты();
    const auto смещение = static_cast<std::size_t>(игра.Файл.Позиции[3].Данные - 1 + Параметры[Атака].Смещение);
    байты[смещение] = 77;
    // A rewrite in place that puts the time back: only the bytes tell.
    const auto время = std::filesystem::last_write_time(ПутьИзUtf8(игра.Путь));
    {
        ФайлВещейПоПути файл(игра.Путь);
        ASSERT_FALSE(файл->Записать(static_cast<std::int64_t>(смещение),
                                    std::span<const std::uint8_t>(&байты[смещение], 1)));
    }
    std::filesystem::last_write_time(ПутьИзUtf8(игра.Путь), время);
    const Ответ ответ = игра.Редактор.ЗаписатьВсе(проверка.Изменения);
    EXPECT_EQ(ответ.Итог, Исход::ОшибкаФайла);
    EXPECT_NE(ответ.Известить->Текст(" ").find("изменился на диске"), std::string::npos);
    EXPECT_EQ(игра.Байты(), байты);
}

// A check of a sheet of many refused rows keeps the first of them and counts them all.
TEST(ОтказыЛиста, ДлинныйСписокОбрезан) {
    Игра игра(Вещи());
    ASSERT_EQ(игра.Открыть().Итог, Исход::Готово);
    std::string лист = "index,number,Доспех\n";
    for (int i = 0; i < 1000; ++i) лист += "1,522,abc\n";
    const ПроверкаЛиста проверка = Проверить(игра, лист);
    EXPECT_EQ(проверка.ВсегоОтказов, 1000u);
    ASSERT_EQ(проверка.Отказы.size(), ХранимыхОтказов);
    for (std::size_t k = 0; k < проверка.Отказы.size(); ++k)
        EXPECT_EQ(проверка.Отказы[k].Строка, static_cast<int>(k) + 2);
    EXPECT_EQ(проверка.ИзменилисьНаДиске, 0u);
}

}  // namespace
}  // namespace itemed::test
