/*
 * Tests for the item file opened on a path: refusals with their codes and reasons, Cyrillic and
 * very long paths, positional reads and writes that never change the file's length, fingerprints
 * of the open file against what the path names now, and files past 2 GiB. Most tests make a fresh
 * temporary folder, open the file through ФайлВещей::Открыть, check the returned error, then
 * release the file and read back the bytes left on disk. Table cases run through parameterized
 * suites, and the helpers Б and Прочесть turn strings into byte spans and back.
 */
#include "common/case_names.h"
#include "file/item_file.h"
#include "file/search.h"
#include "file/utf8_path.h"
#include "common/item_fixture.h"
#include "common/string_search.h"
#include "test_sources.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#ifdef _WIN32
#include "common/system_support.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace itemed;
using namespace itemed::test;

namespace {

// Views the string's own bytes without copying, so the span is valid only while the string lives;
// callers pass literals.
std::span<const std::uint8_t> Б(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Reads at most сколько bytes and trims the result to what was read, so a read that runs past the
// end comes back short: asking 10 at offset 7 of a 10-byte file gives 3. A failed read is reported
// as a test failure, not returned.
std::string Прочесть(ФайлВещей& файл, std::int64_t смещение, std::size_t сколько) {
    std::string итог(сколько, '\0');
    std::size_t прочитано = 0;
    // The span writes straight into the string's storage, which the constructor above already
    // sized.
    const std::span куда(reinterpret_cast<std::uint8_t*>(итог.data()), сколько);
    const auto ошибка = файл.Прочесть(смещение, куда, прочитано);
    EXPECT_FALSE(ошибка) << ошибка.Причина;
    итог.resize(прочитано);
    return итог;
}

// A path that must not open as an item file, made inside a fresh folder.
struct СлучайОтказа {
    const char* Имя;
    // Builds the path inside the given folder and may create something there first, such as a
    // folder or a FIFO.
    std::function<std::string(const ВременнаяПапка&)> Подготовить;
    int Код;
    const char* ВПричине;  // a word the reason must contain
};

void PrintTo(const СлучайОтказа& с, std::ostream* os) { *os << с.Имя; }

#ifdef _WIN32
// The expected word differs by platform because the reason quotes the system's own message, and
// only this fragment is checked.
constexpr const char* НетТакого = "not found";  // the system's words for a missing file or folder
#else
constexpr const char* НетТакого = "No such";
#endif

const СлучайОтказа СлучаиОтказа[] = {
    {"MissingFile", [](const ВременнаяПапка& п) { return п.Строка() + "/items.000"; }, ENOENT, НетТакого},
    {"MissingFolder", [](const ВременнаяПапка& п) { return п.Строка() + "/no/items.000"; }, ENOENT, НетТакого},
    {"Directory",
     [](const ВременнаяПапка& п) {
         // A folder stands at the file's name, so opening must fail with EISDIR.
         std::filesystem::create_directory(п.Путь() / "items.000");
         return п.Строка() + "/items.000";
     },
     EISDIR, "directory"},
#ifndef _WIN32
    {"Fifo",
     [](const ВременнаяПапка& п) {
         const std::string путь = п.Строка() + "/items.000";
         // A FIFO at the file's name must be refused with EINVAL.
         EXPECT_EQ(::mkfifo(путь.c_str(), 0600), 0);
         return путь;
     },
     EINVAL, "FIFO"},
    {"Device", [](const ВременнаяПапка&) { return std::string("/dev/null"); }, EINVAL, "device"},
#endif
};

class ОткрытьОтказ : public ::testing::TestWithParam<СлучайОтказа> {};

TEST_P(ОткрытьОтказ, ОтказСПричиной) {
    const auto& с = GetParam();
    ВременнаяПапка папка;
    const std::string путь = с.Подготовить(папка);
    // symlink_status does not follow links, so anything at the path counts; было lets the check
    // below show that Открыть created nothing.
    const bool было = std::filesystem::exists(std::filesystem::symlink_status(ПутьИзUtf8(путь)));
    ОшибкаВВ ошибка;
    const auto файл = ФайлВещей::Открыть(путь, ошибка);
    EXPECT_EQ(файл, nullptr);
    EXPECT_EQ(ошибка.Код, с.Код);
    EXPECT_NE(ошибка.Причина.find(с.ВПричине), std::string::npos) << ошибка.Причина;
    // Never created: a missing file stays missing.
    EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(ПутьИзUtf8(путь))), было);
}

INSTANTIATE_TEST_SUITE_P(Таблица, ОткрытьОтказ, ::testing::ValuesIn(СлучаиОтказа), test::ИмяИзСлучая{});

#ifdef _WIN32
// The game holds its save open and shares it with no one: the reason says so, with the system's words.
TEST(ФайлВещей, ЗанятыйДругойПрограммойОтказ) {
    ВременнаяПапка папка;
    const std::string путь = папка.ЗаписатьВещи(Байты("__G521"));
    // The precondition is asserted so a failure to hold the file is not mistaken for a failure of
    // Открыть.
    const ЗанятыйФайл занят(путь);
    ASSERT_TRUE(занят.Занят());
    ОшибкаВВ ошибка;
    EXPECT_EQ(ФайлВещей::Открыть(путь, ошибка), nullptr);
    EXPECT_EQ(ошибка.Код, КодФайлЗанят);
    EXPECT_FALSE(ошибка.Причина.empty());
}

TEST(ФайлВещей, АтрибутТолькоДляЧтенияОтказ) {
    ВременнаяПапка папка;
    const std::string путь = папка.ЗаписатьВещи(Байты("__G521"));
    // On Windows removing owner_write sets the read-only attribute; if the system still lets the
    // user write, the test skips.
    std::filesystem::permissions(ПутьИзUtf8(путь), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    if (МожноПисать(путь)) GTEST_SKIP() << "this system lets the user write a read-only file (wine as root)";
    ОшибкаВВ ошибка;
    EXPECT_EQ(ФайлВещей::Открыть(путь, ошибка), nullptr);
    EXPECT_EQ(ошибка.Код, EACCES);
    EXPECT_FALSE(ошибка.Причина.empty());
}
#endif

// Folder names in Cyrillic and paths past Windows' old 260-character limit open, read and write.
struct СлучайПути {
    const char* Имя;
    std::string Папки;  // relative to a fresh folder, UTF-8
};
void PrintTo(const СлучайПути& с, std::ostream* os) { *os << с.Имя; }

class ПутьКФайлу : public ::testing::TestWithParam<СлучайПути> {};

TEST_P(ПутьКФайлу, ОткрываетсяЧитаетсяИПишется) {
    ВременнаяПапка корень;
    const std::string папка = корень.Строка() + "/" + GetParam().Папки;
    std::filesystem::create_directories(ПутьИзUtf8(папка));
    const std::string путь = ПутьФайлаВещей(папка);
    {
        // The file is written through ПутьИзUtf8 as well, so writer and opener use the same
        // converted path.
        std::ofstream f(ПутьИзUtf8(путь), std::ios::binary);
        f << "abcdef";
    }
    ОшибкаВВ ошибка;
    auto файл = ФайлВещей::Открыть(путь, ошибка);
    ASSERT_NE(файл, nullptr) << ошибка.Причина;
    EXPECT_EQ(Прочесть(*файл, 2, 3), "cde");
    EXPECT_FALSE(файл->Записать(5, Б("F")));
    // With nothing changed, the open file's fingerprint must equal the one taken through the path.
    std::optional<Отпечаток> открытого, поПути;
    ASSERT_FALSE(файл->ВзятьОтпечаток(открытого));
    ASSERT_FALSE(файл->ОтпечатокПути(поПути));
    ASSERT_TRUE(открытого.has_value());
    EXPECT_EQ(открытого, поПути);
    файл.reset();
    const auto наДиске = ПрочестьВесьФайл(путь);
    EXPECT_EQ(std::string(наДиске.begin(), наДиске.end()), "abcdeF");
}

std::string ДлинныйПуть() {
    std::string итог;
    // Letters a to l keep the twelve segments distinct.
    for (int i = 0; i < 12; ++i) итог += (i ? "/" : "") + std::string(24, static_cast<char>('a' + i));
    return итог;  // 12 * 25 characters, past 260 before the temporary folder is even counted
}

INSTANTIATE_TEST_SUITE_P(Пути, ПутьКФайлу,
                         ::testing::Values(СлучайПути{"Cyrillic", "Сохранения/Игра Тьмы"},
                                           СлучайПути{"Longer_than_260", ДлинныйПуть()}),
                         test::ИмяИзСлучая{});

TEST(ФайлВещей, ЗаписьИЧтениеПоПозициямНеМеняютДлину) {
    ВременнаяПапка папка;
    const std::string путь = папка.ЗаписатьВещи(Байты("0123456789"));
    ОшибкаВВ ошибка;
    auto файл = ФайлВещей::Открыть(путь, ошибка);
    ASSERT_NE(файл, nullptr) << ошибка.Причина;
    EXPECT_EQ(файл->Путь(), путь);

    // Writing "AB" at 3 gives "012AB56789", then "YZ" at 8 gives "012AB567YZ", ending exactly at
    // byte 10.
    EXPECT_FALSE(файл->Записать(3, Б("AB")));
    EXPECT_FALSE(файл->Записать(8, Б("YZ")));  // up to the last byte
    EXPECT_FALSE(файл->Сбросить());
    EXPECT_EQ(Прочесть(*файл, 0, 10), "012AB567YZ");
    EXPECT_EQ(Прочесть(*файл, 7, 10), "7YZ");  // short at the end
    // Reads at or past the end give no bytes and no error.
    EXPECT_EQ(Прочесть(*файл, 10, 4), "");
    EXPECT_EQ(Прочесть(*файл, 1000, 4), "");

    // Past the end: refused whole, the length and the bytes stay.
    EXPECT_EQ(файл->Записать(9, Б("!!")).Код, КодЗаКонцомФайла);
    // Even a write that would only append at offset 10 counts as past the end.
    EXPECT_EQ(файл->Записать(10, Б("!")).Код, КодЗаКонцомФайла);
    // A negative offset is EINVAL, not the past-the-end code.
    EXPECT_EQ(файл->Записать(-1, Б("!")).Код, EINVAL);
    std::size_t прочитано = 0;
    std::uint8_t байт = 0;
    EXPECT_EQ(файл->Прочесть(-1, std::span(&байт, 1), прочитано).Код, EINVAL);

    std::int64_t размер = 0;
    EXPECT_FALSE(файл->Размер(размер));
    EXPECT_EQ(размер, 10);
    // The file is released before the disk is read, so the check sees what stays after closing.
    файл.reset();
    const auto наДиске = ПрочестьВесьФайл(путь);
    EXPECT_EQ(std::string(наДиске.begin(), наДиске.end()), "012AB567YZ");
}

TEST(ФайлВещей, ОтпечатокЗамечаетЗаменуФайла) {
    ВременнаяПапка папка;
    const std::string путь = папка.ЗаписатьВещи(Байты("__G521"));
    ОшибкаВВ ошибка;
    auto файл = ФайлВещей::Открыть(путь, ошибка);
    ASSERT_NE(файл, nullptr);
    std::optional<Отпечаток> открытого, поПути;
    ASSERT_FALSE(файл->ВзятьОтпечаток(открытого));
    ASSERT_FALSE(файл->ОтпечатокПути(поПути));
    ASSERT_TRUE(открытого.has_value());
    EXPECT_EQ(открытого, поПути);
    // The path's fingerprint carries the file's length, 6 bytes for "__G521".
    EXPECT_EQ(поПути->Размер, 6);
#ifdef _WIN32
    файл.reset();  // Windows renames nothing over a file that is open
#endif

    // The game writes a new file and renames it over the old one.
    ВременнаяПапка другая;
    const std::string новый = другая.ЗаписатьВещи(Байты("__G521"));
    // The copy goes into the same folder before the rename, because a rename across file systems
    // fails.
    std::filesystem::copy_file(новый, папка.Строка() + "/new");
    std::filesystem::rename(папка.Строка() + "/new", путь);
#ifdef _WIN32
    // What the path names now, asked through the new file: the old handle is closed.
    файл = ФайлВещей::Открыть(путь, ошибка);
    ASSERT_NE(файл, nullptr) << ошибка.Причина;
#endif
    ASSERT_FALSE(файл->ОтпечатокПути(поПути));
    ASSERT_TRUE(поПути.has_value());
    // Индекс differs, so the path now names a different file than the one first opened.
    EXPECT_NE(открытого->Индекс, поПути->Индекс);
#ifndef _WIN32
    std::optional<Отпечаток> сноваОткрытого;
    ASSERT_FALSE(файл->ВзятьОтпечаток(сноваОткрытого));
    EXPECT_EQ(сноваОткрытого, открытого) << "the open descriptor still names the old file";
#endif

    std::filesystem::remove(ПутьИзUtf8(путь));
#ifdef _WIN32
    if (std::filesystem::exists(ПутьИзUtf8(путь)))
        GTEST_SKIP() << "this system keeps a deleted file's name while it is open";
#endif
    // Once the name is removed the path query fails with ENOENT and leaves the optional empty,
    // even though the file may still be open.
    EXPECT_EQ(файл->ОтпечатокПути(поПути).Код, ENOENT);
    EXPECT_FALSE(поПути.has_value());
}

// Bytes in memory have no identity: both queries answer "none" without an error.
TEST(ФайлВещей, ПамятьБезОтпечатка) {
    БайтыВПамяти память(Байты("__G521"));
    // The optional starts filled so the test sees each call clear it rather than leave it
    // untouched.
    std::optional<Отпечаток> отпечаток = Отпечаток{};
    EXPECT_FALSE(память.ВзятьОтпечаток(отпечаток));
    EXPECT_FALSE(отпечаток.has_value());
    отпечаток = Отпечаток{};
    EXPECT_FALSE(память.ОтпечатокПути(отпечаток));
    EXPECT_FALSE(отпечаток.has_value());
}

TEST(ФайлВещей, ФайлБольше2ГиБ) {
    // Sparse: the 3 GiB cost no disk.
    ВременнаяПапка папка;
    const std::string путь = папка.ЗаписатьВещи({});
    // 3 << 30 is 3221225472 bytes, past what a signed 32-bit offset can hold.
    const std::int64_t размер = std::int64_t{3} << 30;
    std::filesystem::resize_file(ПутьИзUtf8(путь), static_cast<std::uintmax_t>(размер));
    ОшибкаВВ ошибка;
    auto файл = ФайлВещей::Открыть(путь, ошибка);
    ASSERT_NE(файл, nullptr) << ошибка.Причина;
    std::int64_t р = 0;
    ASSERT_FALSE(файл->Размер(р));
    EXPECT_EQ(р, размер);
    EXPECT_FALSE(файл->Записать(размер - 10, Б("__G9")));
    // 2147483700 lies just past 2147483647, so writes beyond the 32-bit range must also succeed.
    EXPECT_FALSE(файл->Записать(2147483700, Б("__G9")));
    EXPECT_EQ(Прочесть(*файл, размер - 10, 4), "__G9");

    // Beyond position 2147483646 nothing is searched.
    ПоискСтроки просмотр(*файл);
    // The search starts below the limit, but the marker written at 2147483700 lies beyond it; not
    // found, with НаибольшаяПозиция as the position.
    const ИтогПоиска итог = просмотр.НайтиСтроку(2147480000, "__G9");
    EXPECT_FALSE(итог.Ошибка);
    EXPECT_FALSE(итог.Найдено);
    EXPECT_EQ(итог.Позиция, НаибольшаяПозиция);
    // The search must leave the file's size as it was.
    ASSERT_FALSE(файл->Размер(р));
    EXPECT_EQ(р, размер);
}

}  // namespace
