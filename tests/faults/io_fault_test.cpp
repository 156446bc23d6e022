// Every read, write, flush and size query of an action fails in turn, once or from then on, as SQLite
// tests its pager: the user gets a message with the reason, the model shows nothing it did not read,
// and no write is reported that did not happen; a failed write leaves the file as it was.

#include "common/case_names.h"
#include "fault_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace itemed::test {
namespace {

enum class Действие { Открыть, Искать, Показать, Записать };

struct СлучайСбоя {
    const char* Имя;
    Действие Что;
    Сбой Как;
};

void PrintTo(const СлучайСбоя& с, std::ostream* os) { *os << с.Имя; }

// A prologue larger than the read window, so that the scan reads more than once.
constexpr std::size_t Пролог = (std::size_t{1} << 20) + 65536;
constexpr const char* Образец = "кольч";

std::vector<СлучайСбоя> Случаи() {
    struct Вид {
        const char* Имя;
        Сбой Как;
    };
    const Вид чтения[] = {
        {"read_eio_once", {ОперацияВВ::Чтение, 1, false, ВидСбоя::Ошибка, EIO}},
        {"read_eio_always", {ОперацияВВ::Чтение, 1, true, ВидСбоя::Ошибка, EIO}},
        {"read_short_once", {ОперацияВВ::Чтение, 1, false, ВидСбоя::Короткая, EIO}},
        {"read_short_always", {ОперацияВВ::Чтение, 1, true, ВидСбоя::Короткая, EIO}},
        {"size_eio_once", {ОперацияВВ::Размер, 1, false, ВидСбоя::Ошибка, EIO}},
    };
    const Вид записи[] = {
        {"write_eio_once", {ОперацияВВ::Запись, 1, false, ВидСбоя::Ошибка, EIO}},
        {"write_eio_always", {ОперацияВВ::Запись, 1, true, ВидСбоя::Ошибка, EIO}},
        {"write_enospc_once", {ОперацияВВ::Запись, 1, false, ВидСбоя::Ошибка, ENOSPC}},
        {"write_enospc_always", {ОперацияВВ::Запись, 1, true, ВидСбоя::Ошибка, ENOSPC}},
        {"write_short_once", {ОперацияВВ::Запись, 1, false, ВидСбоя::Короткая, ENOSPC}},
        {"write_short_always", {ОперацияВВ::Запись, 1, true, ВидСбоя::Короткая, ENOSPC}},
        {"flush_eio_once", {ОперацияВВ::Сброс, 1, false, ВидСбоя::Ошибка, EIO}},
        {"flush_eio_always", {ОперацияВВ::Сброс, 1, true, ВидСбоя::Ошибка, EIO}},
    };
    const std::pair<const char*, Действие> действия[] = {{"open", Действие::Открыть},
                                                         {"search", Действие::Искать},
                                                         {"display", Действие::Показать},
                                                         {"write", Действие::Записать}};
    static std::vector<std::string> имена;  // the case names outlive the table
    имена.reserve(64);
    std::vector<СлучайСбоя> итог;
    for (const auto& [имяД, д] : действия) {
        auto добавить = [&](const Вид& в) {
            имена.push_back(std::string(имяД) + "_" + в.Имя);
            итог.push_back({имена.back().c_str(), д, в.Как});
        };
        for (const auto& в : чтения) добавить(в);
        if (д == Действие::Записать)
            for (const auto& в : записи) добавить(в);
    }
    return итог;
}

class СбоиВвода : public ::testing::TestWithParam<СлучайСбоя> {
protected:
    void SetUp() override {
        исходный_ = СобратьФайл(МечКольчугаЩит(), Пролог).Байты;
        путь_ = папка_.ЗаписатьВещи(исходный_);
        // What the action gives on a sound disk, and the file after the write.
        РедакторСоСбоями чистый;
        ответ_ = Выполнить(чистый);
        ASSERT_FALSE(ответ_.Известить && ответ_.Известить->Значок == Значок::Ошибка)
            << ответ_.Известить->Текст("\n");
        записанный_ = ПрочестьВесьФайл(путь_);
        if (GetParam().Что == Действие::Записать) {
            ASSERT_NE(записанный_, исходный_);
        }
        папка_.ЗаписатьВещи(исходный_);
    }

    // Brings the editor to where the action starts, arms the plan, runs the action.
    Ответ Выполнить(РедакторСоСбоями& р, const Сбой* сбой = nullptr) {
        const auto взвести = [&] {
            if (сбой) р.План->Взвести(*сбой);
        };
        if (GetParam().Что == Действие::Открыть) {
            взвести();
            return р.Ред.ВыбратьПапку(папка_.Строка());
        }
        EXPECT_EQ(р.Ред.ВыбратьПапку(папка_.Строка()).Итог, Исход::Готово);
        switch (GetParam().Что) {
        case Действие::Искать: взвести(); return р.Ред.ИскатьСНачала(Образец);
        case Действие::Показать: взвести(); return р.Ред.Показать(1);
        default: {
            const Ответ показ = р.Ред.Показать(1);
            EXPECT_TRUE(показ.Вывести);
            взвести();
            return р.Ред.Записать(Правка(*показ.Вывести));
        }
        }
    }

    ВременнаяПапка папка_;
    std::string путь_;
    std::vector<std::uint8_t> исходный_, записанный_;
    Ответ ответ_;
};

TEST_P(СбоиВвода, КаждыйСбойДаетПричинуИНеПортитМодельИФайл) {
    const СлучайСбоя& случай = GetParam();
    bool сработал = true;
    for (int n = 1; сработал && n <= 300; ++n) {
        SCOPED_TRACE("operation " + std::to_string(n));
        РедакторСоСбоями р;
        Сбой сбой = случай.Как;
        сбой.Номер = n;
        const Ответ ответ = Выполнить(р, &сбой);
        сработал = р.План->Сработало() > 0;
        р.План->Снять();
        const auto файл = ПрочестьВесьФайл(путь_);
        const std::string текст = ответ.Известить ? ответ.Известить->Текст("\n") : "";

        // A report of a write that did not happen is the one thing that must never be seen.
        if (текст == "Параметры записаны") {
            EXPECT_TRUE(файл == записанный_) << ПерваяРазница(файл, записанный_);
        }

        if (!сработал) {
            // Past the last operation of the action: it runs as on a sound disk.
            EXPECT_EQ(ответ.Итог, ответ_.Итог);
            EXPECT_EQ(ответ.Вывести.has_value(), ответ_.Вывести.has_value());
            EXPECT_TRUE(файл == записанный_) << ПерваяРазница(файл, записанный_);
            break;
        }

        const bool ошибка = ответ.Итог == Исход::ОшибкаФайла;
        if (сбой.Вид == ВидСбоя::Ошибка || сбой.Операция == ОперацияВВ::Запись) {
            ASSERT_TRUE(ошибка) << текст;
        }
        if (ошибка) {
            // What the user sees: the error icon, the file and the reason.
            ASSERT_TRUE(ответ.Известить);
            EXPECT_EQ(ответ.Известить->Значок, Значок::Ошибка);
            EXPECT_NE(текст.find(путь_), std::string::npos) << текст;
            if (сбой.Вид == ВидСбоя::Ошибка || сбой.Операция == ОперацияВВ::Запись) {
                EXPECT_NE(текст.find(std::strerror(сбой.Код)), std::string::npos) << текст;
            }
            EXPECT_FALSE(ответ.Вывести) << "an item shown from a failed read";
        } else {
            // A short read the model could complete gives the sound result, never a different one.
            EXPECT_EQ(ответ.Итог, ответ_.Итог) << текст;
            ASSERT_EQ(ответ.Вывести.has_value(), ответ_.Вывести.has_value());
            if (ответ.Вывести) {
                EXPECT_EQ(ответ.Вывести->Название, ответ_.Вывести->Название);
                for (std::size_t r = 0; r < ответ.Вывести->Поля.size(); ++r)
                    EXPECT_EQ(ответ.Вывести->Поля[r].Текст, ответ_.Вывести->Поля[r].Текст) << r;
            }
        }

        switch (случай.Что) {
        case Действие::Открыть:
            if (ошибка) {
                EXPECT_FALSE(р.Ред.ФайлОткрыт());
                EXPECT_EQ(р.Ред.ИскатьСНачала(Образец).Известить->Текст("\n"),
                          "Сначала выберите папку с сохраненной игрой!");
            } else {
                EXPECT_EQ(р.Ред.ЧислоЗаписей(), 3);
            }
            break;
        case Действие::Искать:
        case Действие::Показать:
            if (ошибка) {
                EXPECT_FALSE(р.Ред.ПоказаннаяВещь());
                EXPECT_EQ(р.Ред.Записать(ТекстыПолей{}).Известить->Текст("\n"),
                          "Сохранять нечего - вещь не найдена");
            }
            EXPECT_TRUE(файл == исходный_) << ПерваяРазница(файл, исходный_);
            break;
        case Действие::Записать:
            if (ошибка) {
                EXPECT_NE(текст.find("Параметры не записаны."), std::string::npos) << текст;
                const bool повтор =
                    сбой.ИДалее && (сбой.Операция == ОперацияВВ::Запись || сбой.Операция == ОперацияВВ::Сброс);
                // Once: the bytes written before the failure were put back. From then on the
                // restore may fail too; the user is told the item may be half written exactly when
                // its bytes are not the original ones (a first write that never landed harms nothing).
                if (!повтор) {
                    EXPECT_TRUE(файл == исходный_) << ПерваяРазница(файл, исходный_);
                }
                if (файл != исходный_) {
                    EXPECT_NE(текст.find("не полностью"), std::string::npos) << текст;
                } else {
                    EXPECT_EQ(текст.find("не полностью"), std::string::npos) << текст;
                }
            }
            break;
        }

        // The model is not stuck: with the disk sound again the same action does its work.
        if (случай.Что == Действие::Записать && ошибка && р.Ред.ФайлОткрыт()) {
            const Ответ показ = р.Ред.Показать(1);
            ASSERT_TRUE(показ.Вывести);
            EXPECT_EQ(р.Ред.Записать(Правка(*показ.Вывести)).Известить->Текст("\n"), "Параметры записаны");
            EXPECT_TRUE(ПрочестьВесьФайл(путь_) == записанный_);
        }
        if (случай.Что == Действие::Искать && ошибка) {
            EXPECT_TRUE(р.Ред.ИскатьСНачала(Образец).Вывести);
        }
        папка_.ЗаписатьВещи(исходный_);
    }
    EXPECT_FALSE(сработал) << "the sweep did not reach the end of the action";
}

INSTANTIATE_TEST_SUITE_P(Сбои, СбоиВвода, ::testing::ValuesIn(Случаи()), test::ИмяИзСлучая{});

}  // namespace
}  // namespace itemed::test
