// Item files at the edges of what a folder can hold: beyond 2 GiB here; in a folder the user may not
// search, behind a symbolic link and on a read-only file system in edge_files_posix_test.cpp. A directory, a FIFO
// or a broken link by the file's name are among the failed openings in tests/edit/open_test.cpp, a single byte
// among the damaged files there.

#include "common/system_support.h"
#include "fault_support.h"
#include "file/utf8_path.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace itemed::test {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t ДваГиБ = std::int64_t{1} << 31;

void ЗаписатьВ(std::fstream& f, std::int64_t смещение, const std::vector<std::uint8_t>& байты) {
    f.seekp(смещение);
    f.write(reinterpret_cast<const char*>(байты.data()), static_cast<std::streamsize>(байты.size()));
    ASSERT_TRUE(f.good());
}

std::vector<std::uint8_t> ПрочестьИз(const std::string& путь, std::int64_t смещение, std::size_t длина) {
    std::vector<std::uint8_t> итог(длина);
    std::ifstream f(ПутьИзUtf8(путь), std::ios::binary);
    f.seekg(смещение);
    f.read(reinterpret_cast<char*>(итог.data()), static_cast<std::streamsize>(длина));
    EXPECT_EQ(f.gcount(), static_cast<std::streamsize>(длина));
    return итог;
}

// A sparse file a little over 2 GiB (it costs no disk): three items at the start, one that ends just
// below the last byte a 32-bit position names, one beyond it. The last cannot be indexed; the others
// are found, shown and written where they lie.
TEST(КрайниеФайлы, РедкийФайлБольше2ГиБПишетсяТолькоНижеПредела) {
    ВременнаяПапка папка;
    const std::string путь = папка.ЗаписатьВещи({});
    const auto начало = СобратьФайл(МечКольчугаЩит(), 16);
    ВещьДляФайла у_края;
    у_края.Название = Cp("Посох");
    у_края.Номер = 524;
    у_края.С(Ряд::Магия, 25).С(Ряд::Доспех, 3);
    const auto край = СобратьФайл({у_края}, 0);
    ВещьДляФайла за_краем;
    за_краем.Название = Cp("Дальний");
    за_краем.Номер = 525;
    const auto даль = СобратьФайл({за_краем}, 0);

    // Item 524's last value byte at position 2147483647 less a few bytes of slack.
    const std::int64_t смещениеКрая = ДваГиБ - 1 - static_cast<std::int64_t>(край.Байты.size()) - 3;
    const std::int64_t смещениеДали = ДваГиБ + 4096;
    const std::int64_t размер = ДваГиБ + (std::int64_t{1} << 20);
    fs::resize_file(ПутьИзUtf8(путь), static_cast<std::uintmax_t>(размер));
    {
        std::fstream f(ПутьИзUtf8(путь), std::ios::binary | std::ios::in | std::ios::out);
        ЗаписатьВ(f, 0, начало.Байты);
        ЗаписатьВ(f, смещениеКрая, край.Байты);
        ЗаписатьВ(f, смещениеДали, даль.Байты);
    }

    Редактор ред;
    ASSERT_EQ(ред.ВыбратьПапку(папка.Строка()).Итог, Исход::Готово);
    ASSERT_EQ(ред.ЧислоЗаписей(), 4);
    EXPECT_EQ(ред.Записи()[3].Начало, смещениеКрая + край.Позиции[0].Начало);
    EXPECT_EQ(ред.Записи()[3].Данные, смещениеКрая + край.Позиции[0].Данные);

    const Ответ найдено = ред.ИскатьСНачала("посох");
    ASSERT_TRUE(найдено.Вывести);
    EXPECT_EQ(ред.ТекЗапись(), 3);
    EXPECT_EQ(найдено.Вывести->Поля[Ряд::Магия].Текст, "25");
    EXPECT_EQ(ред.ИскатьСНачала("дальний").Известить->Текст("\n"), "Ничего не найдено");

    ASSERT_TRUE(ред.Показать(3).Вывести);
    ТекстыПолей т = ТекстыВида(*ред.Показать(3).Вывести);
    т.Значения[Ряд::Магия] = "26";
    ASSERT_EQ(ред.Записать(т).Известить->Текст("\n"), "Параметры записаны");

    auto ждём = край.Байты;
    ЗаписатьЗначение(
        std::span<std::uint8_t, РазмерБлокаДанных>(ждём.data() + край.Позиции[0].Данные - 1, РазмерБлокаДанных),
        Параметры[Ряд::Магия].Смещение, 26);
    EXPECT_EQ(ПрочестьИз(путь, смещениеКрая, ждём.size()), ждём);
    EXPECT_EQ(ПрочестьИз(путь, смещениеДали, даль.Байты.size()), даль.Байты);
    EXPECT_EQ(ПрочестьИз(путь, 0, начало.Байты.size()), начало.Байты);
    EXPECT_EQ(fs::file_size(ПутьИзUtf8(путь)), static_cast<std::uintmax_t>(размер));
}

}  // namespace
}  // namespace itemed::test
