// Opening a saved game: the file must be there, openable and carry its first marker; a failed
// opening must never cost the user the game that was open before.

#include "common/case_names.h"
#include "editor_test_support.h"
#include "file/utf8_path.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace itemed::test {
namespace {

// Three items with bare Latin names and no values.
std::vector<ВещьДляФайла> ТопорЛукШапка() {
    return {ВещьДляФайла{.Название = "Axe"}, ВещьДляФайла{.Название = "Bow"}, ВещьДляФайла{.Название = "Cap"}};
}

TEST(ОткрытиеИгры, ТриВещиИндексируются) {
    Игра игра(ТопорЛукШапка());
    int показов = 0;
    const Ответ ответ = игра.Редактор.ВыбратьПапку(игра.Папка.Строка(), [&] { ++показов; });
    EXPECT_EQ(ответ.Итог, Исход::Готово);
    EXPECT_FALSE(ответ.Известить);
    EXPECT_TRUE(ответ.ОчиститьПоля);
    EXPECT_EQ(показов, 1);
    EXPECT_TRUE(игра.Редактор.ФайлОткрыт());
    EXPECT_EQ(игра.Редактор.ПутьФайла(), ПутьФайлаВещей(игра.Папка.Строка()));
    ASSERT_EQ(игра.Редактор.ЧислоЗаписей(), 3);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(игра.Редактор.Записи()[k].Начало, игра.Файл.Позиции[k].Начало);
        EXPECT_EQ(игра.Редактор.Записи()[k].Данные, игра.Файл.Позиции[k].Данные);
    }
    EXPECT_FALSE(игра.Редактор.Найдено());
    EXPECT_FALSE(игра.Редактор.ПоказаннаяВещь());
}

TEST(ОткрытиеИгры, ЛишнийРазделительВПутиНеМешает) {
    Игра игра(ТопорЛукШапка());
    const Ответ ответ = игра.Редактор.ВыбратьПапку(игра.Папка.Строка() + "/");
    EXPECT_EQ(ответ.Итог, Исход::Готово);
    EXPECT_EQ(игра.Редактор.ПутьФайла(), ПутьФайлаВещей(игра.Папка.Строка() + "/"));
    EXPECT_EQ(игра.Редактор.ЧислоЗаписей(), 3);
}

// The state a failed opening must leave exactly as it was.
struct СнимокСостояния {
    bool ФайлОткрыт;
    std::string ПутьФайла;
    std::vector<std::pair<std::int32_t, std::int32_t>> Записи;
    std::int16_t ТекЗапись;
    bool Найдено;
    std::optional<std::int16_t> Показанная;
    bool operator==(const СнимокСостояния&) const = default;
};

СнимокСостояния Снять(const Редактор& р) {
    СнимокСостояния с{р.ФайлОткрыт(), р.ПутьФайла(), {}, р.ТекЗапись(), р.Найдено(), р.ПоказаннаяВещь()};
    for (const auto& з : р.Записи()) с.Записи.emplace_back(з.Начало, з.Данные);
    return с;
}

enum class ДругаяПапка {
    БезФайла,
    КаталогВместоФайла,
    НеОткрывается,  // the file is there, and the system refuses to open it
    Канал,          // a FIFO by the file's name: opening it for reading would wait for a writer
    ПетляСсылок,    // a link by the file's name that names itself
    ВисячаяСсылка,  // a link by the file's name to nothing
    ДваНаписания,   // items.000 and ITEMS.000 side by side
};

struct СлучайНеудачи {
    const char* Имя;
    ДругаяПапка Папка;
    Исход Итог;
    itemed::Значок Значок;
    bool ОкноОжидания;  // whether the progress window came up: only once a file is found there
    // НетФайла: the message's lines after the folder's; ОшибкаФайла: what the reason must say.
    std::string Причина;
};
void PrintTo(const СлучайНеудачи& с, std::ostream* os) { *os << с.Имя; }

class НеудачноеОткрытие : public ::testing::TestWithParam<СлучайНеудачи> {};

// A game is open with an item on display; the user picks a folder that cannot be opened. Whatever
// the reason, the old game stays open, indexed and on display, and no box is emptied.
TEST_P(НеудачноеОткрытие, ПрежняяИграОстается) {
    const auto& с = GetParam();
    ВременнаяПапка другая;
    const std::string путь = ПутьФайлаВещей(другая.Строка());
    switch (с.Папка) {
    case ДругаяПапка::БезФайла: break;
    case ДругаяПапка::КаталогВместоФайла: std::filesystem::create_directory(ПутьИзUtf8(путь)); break;
    case ДругаяПапка::НеОткрывается: другая.ЗаписатьВещи(СобратьФайл(ТопорЛукШапка()).Байты); break;
    case ДругаяПапка::ДваНаписания:
        другая.ЗаписатьВещи(СобратьФайл(ТопорЛукШапка()).Байты);
        ЗаписатьФайл(другая.Путь() / "ITEMS.000", СобратьФайл(ТопорЛукШапка()).Байты);
        break;
#ifndef _WIN32
    case ДругаяПапка::Канал: ASSERT_EQ(mkfifo(путь.c_str(), 0600), 0); break;
    case ДругаяПапка::ПетляСсылок: std::filesystem::create_symlink(путь, путь); break;
    case ДругаяПапка::ВисячаяСсылка: std::filesystem::create_symlink(другая.Путь() / "nowhere", путь); break;
#else
    default: break;
#endif
    }
    // Root ignores file modes, so a file that cannot be opened read-write is simulated at the opener.
    Игра игра(ТопорЛукШапка(), [&](const std::string& п, ОшибкаВВ& ошибка) -> std::unique_ptr<ИсточникБайтов> {
        if (п == путь && с.Папка == ДругаяПапка::НеОткрывается) {
            ошибка = {EACCES, std::strerror(EACCES)};
            return nullptr;
        }
        return ФайлВещей::Открыть(п, ошибка);
    });
    игра.Показать(1);
    ASSERT_TRUE(игра.Редактор.НайтиДалее("zzz").Известить);  // the cursor moves past the shown item
    const auto до = Снять(игра.Редактор);
    int показов = 0;

    const Ответ ответ = игра.Редактор.ВыбратьПапку(другая.Строка(), [&] { ++показов; });

    EXPECT_EQ(ответ.Итог, с.Итог);
    ASSERT_TRUE(ответ.Известить);
    EXPECT_EQ(ответ.Известить->Значок, с.Значок);
    EXPECT_FALSE(ответ.ОчиститьПоля);
    EXPECT_FALSE(ответ.Вывести);
    EXPECT_EQ(Снять(игра.Редактор), до);
    EXPECT_EQ(показов, с.ОкноОжидания ? 1 : 0);
    const std::string& т = ответ.Известить->Текст("\n");
    if (с.Итог == Исход::НетФайла) {
        EXPECT_EQ(т, "В каталоге\n" + другая.Строка() + "\n" + с.Причина);
    } else {
        EXPECT_EQ(т.rfind("Не удалось открыть файл\n" + путь + "\nдля чтения и записи: ", 0), 0u) << т;
        EXPECT_GT(т.size(), т.rfind(": ") + 2) << "the reason is missing: " << т;
        // The reason reads in the window's language, with the system's own words kept beside it.
        EXPECT_NE(т.find(с.Причина), std::string::npos) << т;
    }
    // The old game still works: searched, and written to the item still on display.
    const auto байты = игра.Байты();
    auto тексты = ТекстыПолей{};
    for (auto& текст : тексты.Значения) текст = "0";
    тексты.Значения[Ряд::Жизнь] = "42";  // a box the display left enabled at 0
    EXPECT_EQ(игра.Редактор.Записать(тексты).Известить->Текст("\n"), "Параметры записаны");
    EXPECT_EQ(ПолеВФайле(игра.Байты(), игра.Файл.Позиции[1], Ряд::Жизнь), 42u);
    EXPECT_EQ(ПолеВФайле(байты, игра.Файл.Позиции[1], Ряд::Жизнь), 0u);
    EXPECT_EQ(игра.Редактор.ИскатьСНачала("cap").Вывести->Название, "Cap");
}

const СлучайНеудачи СлучаиНеудачи[] = {
    {"NoFile", ДругаяПапка::БезФайла, Исход::НетФайла, Значок::Предупреждение, false,
     "нет необходимых файлов игры"},
    {"Directory", ДругаяПапка::КаталогВместоФайла, Исход::НетФайла, Значок::Предупреждение, false,
     "нет необходимых файлов игры"},
    {"NoPermission", ДругаяПапка::НеОткрывается, Исход::ОшибкаФайла, Значок::Ошибка, true,
     std::string("нет прав доступа (") + std::strerror(EACCES) + ")"},
#ifndef _WIN32  // no named pipe, link a user makes or second spelling of a name lives in a Windows folder
    {"Fifo", ДругаяПапка::Канал, Исход::ОшибкаФайла, Значок::Ошибка, true, "именованный канал (FIFO)"},
    // The real reason, not "no game files".
    {"LinkLoop", ДругаяПапка::ПетляСсылок, Исход::ОшибкаФайла, Значок::Ошибка, false,
     "слишком много символических ссылок"},
    {"DanglingLink", ДругаяПапка::ВисячаяСсылка, Исход::НетФайла, Значок::Предупреждение, false,
     "нет необходимых файлов игры"},
    {"TwoSpellings", ДругаяПапка::ДваНаписания, Исход::НетФайла, Значок::Предупреждение, false,
     "несколько файлов вещей, имена которых различаются только регистром букв: ITEMS.000, items.000\n"
     "Неясно, какой из них принадлежит игре. Оставьте в папке один из них."},
#endif
};
INSTANTIATE_TEST_SUITE_P(Случаи, НеудачноеОткрытие, ::testing::ValuesIn(СлучаиНеудачи), test::ИмяИзСлучая{});

struct СлучайПовреждения {
    const char* Имя;
    std::vector<std::uint8_t> Байты;
};
void PrintTo(const СлучайПовреждения& с, std::ostream* os) { *os << с.Имя; }

class ПоврежденныйФайл : public ::testing::TestWithParam<СлучайПовреждения> {};

TEST_P(ПоврежденныйФайл, ЗакрываетсяИСтарыйИндексОстается) {
    Игра игра(ТопорЛукШапка());
    игра.Показать(2);
    ВременнаяПапка другая;
    const std::string путь = другая.ЗаписатьВещи(GetParam().Байты);

    const Ответ ответ = игра.Редактор.ВыбратьПапку(другая.Строка());

    EXPECT_EQ(ответ.Итог, Исход::Поврежден);
    EXPECT_EQ(ответ.Известить, (Сообщение{{"Вероятно, файл <items.000> поврежден!"}, Значок::Ошибка}));
    EXPECT_TRUE(ответ.ОчиститьПоля);
    EXPECT_FALSE(игра.Редактор.ФайлОткрыт());
    EXPECT_EQ(игра.Редактор.ПутьФайла(), путь);
    EXPECT_EQ(игра.Редактор.ЧислоЗаписей(), 3);
    EXPECT_EQ(игра.Редактор.ТекЗапись(), 2);
    EXPECT_FALSE(игра.Редактор.Найдено());
    EXPECT_FALSE(игра.Редактор.ПоказаннаяВещь());
    EXPECT_EQ(игра.Редактор.Записать(ТекстыПолей{}).Известить->Текст("\n"),
              "Сохранять нечего - Вы не выбрали папку с игрой");
    EXPECT_EQ(игра.Редактор.ИскатьСНачала("axe").Известить->Текст("\n"),
              "Сначала выберите папку с сохраненной игрой!");
    EXPECT_EQ(ПрочестьВесьФайл(путь), GetParam().Байты);
}

INSTANTIATE_TEST_SUITE_P(Случаи, ПоврежденныйФайл,
                         ::testing::Values(СлучайПовреждения{"Empty", {}}, СлучайПовреждения{"OneByte", {'_'}},
                                           СлучайПовреждения{
                                               "NoFirstMarker",
                                               {'_', '_', 'G', '5', '2', '2', '_', '_', 'g', '5', '2', '1'}}),
                         test::ИмяИзСлучая{});

// A read error during the scan: reported with the reason, and the file is not left half-indexed.
TEST(ОткрытиеИгры, ОшибкаЧтенияПриИндексации) {
    struct НеЧитается final : ИсточникБайтов {
        ОшибкаВВ Прочесть(std::int64_t, std::span<std::uint8_t>, std::size_t& прочитано) override {
            прочитано = 0;
            return {5, "Input/output error"};
        }
        ОшибкаВВ Записать(std::int64_t, std::span<const std::uint8_t>) override {
            return {5, "Input/output error"};
        }
        ОшибкаВВ Сбросить() override { return {}; }
        ОшибкаВВ Размер(std::int64_t& р) override {
            р = 4096;
            return {};
        }
    };
    Игра игра(ТопорЛукШапка(), [](const std::string&, ОшибкаВВ&) { return std::make_unique<НеЧитается>(); });
    const Ответ ответ = игра.Открыть();
    EXPECT_EQ(ответ.Итог, Исход::ОшибкаФайла);
    ASSERT_TRUE(ответ.Известить);
    EXPECT_EQ(ответ.Известить->Значок, Значок::Ошибка);
    EXPECT_NE(ответ.Известить->Текст("\n").find("Input/output error"), std::string::npos)
        << ответ.Известить->Текст("\n");
    EXPECT_NE(ответ.Известить->Текст("\n").find(игра.Путь), std::string::npos);
    EXPECT_TRUE(ответ.ОчиститьПоля);
    EXPECT_FALSE(игра.Редактор.ФайлОткрыт());
    EXPECT_EQ(игра.Редактор.ЧислоЗаписей(), 0);
}

// The cursor belongs to the search, not to the game: another game keeps it, and an item that was on
// display in the old game is no longer one a write may touch.
TEST(ОткрытиеИгры, КурсорПереживаетОткрытие) {
    Игра первая(ТопорЛукШапка());
    ASSERT_TRUE(первая.Открыть().Итог == Исход::Готово);
    ASSERT_TRUE(первая.Редактор.ИскатьСНачала("cap").Вывести);
    ASSERT_EQ(первая.Редактор.ТекЗапись(), 2);

    СобранныйФайл вторая = СобратьФайл({ВещьДляФайла{.Название = "Cap 1"}, ВещьДляФайла{.Название = "Cap 2"},
                                        ВещьДляФайла{.Название = "Cap 3"}, ВещьДляФайла{.Название = "Cap 4"}});
    ВременнаяПапка папка;
    папка.ЗаписатьВещи(вторая.Байты);
    const Ответ ответ = первая.Редактор.ВыбратьПапку(папка.Строка());
    EXPECT_EQ(ответ.Итог, Исход::Готово);
    EXPECT_EQ(первая.Редактор.ЧислоЗаписей(), 4);
    EXPECT_EQ(первая.Редактор.ТекЗапись(), 2);
    EXPECT_FALSE(первая.Редактор.Найдено());
    EXPECT_FALSE(первая.Редактор.ПоказаннаяВещь());
    EXPECT_EQ(первая.Редактор.Записать(ТекстыПолей{}).Известить->Текст("\n"),
              "Сохранять нечего - вещь не найдена");

    const Ответ далее = первая.Редактор.НайтиДалее("cap");
    ASSERT_TRUE(далее.Вывести);
    EXPECT_EQ(далее.Вывести->Название, "Cap 4");

    // A smaller game: the cursor now lies past its last item.
    первая.Редактор.ВыбратьПапку(первая.Папка.Строка());
    ASSERT_EQ(первая.Редактор.ЧислоЗаписей(), 3);
    EXPECT_EQ(первая.Редактор.ТекЗапись(), 3);
    EXPECT_EQ(первая.Редактор.НайтиДалее("cap").Известить->Текст("\n"), "Это последняя запись");
}

}  // namespace
}  // namespace itemed::test
