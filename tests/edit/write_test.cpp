// Writing the item on display: every refusal leaves the file byte for byte as it was, and a write
// changes nothing but the item's name field and its 24 value fields.

#include "common/case_names.h"
#include "editor_test_support.h"
#include "backup/journal.h"
#include "common/fake_home.h"
#include "file/utf8_path.h"

#include <filesystem>
#include <optional>

namespace itemed::test {
namespace {

using namespace Ряд;  // the rows by their fields' names

std::vector<ВещьДляФайла> Вещи() {
    ВещьДляФайла меч{.Название = "Sword", .ДлинаНазвания = 8};
    меч.СУроном(5, 12).С(Доспех, 7).С(КолГемм, 2).С(ТребСила, 30).С(НачПрочность, 40).С(ТекПрочность, 35);
    ВещьДляФайла шапка{.Название = "Cap"};
    шапка.С(Доспех, 3);
    ВещьДляФайла странная{.Название = "Odd"};
    странная.С(Доспех, 0x80000000u).С(РядМинУрона, 2147483647u).С(РядМаксУрона, 0).С(Жизнь, 11);
    return {меч, шапка, странная};
}

using Правки = std::vector<std::pair<int, std::string>>;

ТекстыПолей СПравками(ТекстыПолей тексты, const Правки& правки) {
    for (const auto& [строка, текст] : правки) тексты.Значения[static_cast<std::size_t>(строка)] = текст;
    return тексты;
}

struct СлучайОтказа {
    const char* Имя;
    Правки Поля;
    std::optional<std::string> Название;
    std::string Текст;
    int Фокус;  // row of the box, or РядНазвания
    Правки Дозаполнено;
};
void PrintTo(const СлучайОтказа& с, std::ostream* os) { *os << с.Имя; }

class ОтказЗаписи : public ::testing::TestWithParam<СлучайОтказа> {};

TEST_P(ОтказЗаписи, ФайлНеМеняется) {
    const auto& с = GetParam();
    Игра игра(Вещи());
    ТекстыПолей тексты = СПравками(игра.Показать(0), с.Поля);
    if (с.Название) тексты.Название = *с.Название;
    const auto до = игра.Байты();

    const Ответ ответ = игра.Редактор.Записать(тексты);

    EXPECT_EQ(ответ.Итог, Исход::Отказ);
    EXPECT_EQ(ответ.Известить, (Сообщение{{с.Текст}, Значок::Предупреждение}));
    EXPECT_EQ(ответ.Фокус, с.Фокус);
    EXPECT_EQ(ответ.Дозаполнить, с.Дозаполнено);
    EXPECT_FALSE(ответ.Вывести);
    EXPECT_EQ(игра.Байты(), до);
    EXPECT_EQ(игра.Редактор.ПоказаннаяВещь(), 0);
}

const std::string Недопустимо = "Введено недопустимое значение в окне";

INSTANTIATE_TEST_SUITE_P(
    Случаи, ОтказЗаписи,
    ::testing::Values(
        СлучайОтказа{"LetterAfterDigits", {{Доспех, "12a"}}, {}, Недопустимо + "Доспех", Доспех, {}},
        СлучайОтказа{"LoneMinus", {{КолГемм, "-"}}, {}, Недопустимо + "Количество гемм", КолГемм, {}},
        СлучайОтказа{"Space", {{НачПрочность, " "}}, {}, Недопустимо + "Исходная прочность", НачПрочность, {}},
        СлучайОтказа{"Negative", {{Жизнь, "-5"}}, {}, Недопустимо + "К жизни", Жизнь, {}},
        СлучайОтказа{"HugeNegative", {{Магия, "-1e10"}}, {}, Недопустимо + "К магии", Магия, {}},
        СлучайОтказа{"FirstInvalidStopsTheCheck",
                     {{Доспех, ""}, {КолГемм, "x"}, {ТекПрочность, ""}, {Жизнь, "y"}},
                     {},
                     Недопустимо + "Количество гемм",
                     КолГемм,
                     {{Доспех, "7"}}},
        СлучайОтказа{"MinAboveMax",
                     {{РядМинУрона, "12"}, {РядМаксУрона, "5"}},
                     {},
                     "Минимальный урон не может быть больше максимального!",
                     РядМинУрона,
                     {}},
        СлучайОтказа{"MinAboveMaxAfterRefill",
                     {{РядМинУрона, ""}, {РядМаксУрона, "3"}},
                     {},
                     "Минимальный урон не может быть больше максимального!",
                     РядМинУрона,
                     {{РядМинУрона, "5"}}},
        СлучайОтказа{"ZeroMinBesideMax",
                     {{РядМинУрона, "0"}, {РядМаксУрона, "5"}},
                     {},
                     "Минимальный урон не может быть равен 0, если максимальный урон больше 0",
                     РядМинУрона,
                     {}},
        // Its characters would be dropped without a word: the box holds 8.
        СлучайОтказа{"NameLongerThanField",
                     {},
                     "Longer name!",
                     "Название длиннее поля в файле: не более 8 знаков",
                     РядНазвания,
                     {}},
        СлучайОтказа{"NameCharOutsideCodePage",
                     {},
                     "Меч☃",
                     "В названии есть символ «☃», которого нет в кодировке игры",
                     РядНазвания,
                     {}}),
    test::ИмяИзСлучая{});

struct СлучайЗначения {
    const char* Имя;
    Правки Поля;
    int Строка;
    std::uint32_t Записано;
};
void PrintTo(const СлучайЗначения& с, std::ostream* os) { *os << с.Имя; }

class ЗначениеЗаписи : public ::testing::TestWithParam<СлучайЗначения> {};

// The row's field gets the expected value; every other field and byte of the file stays as it was.
TEST_P(ЗначениеЗаписи, ПишетсяИНичегоБольше) {
    const auto& с = GetParam();
    Игра игра(Вещи());
    const ТекстыПолей тексты = СПравками(игра.Показать(0), с.Поля);
    const auto до = игра.Байты();

    const Ответ ответ = игра.Редактор.Записать(тексты);

    EXPECT_EQ(ответ.Итог, Исход::Готово);
    EXPECT_EQ(ответ.Известить, (Сообщение{{"Параметры записаны"}, Значок::Информация}));
    const auto после = игра.Байты();
    const auto& вещь = игра.Файл.Позиции[0];
    for (int r = 0; r < ЧислоПараметров; ++r)
        EXPECT_EQ(ПолеВФайле(после, вещь, r), r == с.Строка ? с.Записано : ПолеВФайле(до, вещь, r)) << r;
    const auto разрешено = БайтыВещи(до, вещь);
    for (std::size_t i : ИзменившиесяБайты(до, после)) EXPECT_TRUE(разрешено.count(i)) << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Случаи, ЗначениеЗаписи,
    ::testing::Values(СлучайЗначения{"GemsCutToLimit", {{КолГемм, "9"}}, КолГемм, 5},
                      СлучайЗначения{"RequirementCutToLimit", {{ТребСила, "300"}}, ТребСила, 255},
                      СлучайЗначения{"Hexadecimal", {{Доспех, "&H10"}}, Доспех, 16},
                      СлучайЗначения{"ExponentCutToLimit", {{Доспех, "1e10"}}, Доспех, 9999},
                      СлучайЗначения{"TieToEven", {{НачПрочность, "2.5"}}, НачПрочность, 2},
                      СлучайЗначения{"TieUpToEven", {{НачПрочность, "3.5"}}, НачПрочность, 4},
                      СлучайЗначения{"MinusZeroIsZero", {{Доспех, "-0.4"}}, Доспех, 0},
                      СлучайЗначения{"SpacesAround", {{ТекПрочность, " 42 "}}, ТекПрочность, 42},
                      СлучайЗначения{"EmptyBoxRefilled", {{Доспех, ""}}, Доспех, 7},
                      СлучайЗначения{"Unchanged", {}, Доспех, 7}),
    test::ИмяИзСлучая{});

// A Russian locale: decimal comma, no-break space between groups, the rouble sign.
const ЧисловойФормат ПоРусски{",", "\u00A0", "₽"};

struct СлучайПрочтения {
    const char* Имя;
    bool Русский;
    std::string Текст;
    std::optional<std::uint32_t> Записано;  // nothing: refused as an invalid value
};
void PrintTo(const СлучайПрочтения& с, std::ostream* os) { *os << с.Имя; }

class ПрочтениеЗначения : public ::testing::TestWithParam<СлучайПрочтения> {};

// A box's text is written only when the locale's reading of the whole text and the reading of the
// number at its start are the same number, before rounding and the cut to the row's limit; that number
// is then rounded half to even and cut. Otherwise it is refused like "abc", with the focus in the box
// and the file untouched. Every fraction typed with a decimal comma is thus refused alike, and every
// fraction both readings agree on is rounded alike.
TEST_P(ПрочтениеЗначения, ПишетсяТолькоПрочтенноеОдинаково) {
    const auto& с = GetParam();
    Игра игра(Вещи(), {}, с.Русский ? ПоРусски : ЧисловойФормат{});
    const ТекстыПолей тексты = СПравками(игра.Показать(0), {{Доспех, с.Текст}});
    const auto до = игра.Байты();

    const Ответ ответ = игра.Редактор.Записать(тексты);

    if (с.Записано) {
        EXPECT_EQ(ответ.Итог, Исход::Готово) << (ответ.Известить ? ответ.Известить->Текст("\n") : "");
        EXPECT_EQ(ПолеВФайле(игра.Байты(), игра.Файл.Позиции[0], Доспех), *с.Записано);
    } else {
        EXPECT_EQ(ответ.Итог, Исход::Отказ);
        EXPECT_EQ(ответ.Известить, (Сообщение{{Недопустимо + "Доспех"}, Значок::Предупреждение}));
        EXPECT_EQ(ответ.Фокус, Доспех);
        EXPECT_EQ(игра.Байты(), до);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Случаи, ПрочтениеЗначения,
    ::testing::Values(
        // Read otherwise by the locale than from the start: refused.
        СлучайПрочтения{"CommaGroupsDefault", false, "1,000", std::nullopt},
        СлучайПрочтения{"CommaGroupsTooLong", false, "1,000,000", std::nullopt},
        СлучайПрочтения{"CommaGroupsShort", false, "1,0", std::nullopt},
        СлучайПрочтения{"Parentheses", false, "(5)", std::nullopt},
        СлучайПрочтения{"CurrencyBefore", false, "$5", std::nullopt},
        СлучайПрочтения{"SignAfter", false, "5-", std::nullopt},
        СлучайПрочтения{"RussianNoBreakSpaceGroups", true, "1\u00A0000", std::nullopt},
        СлучайПрочтения{"RussianCurrencyBefore", true, "₽5", std::nullopt},
        СлучайПрочтения{"RussianPointIsNoNumber", true, "1.5", std::nullopt},
        // A fraction after a decimal comma: the start of the text ends at the comma, so each is refused,
        // whichever way it would round and whether or not it lies above the limit.
        СлучайПрочтения{"RussianDecimalBelowHalf", true, "2,4", std::nullopt},
        СлучайПрочтения{"RussianDecimalTie", true, "2,5", std::nullopt},
        СлучайПрочтения{"RussianDecimalAboveHalf", true, "2,6", std::nullopt},
        СлучайПрочтения{"RussianDecimalTieUp", true, "3,5", std::nullopt},
        СлучайПрочтения{"RussianDecimalOneAndHalf", true, "1,5", std::nullopt},
        СлучайПрочтения{"RussianDecimalBelowOne", true, "0,5", std::nullopt},
        СлучайПрочтения{"RussianDecimalAboveLimit", true, "12345,5", std::nullopt},
        СлучайПрочтения{"RussianDecimalWithExponent", true, "2,5E1", std::nullopt},
        // The same number both ways: written, rounded half to even and cut to the limit.
        СлучайПрочтения{"RussianDecimalZeros", true, "12,0", 12},
        СлучайПрочтения{"RussianCommaThousandthsIsOne", true, "1,000", 1},
        СлучайПрочтения{"RussianExponentFraction", true, "25E-1", 2},
        СлучайПрочтения{"RussianCurrencyAfter", true, "5 ₽", 5},
        СлучайПрочтения{"PointDecimalBelowHalf", false, "2.4", 2},
        СлучайПрочтения{"PointDecimalTie", false, "2.5", 2},
        СлучайПрочтения{"PointDecimalAboveHalf", false, "2.6", 3},
        СлучайПрочтения{"PointDecimalTieUp", false, "3.5", 4}, СлучайПрочтения{"PointDecimal", false, "7.49", 7},
        СлучайПрочтения{"PointDecimalAboveLimit", false, "12345.5", 9999},
        СлучайПрочтения{"CurrencyAfter", false, "5$", 5}, СлучайПрочтения{"PlusSign", false, "+5", 5},
        СлучайПрочтения{"Exponent", false, "1e3", 1000},
        СлучайПрочтения{"ExponentBothCutToLimit", false, "1e10", 9999},
        СлучайПрочтения{"Octal", false, "&O17", 15}, СлучайПрочтения{"SignAfterZero", false, "0-", 0}),
    test::ИмяИзСлучая{});

// A disabled box given its shown value spelt otherwise keeps that value, whatever the locale: read by
// a Russian locale's rules, "0.0" alone would be refused.
TEST(Запись, ЗакрытоеПолеСТемЖеЧисломВДругойЗаписиВЛюбойЛокали) {
    Игра игра(Вещи(), {}, ПоРусски);
    const ТекстыПолей тексты = СПравками(игра.Показать(1), {{РядМинУрона, "0.0"}, {РядМаксУрона, "0.0"}});
    const auto до = игра.Байты();
    const Ответ ответ = игра.Редактор.Записать(тексты);
    EXPECT_EQ(ответ.Итог, Исход::Готово) << (ответ.Известить ? ответ.Известить->Текст("\n") : "");
    EXPECT_EQ(игра.Байты(), до);
}

struct СлучайУрона {
    const char* Имя;
    std::string Мин, Макс;
    std::uint32_t Основа, Разброс;
    Правки Дозаполнено;
};
void PrintTo(const СлучайУрона& с, std::ostream* os) { *os << с.Имя; }

class УронЗаписи : public ::testing::TestWithParam<СлучайУрона> {};

TEST_P(УронЗаписи, СворачиваетсяВОсновуИРазброс) {
    const auto& с = GetParam();
    Игра игра(Вещи());
    const ТекстыПолей тексты = СПравками(игра.Показать(0), {{РядМинУрона, с.Мин}, {РядМаксУрона, с.Макс}});
    const Ответ ответ = игра.Редактор.Записать(тексты);
    ASSERT_EQ(ответ.Итог, Исход::Готово) << ответ.Известить->Текст("\n");
    EXPECT_EQ(ответ.Дозаполнить, с.Дозаполнено);
    const auto после = игра.Байты();
    EXPECT_EQ(ПолеВФайле(после, игра.Файл.Позиции[0], РядМинУрона), с.Основа);
    EXPECT_EQ(ПолеВФайле(после, игра.Файл.Позиции[0], РядМаксУрона), с.Разброс);
}

INSTANTIATE_TEST_SUITE_P(
    Случаи, УронЗаписи,
    ::testing::Values(СлучайУрона{"SevenSeven", "7", "7", 6, 1, {}}, СлучайУрона{"NoDamage", "0", "0", 0, 0, {}},
                      СлучайУрона{"OneToLimit", "1", "9999", 0, 9999, {}},
                      СлучайУрона{"BothCutToLimit", "1e10", "20000", 9998, 1, {}},
                      // Emptied damage boxes keep the damage they showed (5 to 12: base 4, spread 8).
                      СлучайУрона{"BothEmptied", "", "", 4, 8, {{РядМаксУрона, "12"}, {РядМинУрона, "5"}}},
                      СлучайУрона{"MaxEmptied", "6", "", 5, 7, {{РядМаксУрона, "12"}}}),
    test::ИмяИзСлучая{});

TEST(Запись, ПредметБезУронаОстаетсяБезУрона) {
    Игра игра(Вещи());
    ТекстыПолей тексты = игра.Показать(1);
    тексты.Значения[РядМинУрона].clear();
    тексты.Значения[РядМаксУрона].clear();
    const Ответ ответ = игра.Редактор.Записать(тексты);
    ASSERT_EQ(ответ.Итог, Исход::Готово);
    EXPECT_EQ(ответ.Дозаполнить, (Правки{{РядМаксУрона, "0"}, {РядМинУрона, "0"}}));
    EXPECT_EQ(ПолеВФайле(игра.Байты(), игра.Файл.Позиции[1], РядМинУрона), 0u);
    EXPECT_EQ(ПолеВФайле(игра.Байты(), игра.Файл.Позиции[1], РядМаксУрона), 0u);
}

TEST(Запись, НазваниеДополняетсяДоДлиныПоля) {
    struct Случай {
        std::string Текст;
        std::string ВФайле;  // Windows-1251, the 8 bytes of the field
    };
    const std::vector<Случай> случаи{
        {"Ab", "Ab      "},           {"  Ab", "  Ab    "},  // the text goes as typed: only the display trims
        {"Longer n", "Longer n"},                            // a longer one is refused (ОтказЗаписи)
        {"Щит", Cp("Щит") + "     "}, {"", "Sword   "},      // an emptied name box leaves the name alone
    };
    for (const auto& с : случаи) {
        Игра игра(Вещи());
        ТекстыПолей тексты = игра.Показать(0);
        тексты.Название = с.Текст;
        const auto до = игра.Байты();
        ASSERT_EQ(игра.Редактор.Записать(тексты).Итог, Исход::Готово) << с.Текст;
        const auto после = игра.Байты();
        EXPECT_EQ(НазваниеВФайле(после, игра.Файл.Позиции[0]), с.ВФайле) << с.Текст;
        const auto разрешено = БайтыВещи(до, игра.Файл.Позиции[0]);
        for (std::size_t i : ИзменившиесяБайты(до, после)) EXPECT_TRUE(разрешено.count(i)) << с.Текст << " " << i;
    }
}

// A full edit touches only the shown item's name field and 24 value fields; the model's state is as
// before the press, and a second press writes the very same bytes.
TEST(Запись, ПолнаяПравкаИПовторноеНажатие) {
    Игра игра(Вещи());
    ТекстыПолей тексты = игра.Показать(0);
    const auto значения = игра.Редактор.Значения();
    тексты.Название = "Blade";
    for (std::size_t r = 0; r < ЧислоПараметров; ++r) тексты.Значения[r] = std::to_string(r + 1);
    тексты.Значения[РядМаксУрона] = "20";  // damage 3 to 20: base 2, spread 18
    const auto до = игра.Байты();

    ASSERT_EQ(игра.Редактор.Записать(тексты).Итог, Исход::Готово);
    const auto после = игра.Байты();
    const auto& вещь = игра.Файл.Позиции[0];
    const auto разрешено = БайтыВещи(до, вещь);
    for (std::size_t i : ИзменившиесяБайты(до, после)) EXPECT_TRUE(разрешено.count(i)) << i;
    EXPECT_EQ(НазваниеВФайле(после, вещь), "Blade   ");
    for (int r = 0; r < ЧислоПараметров; ++r) {
        std::uint32_t ждем = static_cast<std::uint32_t>(r + 1);
        if (r == РядМинУрона) ждем = 2;
        if (r == РядМаксУрона) ждем = 18;
        EXPECT_EQ(ПолеВФайле(после, вещь, r), ждем) << r;
    }
    EXPECT_EQ(игра.Редактор.Значения(), значения);
    EXPECT_EQ(игра.Редактор.ТекЗапись(), 0);
    EXPECT_TRUE(игра.Редактор.Найдено());
    EXPECT_EQ(игра.Редактор.ПоказаннаяВещь(), 0);

    ASSERT_EQ(игра.Редактор.Записать(тексты).Итог, Исход::Готово);
    EXPECT_EQ(игра.Байты(), после);
}

TEST(Запись, ХранимыеЗначенияТолькоДляЧтенияНеПишутся) {
    Игра игра(Вещи());
    ТекстыПолей тексты = игра.Показать(2);
    const auto до = игра.Байты();
    const auto& вещь = игра.Файл.Позиции[2];
    // What such a box takes (its shown value, however spelt, or nothing) is kept as stored.
    тексты.Значения[Доспех] = "2147483648.0";
    тексты.Значения[РядМинУрона] = "";
    тексты.Значения[РядМаксУрона] = "";
    тексты.Значения[Жизнь] = "77";
    const Ответ ответ = игра.Редактор.Записать(тексты);
    ASSERT_EQ(ответ.Итог, Исход::Готово) << ответ.Известить->Текст("\n");
    EXPECT_TRUE(ответ.Дозаполнить.empty());
    const auto после = игра.Байты();
    EXPECT_EQ(ПолеВФайле(после, вещь, Доспех), 0x80000000u);
    EXPECT_EQ(ПолеВФайле(после, вещь, РядМинУрона), 2147483647u);
    EXPECT_EQ(ПолеВФайле(после, вещь, РядМаксУрона), 0u);
    EXPECT_EQ(ПолеВФайле(после, вещь, Жизнь), 77u);
    std::set<std::size_t> ключ;
    for (int r : {Доспех, РядМинУрона, РядМаксУрона})
        for (int j = 0; j < 4; ++j)
            ключ.insert(
                static_cast<std::size_t>(вещь.Данные - 1 + Параметры[static_cast<std::size_t>(r)].Смещение + j));
    for (std::size_t i : ключ) EXPECT_EQ(после[i], до[i]) << i;
}

// After a search that shows nothing the cursor has moved on, but the boxes still hold the earlier
// item: the write goes to that item, never to the one under the cursor.
TEST(Запись, ПослеНеудачногоПоискаПишетсяПоказаннаяВещь) {
    Игра игра(Вещи());
    игра.Открыть();
    ТекстыПолей тексты = ТекстыВида(*игра.Редактор.ИскатьСНачала("sword").Вывести);
    ASSERT_EQ(игра.Редактор.НайтиДалее("zzz").Известить->Текст("\n"), "Ничего не найдено");
    ASSERT_EQ(игра.Редактор.ТекЗапись(), 1);
    тексты.Значения[Доспех] = "99";
    const auto до = игра.Байты();
    ASSERT_EQ(игра.Редактор.Записать(тексты).Итог, Исход::Готово);
    const auto после = игра.Байты();
    EXPECT_EQ(ПолеВФайле(после, игра.Файл.Позиции[0], Доспех), 99u);
    const auto разрешено = БайтыВещи(до, игра.Файл.Позиции[0]);
    for (std::size_t i : ИзменившиесяБайты(до, после)) EXPECT_TRUE(разрешено.count(i)) << i;
}

// What keeps a write from beginning, checked as a restore checks it, in the same words with the
// window's own advice: another copy holding the save's lock, a journal of an interrupted write.
TEST(Запись, ДругаяКопияИЖурналПрерваннойЗаписиОстанавливают) {
#ifdef _WIN32
    constexpr const char* ПеременнаяСостояния = "LOCALAPPDATA";
#else
    constexpr const char* ПеременнаяСостояния = "XDG_STATE_HOME";
#endif
    ВременнаяПапка состояние;
    const ПеременнаяОкружения переменная(ПеременнаяСостояния, состояние.Строка().c_str());
    // The window keeps no journal of its own, and meets another's all the same.
    for (const auto& [журнал, своимЖурналом] : {std::pair{false, true}, {true, true}, {true, false}}) {
        SCOPED_TRACE(журнал ? (своимЖурналом ? "journal, command line" : "journal, window") : "another copy");
        Игра игра(Вещи());
        игра.Редактор.ВестиЖурнал(своимЖурналом);
        ТекстыПолей тексты = игра.Показать(0);
        тексты.Значения[Доспех] = "9";
        ОшибкаВВ ошибка;
        const auto другая = ФайлВещей::Открыть(игра.Путь, ошибка);
        ASSERT_TRUE(другая) << ошибка.Причина;
        std::optional<Замок> замок;
        std::filesystem::path путьЖурнала;
        if (журнал) {
            путьЖурнала = ПутьЖурнала(ПутьИзUtf8(игра.Путь));
            ЗаписатьФайл(путьЖурнала, {1, 2, 3});
        } else {
            замок.emplace(*другая, false, 0);
        }
        const auto до = игра.Байты();

        const Ответ ответ = игра.Редактор.Записать(тексты);

        EXPECT_EQ(ответ.Итог, Исход::ОшибкаФайла);
        const std::vector<std::string> строки =
            журнал ? std::vector<std::string>{"Найден журнал прерванной записи в файл", игра.Путь,
                                              "Выберите папку с сохраненной игрой еще раз: прежние байты "
                                              "вернутся по журналу.",
                                              "Параметры не записаны."}
                   : std::vector<std::string>{"Файл", игра.Путь,
                                              "сейчас записывает другая копия программы; попробуйте еще раз, "
                                              "когда она закончит.",
                                              "Параметры не записаны."};
        EXPECT_EQ(ответ.Известить, (Сообщение{строки, Значок::Ошибка}));
        EXPECT_EQ(игра.Байты(), до);
        if (журнал) std::filesystem::remove(путьЖурнала);
    }
}

TEST(Запись, НечегоСохранять) {
    Редактор безИгры;
    EXPECT_EQ(безИгры.Записать(ТекстыПолей{}).Известить,
              (Сообщение{{"Сохранять нечего - Вы не выбрали папку с игрой"}, Значок::Информация}));

    Игра игра(Вещи());
    игра.Открыть();
    const auto до = игра.Байты();
    const Ответ ответ = игра.Редактор.Записать(ТекстыПолей{});
    EXPECT_EQ(ответ.Итог, Исход::Отказ);
    EXPECT_EQ(ответ.Известить, (Сообщение{{"Сохранять нечего - вещь не найдена"}, Значок::Информация}));
    // An opening forgets the item on display even when it reopens the same game.
    игра.Показать(0);
    игра.Открыть();
    EXPECT_EQ(игра.Редактор.Записать(ТекстыПолей{}).Известить->Текст("\n"), "Сохранять нечего - вещь не найдена");
    EXPECT_EQ(игра.Байты(), до);
}

struct СлучайСбоя {
    const char* Имя;
    int НомерЗаписи;
    bool Сброс;
    const char* Начало;  // the first line of the message
};
void PrintTo(const СлучайСбоя& с, std::ostream* os) { *os << с.Имя; }

class СбойЗаписи : public ::testing::TestWithParam<СлучайСбоя> {};

// A write that fails part way puts back what it had already written: the item is either all new or
// all old, and the user is never told the values were written.
TEST_P(СбойЗаписи, ФайлВозвращаетсяКПрежнему) {
    const auto& с = GetParam();
    auto план = std::make_shared<ПланСбоев>();
    Игра игра(Вещи(), ОткрытиеСоСбоями(план));
    ТекстыПолей тексты = игра.Показать(0);
    тексты.Название = "Blade";
    for (std::size_t r = 0; r < ЧислоПараметров; ++r) тексты.Значения[r] = "3";
    const auto до = игра.Байты();
    // Half of the failing write reaches the file before the error, as with a full disk.
    if (с.Сброс)
        план->Взвести({ОперацияВВ::Сброс, 1, true, ВидСбоя::Ошибка, EIO});
    else
        план->Взвести({ОперацияВВ::Запись, с.НомерЗаписи, false, ВидСбоя::Короткая, ENOSPC});

    const Ответ ответ = игра.Редактор.Записать(тексты);

    EXPECT_EQ(ответ.Итог, Исход::ОшибкаФайла);
    ASSERT_TRUE(ответ.Известить);
    EXPECT_EQ(ответ.Известить->Значок, Значок::Ошибка);
    const std::string& т = ответ.Известить->Текст("\n");
    EXPECT_EQ(т.rfind(std::string(с.Начало) + "\n" + игра.Путь + "\n", 0), 0u) << т;
    EXPECT_NE(т.find(с.Сброс ? "Input/output error" : "No space left on device"), std::string::npos) << т;
    EXPECT_NE(т.find("Параметры не записаны."), std::string::npos) << т;
    EXPECT_EQ(игра.Байты(), до);

    // The file is still ours: once the device recovers, the same press writes.
    план->Снять();
    const Ответ снова = игра.Редактор.Записать(тексты);
    EXPECT_EQ(снова.Известить->Текст("\n"), "Параметры записаны");
    EXPECT_EQ(НазваниеВФайле(игра.Байты(), игра.Файл.Позиции[0]), "Blade   ");
}

INSTANTIATE_TEST_SUITE_P(Случаи, СбойЗаписи,
                         ::testing::Values(СлучайСбоя{"NameWrite", 1, false, "Не удалось записать файл"},
                                           СлучайСбоя{"SecondWrite", 2, false, "Не удалось записать файл"},
                                           СлучайСбоя{"LastWrite", 4, false, "Не удалось записать файл"},
                                           СлучайСбоя{"Flush", 0, true, "Не удалось сохранить на диске файл"}),
                         test::ИмяИзСлучая{});

}  // namespace
}  // namespace itemed::test
