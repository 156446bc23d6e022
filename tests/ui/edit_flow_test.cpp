// A whole edit through the window: open, search, change, write, and the bytes on disk; a refused
// write names the box and puts the focus in it; a write the disk refuses says how it left the item.

#include "common/case_names.h"
#include "common/code_page.h"
#include "common/failing_source.h"
#include "file/utf8_path.h"
#include "input_limit.h"
#include "ui_test_support.h"

#include <cerrno>
#include <cstring>

namespace itemed::test {
namespace {

std::vector<ВещьДляФайла> Вещи() {
    ВещьДляФайла кинжал{.Название = "Dagger"};
    кинжал.СУроном(2, 6).С(Ряд::НачПрочность, 20).С(Ряд::ТекПрочность, 15);
    ВещьДляФайла куртка{.Название = Cp("Кожаная куртка")};
    куртка.С(Ряд::Доспех, 12).С(Ряд::НачПрочность, 25).С(Ряд::ТекПрочность, 25);
    ВещьДляФайла кольцо{.Название = Cp("Кольцо ловкости")};
    кольцо.С(Ряд::Ловкость, 15).С(Ряд::Оборона, 3000000000u);  // a stored field the editor cannot form
    кольцо.С(Ряд::Доспех, 2147483001u);                        // ten digits in a four-character box
    return {кинжал, куртка, кольцо};
}

std::uint32_t Значение(const std::vector<std::uint8_t>& байты, std::int32_t данные, int строка) {
    const std::size_t с =
        static_cast<std::size_t>(данные - 1 + Параметры[static_cast<std::size_t>(строка)].Смещение);
    return байты[с] | байты[с + 1] << 8 | байты[с + 2] << 16 | std::uint32_t{байты[с + 3]} << 24;
}

class Правка : public ОкноТест {
protected:
    void SetUp() override {
        // The save's folder has a Cyrillic name, as a player's often has.
        игра = папка.Путь() / ПутьИзUtf8("Сохранение игры");
        std::filesystem::create_directory(игра);
        файл = СобратьФайл(Вещи());
        ЗаписатьФайл(игра / "items.000", файл.Байты);
        путь = СтрокаПути(игра / "items.000");
        Открыть(Модель());
        ВыбратьИгру();
        ASSERT_TRUE(протокол.Сообщения.empty());
    }
    // The window's own model unless a test gives another.
    virtual std::unique_ptr<Редактор> Модель() { return nullptr; }
    void ВыбратьИгру() {
        ASSERT_TRUE(окно->ПерейтиВПапку(QtПуть(игра)));
        Нажать("cbКаталог");
    }
    void Найти(const QString& образец) {
        Поле("tbНайти")->clear();
        Набрать(Поле("tbНайти"), образец);
        Нажать("cbСНачала");
    }
    void Ввести(const char* поле, const QString& текст) {
        Поле(поле)->clear();
        Набрать(Поле(поле), текст);
    }

    ВременнаяПапка папка;
    std::filesystem::path игра;
    СобранныйФайл файл;
    std::string путь;
};

TEST_F(Правка, ПоискПравкаЗаписьНаДиске) {
    Найти("КУРТ");
    EXPECT_EQ(Поле("tbНазвание")->text(), "Кожаная куртка");
    EXPECT_EQ(Поле("tbДоспех")->text(), "12");
    EXPECT_FALSE(Поле("tbМинУрон")->isEnabled());  // no damage: the pair is closed
    EXPECT_EQ(МаксДлина(Поле("tbНазвание")), 14);

    Ввести("tbДоспех", "30");
    Ввести("tbТекПрочность", "");  // an emptied box keeps its value
    Ввести("tbНазвание", "Кожаный жилет");
    Нажать("cbЗапись");
    ASSERT_EQ(протокол.Сообщения.size(), 1u);
    EXPECT_EQ(протокол.Сообщения[0].Текст, "Параметры записаны");
    EXPECT_EQ(протокол.Сообщения[0].Значок, Значок::Информация);
    EXPECT_EQ(Поле("tbТекПрочность")->text(), "25");

    auto ждём = файл.Байты;
    const ПозицияВещи поз = файл.Позиции[1];
    const std::string имя = Cp("Кожаный жилет ");  // the field keeps its size, padded with a space
    std::copy(имя.begin(), имя.end(), ждём.begin() + поз.Начало - 1 + СмещениеНазвания);
    ждём[static_cast<std::size_t>(поз.Данные - 1 + Параметры[Ряд::Доспех].Смещение)] = 30;
    const auto наДиске = ПрочестьВесьФайл(путь);
    EXPECT_EQ(Значение(наДиске, поз.Данные, 0), 30u);
    EXPECT_EQ(наДиске, ждём);
}

TEST_F(Правка, ОтказНазываетПолеИСтавитВНегоФокус) {
    Найти("dag");
    EXPECT_EQ(Поле("tbМинУрон")->text(), "2");
    EXPECT_EQ(Поле("tbМаксУрон")->text(), "6");
    Ввести("tbМинУрон", "9");
    Нажать("cbЗапись");
    ASSERT_EQ(протокол.Сообщения.size(), 1u);
    EXPECT_EQ(протокол.Сообщения[0].Текст, "Минимальный урон не может быть больше максимального!");
    EXPECT_EQ(протокол.Сообщения[0].Значок, Значок::Предупреждение);
    EXPECT_EQ(окно->focusWidget(), Поле("tbМинУрон"));

    Ввести("tbМинУрон", "2");
    Ввести("tbЖизнь", "abc");
    Нажать("cbЗапись");
    ASSERT_EQ(протокол.Сообщения.size(), 2u);
    EXPECT_TRUE(протокол.Сообщения[1].Текст.contains("К жизни"));
    EXPECT_EQ(окно->focusWidget(), Поле("tbЖизнь"));
    EXPECT_EQ(ПрочестьВесьФайл(путь), файл.Байты);  // nothing written
}

TEST_F(Правка, ХранимоеНередактируемоеТолькоДляЧтенияДоОчистки) {
    Найти("ловк");
    EXPECT_EQ(Поле("tbОборона")->text(), "3000000000");  // shown whole in a four-character box
    EXPECT_TRUE(Поле("tbОборона")->isReadOnly());
    EXPECT_FALSE(Поле("tbАтака")->isReadOnly());
    Найти("dag");
    EXPECT_FALSE(Поле("tbОборона")->isReadOnly());
    Найти("ловк");
    ВыбратьИгру();  // opening again empties every box
    EXPECT_TRUE(Поле("tbОборона")->text().isEmpty());
    EXPECT_FALSE(Поле("tbОборона")->isReadOnly());
}

TEST_F(Правка, ДлинныеЗначенияВидныСНачала) {
    Найти("ловк");
    // The program's text shows whole and from its first character, however narrow the box.
    for (const char* имя : {"tbДоспех", "tbОборона", "tbНазвание"}) {
        QLineEdit* поле = Поле(имя);
        EXPECT_EQ(поле->cursorPosition(), 0) << имя;
        EXPECT_FALSE(поле->hasSelectedText()) << имя;
    }
    EXPECT_EQ(Поле("tbДоспех")->text(), "2147483001");
    // A failed write refills an emptied box from its start too.
    Ввести("tbДоспех", "");
    Ввести("tbЖизнь", "abc");
    Нажать("cbЗапись");
    EXPECT_EQ(Поле("tbДоспех")->text(), "2147483001");
    EXPECT_EQ(Поле("tbДоспех")->cursorPosition(), 0);
}

TEST_F(Правка, ВыходЗакрываетФайлИОкно) {
    Найти("dag");
    Нажать("cbВыход");
    EXPECT_FALSE(окно->Модель().ФайлОткрыт());
    EXPECT_FALSE(окно->isVisible());
}

// ---- A write the disk refuses ----------------------------------------------------------------------

struct СлучайСбояОкна {
    const char* Имя;
    bool ВозвратНеУдался;  // putting the old bytes back fails as well
};
void PrintTo(const СлучайСбояОкна& с, std::ostream* os) { *os << с.Имя; }

class СбойЗаписиВОкне : public Правка, public ::testing::WithParamInterface<СлучайСбояОкна> {
protected:
    std::unique_ptr<Редактор> Модель() override {
        return std::make_unique<Редактор>(СистемныйФормат(), ОткрытиеСоСбоями(план));
    }
    std::shared_ptr<ПланСбоев> план = std::make_shared<ПланСбоев>();
};

// The name reaches the disk, the armour finds it full. The message box says that the item may be
// half written when the old name could not be put back, and only then; once the disk recovers the
// same press writes the whole item.
TEST_P(СбойЗаписиВОкне, СообщениеГоворитКакОставленаВещь) {
    const auto& с = GetParam();
    Найти("КУРТ");
    Ввести("tbНазвание", "Кожаный жилет");
    Ввести("tbДоспех", "30");
    план->Взвести({ОперацияВВ::Запись, 2, с.ВозвратНеУдался, ВидСбоя::Ошибка, ENOSPC});
    Нажать("cbЗапись");
    ASSERT_EQ(протокол.Сообщения.size(), 1u);
    const QString т = протокол.Сообщения[0].Текст;
    EXPECT_EQ(протокол.Сообщения[0].Значок, Значок::Ошибка) << т.toStdString();
    EXPECT_TRUE(т.startsWith("Не удалось записать файл\n")) << т.toStdString();
    EXPECT_TRUE(т.contains("items.000")) << т.toStdString();
    EXPECT_TRUE(т.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << т.toStdString();
    EXPECT_TRUE(т.contains("Параметры не записаны.")) << т.toStdString();
    EXPECT_EQ(т.contains("Вернуть прежние байты вещи тоже не удалось"), с.ВозвратНеУдался) << т.toStdString();
    EXPECT_EQ(т.contains("вещь в файле может быть записана не полностью."), с.ВозвратНеУдался) << т.toStdString();
    EXPECT_EQ(ПрочестьВесьФайл(путь) == файл.Байты, !с.ВозвратНеУдался);
    EXPECT_EQ(Поле("tbНазвание")->text(), "Кожаный жилет") << "what was typed stays for the next press";
    EXPECT_EQ(Поле("tbДоспех")->text(), "30");

    план->Снять();
    Нажать("cbЗапись");
    ASSERT_EQ(протокол.Сообщения.size(), 2u);
    EXPECT_EQ(протокол.Сообщения[1].Текст, "Параметры записаны");
    auto ждём = файл.Байты;
    const ПозицияВещи поз = файл.Позиции[1];
    const std::string имя = Cp("Кожаный жилет ");
    std::copy(имя.begin(), имя.end(), ждём.begin() + поз.Начало - 1 + СмещениеНазвания);
    ждём[static_cast<std::size_t>(поз.Данные - 1 + Параметры[Ряд::Доспех].Смещение)] = 30;
    EXPECT_EQ(ПрочестьВесьФайл(путь), ждём);
}

INSTANTIATE_TEST_SUITE_P(Случаи, СбойЗаписиВОкне,
                         ::testing::Values(СлучайСбояОкна{"PutBack", false}, СлучайСбояОкна{"PutBackFails", true}),
                         ИмяИзСлучая{});

}  // namespace
}  // namespace itemed::test
