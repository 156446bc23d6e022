// Showing an item: trimmed name and its field length, the zero rule, the decoded damage, and stored
// values this editor cannot form shown as they are and kept out of any write.

#include "common/case_names.h"
#include "editor_test_support.h"

#include "edit/batch.h"
#include "edit/editor_detail.h"
#include "edit/item_write.h"
#include "file/item_reader.h"
#include "file/test_sources.h"

namespace itemed::test {
namespace {

TEST(Показ, НазваниеБезПробеловИДлинаПоля) {
    struct Случай {
        std::string Название;
        int Длина;
        std::string Видно;
    };
    const std::vector<Случай> случаи{
        {"Axe", 5, "Axe"}, {"  Axe", 5, "Axe"}, {Cp("Щит Ёжика"), 9, "Щит Ёжика"}, {"", 0, ""}, {"   ", 3, ""}};
    std::vector<ВещьДляФайла> вещи;
    for (const auto& с : случаи) вещи.push_back({.Название = с.Название, .ДлинаНазвания = с.Длина});
    Игра игра(вещи);
    игра.Открыть();
    for (std::size_t k = 0; k < случаи.size(); ++k) {
        const Ответ ответ = игра.Редактор.Показать(static_cast<std::int16_t>(k));
        ASSERT_TRUE(ответ.Вывести) << k;
        EXPECT_EQ(ответ.Вывести->Название, случаи[k].Видно) << k;
        EXPECT_EQ(ответ.Вывести->МаксДлинаНазвания, случаи[k].Длина) << k;
        EXPECT_EQ(игра.Редактор.ТекЗапись(), static_cast<std::int16_t>(k));
        EXPECT_TRUE(игра.Редактор.Найдено());
        EXPECT_EQ(игра.Редактор.ПоказаннаяВещь(), static_cast<std::int16_t>(k));
    }
}

TEST(Показ, ПравилоНуляИЧисла) {
    ВещьДляФайла пустая{.Название = "Ring"};
    ВещьДляФайла полная{.Название = "Mail"};
    полная.С(Ряд::Доспех, 7).С(Ряд::КолГемм, 2).С(Ряд::ТребСила, 1000).С(Ряд::Телосложение, 2147483647);
    Игра игра({пустая, полная});

    игра.Открыть();
    const Ответ ответ0 = игра.Редактор.Показать(0);
    for (std::size_t r = 0; r < ЧислоПараметров; ++r) {
        const auto& поле = ответ0.Вывести->Поля[r];
        EXPECT_EQ(поле.Текст, "0") << r;
        EXPECT_EQ(поле.Доступно, r >= 3) << r;  // armour and both damage boxes are disabled at 0
        EXPECT_FALSE(поле.ТолькоЧтение) << r;
    }

    const Ответ ответ1 = игра.Редактор.Показать(1);
    const auto& п = ответ1.Вывести->Поля;
    EXPECT_EQ(п[Ряд::Доспех].Текст, "7");
    EXPECT_TRUE(п[Ряд::Доспех].Доступно);
    EXPECT_EQ(п[Ряд::КолГемм].Текст, "2");
    EXPECT_EQ(п[Ряд::ТребСила].Текст, "1000");  // stored E8 03 00 00
    EXPECT_EQ(игра.Байты()[static_cast<std::size_t>(игра.Файл.Позиции[1].Данные - 1 + 93)], 0xE8);
    EXPECT_EQ(п[Ряд::Телосложение].Текст, "2147483647");
    EXPECT_FALSE(п[Ряд::Телосложение].ТолькоЧтение);
    EXPECT_EQ(игра.Редактор.Значения()[Ряд::ТребСила], 1000u);
    EXPECT_EQ(игра.Редактор.Значения()[Ряд::Доспех], 7u);
}

struct СлучайУрона {
    const char* Имя;
    std::uint32_t Основа, Разброс;
    const char* Мин;
    const char* Макс;
    bool Доступно;
    bool ТолькоЧтение;
};
void PrintTo(const СлучайУрона& с, std::ostream* os) { *os << с.Имя; }

class ПоказУрона : public ::testing::TestWithParam<СлучайУрона> {};

TEST_P(ПоказУрона, РаскрываетсяИзОсновыИРазброса) {
    const auto& с = GetParam();
    ВещьДляФайла вещь{.Название = "Blade"};
    вещь.С(РядМинУрона, с.Основа).С(РядМаксУрона, с.Разброс);
    Игра игра({вещь});
    игра.Открыть();
    const Ответ ответ = игра.Редактор.Показать(0);
    ASSERT_TRUE(ответ.Вывести);
    const auto& мин = ответ.Вывести->Поля[РядМинУрона];
    const auto& макс = ответ.Вывести->Поля[РядМаксУрона];
    EXPECT_EQ(мин.Текст, с.Мин);
    EXPECT_EQ(макс.Текст, с.Макс);
    EXPECT_EQ(мин.Доступно, с.Доступно);
    EXPECT_EQ(макс.Доступно, с.Доступно);
    EXPECT_EQ(мин.ТолькоЧтение, с.ТолькоЧтение);
    EXPECT_EQ(макс.ТолькоЧтение, с.ТолькоЧтение);
    // The stored fields, not the decoded damage, are what the display remembers.
    EXPECT_EQ(игра.Редактор.Значения()[РядМинУрона], с.Основа);
    EXPECT_EQ(игра.Редактор.Значения()[РядМаксУрона], с.Разброс);
}

INSTANTIATE_TEST_SUITE_P(
    Случаи, ПоказУрона,
    ::testing::Values(СлучайУрона{"NoDamage", 0, 0, "0", "0", false, false},
                      СлучайУрона{"OneOne", 0, 1, "1", "1", true, false},
                      СлучайУрона{"FiveTwelve", 4, 8, "5", "12", true, false},
                      СлучайУрона{"ZeroSpread", 5, 0, "6", "5", true, false},
                      СлучайУрона{"SumBeyond32Bits", 2147483646, 2147483647, "2147483647", "4294967293", true,
                                  false},
                      // Pairs no 32-bit signed minimum can describe: decoded as any other, not editable.
                      СлучайУрона{"LargestBase", 2147483647, 0, "2147483648", "2147483647", true, true},
                      СлучайУрона{"NegativeBase", 0x80000000u, 3, "2147483649", "2147483651", true, true},
                      СлучайУрона{"SpreadTwoTo31", 4, 0x80000000u, "5", "2147483652", true, true},
                      СлучайУрона{"NegativeSpread", 4, 0xFFFFFFFFu, "5", "4294967299", true, true},
                      СлучайУрона{"AllBitsSet", 0xFFFFFFFFu, 0xFFFFFFFFu, "4294967296", "8589934590", true, true}),
    test::ИмяИзСлучая{});

TEST(Показ, ЗначениеСоСтаршимБитомТолькоДляЧтения) {
    ВещьДляФайла вещь{.Название = "Odd"};
    вещь.С(Ряд::Доспех, 0x80000000u).С(Ряд::Магия, 0xFFFFFFFFu).С(Ряд::Атака, 5).СУроном(3, 4);
    Игра игра({вещь});
    игра.Открыть();
    const Ответ ответ = игра.Редактор.Показать(0);
    ASSERT_TRUE(ответ.Вывести);
    const auto& п = ответ.Вывести->Поля;
    EXPECT_EQ(п[Ряд::Доспех].Текст, "2147483648");
    EXPECT_TRUE(п[Ряд::Доспех].ТолькоЧтение);
    EXPECT_TRUE(п[Ряд::Доспех].Доступно);
    EXPECT_EQ(п[Ряд::Магия].Текст, "4294967295");
    EXPECT_TRUE(п[Ряд::Магия].ТолькоЧтение);
    EXPECT_EQ(п[Ряд::Атака].Текст, "5");
    EXPECT_FALSE(п[Ряд::Атака].ТолькоЧтение);
    EXPECT_EQ(п[РядМинУрона].Текст, "3");
    EXPECT_EQ(п[РядМаксУрона].Текст, "4");
    EXPECT_FALSE(п[РядМинУрона].ТолькоЧтение);
    EXPECT_EQ(игра.Редактор.Значения()[Ряд::Магия], 0xFFFFFFFFu);
}

// A record whose parameter block runs past the end of the file: nothing is shown, and the item that
// was on display stays the one a write goes to.
TEST(Показ, БлокЗаКонцомФайла) {
    Игра игра({ВещьДляФайла{.Название = "First"}, ВещьДляФайла{.Название = "Cut"}});
    auto байты = игра.Файл.Байты;
    байты.resize(static_cast<std::size_t>(игра.Файл.Позиции[1].Данные - 1 + 60));
    игра.Папка.ЗаписатьВещи(байты);
    игра.Открыть();
    ASSERT_EQ(игра.Редактор.ЧислоЗаписей(), 2);
    ASSERT_TRUE(игра.Редактор.ИскатьСНачала("first").Вывести);

    for (int способ = 0; способ < 2; ++способ) {
        const Ответ ответ = способ == 0 ? игра.Редактор.НайтиДалее("cut") : игра.Редактор.Показать(1);
        EXPECT_EQ(ответ.Итог, Исход::ОшибкаФайла);
        ASSERT_TRUE(ответ.Известить);
        EXPECT_EQ(ответ.Известить->Значок, Значок::Ошибка);
        EXPECT_NE(ответ.Известить->Текст("\n").find(игра.Путь), std::string::npos);
        EXPECT_FALSE(ответ.Вывести);
        EXPECT_EQ(игра.Редактор.ПоказаннаяВещь(), 0);
    }
    EXPECT_EQ(игра.Редактор.ТекЗапись(), 1);  // where "Найти далее" put it, as with no match
    EXPECT_TRUE(игра.Редактор.Найдено());
}

// An item whose block would run past the last byte a 32-bit position names: in a file that reaches
// that far the reason says the editor cannot address it; in a shorter one, that it lies past the end.
TEST(Показ, БлокЗаПределомАдресов) {
    const std::int64_t данные = НаибольшаяПозиция;  // the block's first byte is the last addressable one
    for (const std::int64_t размер : {std::int64_t{5} << 30, данные + РазмерБлокаДанных - 1, данные + 10}) {
        SCOPED_TRACE(размер);
        РедкийИсточник источник(размер);
        Просмотр просмотр(источник, детали::БуферОднойВещи);
        std::string куда;
        const ОшибкаВВ ошибка = детали::ПрочестьУчасток(просмотр, данные, РазмерБлокаДанных, куда);
        const bool доходит = размер >= данные + РазмерБлокаДанных - 1;
        EXPECT_EQ(ошибка.Код, доходит ? EOVERFLOW : КодЗаКонцомФайла);
        EXPECT_EQ(детали::Причина(ошибка).rfind(
                      доходит ? "данные лежат дальше позиций, которые редактор может адресовать"
                              : "данные лежат за концом файла",
                      0),
                  0u)
            << детали::Причина(ошибка);
        EXPECT_TRUE(куда.empty());
    }
}

// A name that begins past the last position 32 bits can name, in a file that ends before it: past the
// end of the file; in a file that reaches that far, past the positions. The reader of many items
// gives the same item the same reason.
TEST(Показ, НазваниеЗаПределомАдресовКакУЧтеца) {
    const std::int32_t начало = НаибольшаяПозиция - 1;  // the length byte; the name begins 4 bytes on
    for (const std::int64_t размер : {std::int64_t{5} << 30, std::int64_t{НаибольшаяПозиция}}) {
        SCOPED_TRACE(размер);
        РедкийИсточник источник(размер);
        источник.Поместить(начало - 1, std::string(1, '\x05'));
        Просмотр просмотр(источник, детали::БуферОднойВещи);
        std::string название;
        const ОшибкаВВ ошибка = детали::ПрочестьНазвание(просмотр, начало, название);
        EXPECT_EQ(ошибка.Код, размер > НаибольшаяПозиция ? EOVERFLOW : КодЗаКонцомФайла);
        EXPECT_TRUE(название.empty());

        const std::vector<ПозицияВещи> позиции{{начало, 100}};
        const СбойЧтения сбой = ЧтецВещей(источник, позиции).Пройти([](int, ОбразВещи&) { return true; });
        EXPECT_EQ(сбой.Ошибка.Код, ошибка.Код);
        EXPECT_EQ(сбой.Индекс, 0);
    }
}

TEST(Показ, НомерВнеИндекса) {
    Игра игра({ВещьДляФайла{.Название = "A"}, ВещьДляФайла{.Название = "B"}});
    игра.Показать(1);
    for (std::int16_t индекс : {std::int16_t{2}, std::int16_t{-1}, std::int16_t{32767}}) {
        const Ответ ответ = игра.Редактор.Показать(индекс);
        EXPECT_EQ(ответ.Итог, Исход::Отказ);
        EXPECT_EQ(ответ.Известить,
                  (Сообщение{{"В файле нет вещи с номером " + std::to_string(индекс)}, Значок::Предупреждение}));
        EXPECT_EQ(игра.Редактор.ТекЗапись(), 1);
        EXPECT_EQ(игра.Редактор.ПоказаннаяВещь(), 1);
    }
}

// The boxes that two items' bytes show otherwise, found from the stored values alone, are those the
// two displays show otherwise; where the values alone cannot tell (the name fields or the damage
// pair differ), the function says so and shows nothing.
TEST(Показ, РазличияПоЗначениямКакДваПоказа) {
    using Значения = std::vector<std::pair<int, std::uint32_t>>;
    const auto образ = [](const std::string& поле, const Значения& значения) {
        std::array<std::uint8_t, РазмерБлокаДанных> блок{};
        for (const auto& [ряд, v] : значения)
            ЗаписатьЗначение(блок, Параметры[static_cast<std::size_t>(ряд)].Смещение, v);
        std::string байты(4, '\0');
        байты[0] = static_cast<char>(поле.size());
        return ОбразВещи{"__G521", байты + поле, std::string(блок.begin(), блок.end())};
    };
    struct Случай {
        const char* Что;
        ОбразВещи А, Б;
        bool Хватает;  // whether the stored values alone tell
    };
    using namespace Ряд;
    const Случай случаи[] = {
        {"one value", образ("Axe", {{Доспех, 7}}), образ("Axe", {{Доспех, 8}}), true},
        {"zero in a box disabled at zero", образ("Axe", {}), образ("Axe", {{Доспех, 5}}), true},
        {"values this editor cannot form", образ("Axe", {{Жизнь, 0x80000000u}}),
         образ("Axe", {{Жизнь, 0x80000001u}}), true},
        {"same damage, other values", образ("Axe", {{РядМинУрона, 5}, {РядМаксУрона, 12}, {Сила, 1}}),
         образ("Axe", {{РядМинУрона, 5}, {РядМаксУрона, 12}, {Сила, 2}, {Магия, 3}}), true},
        {"same bytes", образ("Axe", {{Сила, 1}}), образ("Axe", {{Сила, 1}}), true},
        {"other damage", образ("Axe", {{РядМинУрона, 5}}), образ("Axe", {{РядМинУрона, 6}}), false},
        {"other name", образ("Axe", {}), образ("Bow", {}), false},
        {"same name, other field", образ("Axe", {}), образ("Axe  ", {}), false},
    };
    for (const Случай& с : случаи) {
        SCOPED_TRACE(с.Что);
        std::vector<std::string> поЗначениям;
        const bool хватает = РазличияПоЗначениям(с.А, с.Б, [&](int ряд, std::uint32_t было, std::uint32_t стало) {
            поЗначениям.push_back(std::string(Параметры[static_cast<std::size_t>(ряд)].Ключ) + " " +
                                  ЧислоВТекст(было) + " " + ЧислоВТекст(стало));
            return true;
        });
        EXPECT_EQ(хватает, с.Хватает);
        std::vector<std::string> поПоказам;
        for (const auto& р : Различия(0, ПоказатьОбраз(с.А).Вид, ПоказатьОбраз(с.Б).Вид))
            поПоказам.push_back(р.Поле + " " + р.Было + " " + р.Стало);
        if (хватает)
            EXPECT_EQ(поЗначениям, поПоказам);
        else
            EXPECT_TRUE(поЗначениям.empty());
    }
}

}  // namespace
}  // namespace itemed::test
