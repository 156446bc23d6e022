// The reasons of failed file operations read in the window's language, with the system's words kept.

#include "common/case_names.h"
#include "file/byte_source.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace itemed::test {
namespace {

struct СлучайКода {
    const char* Имя;
    int Код;
};
void PrintTo(const СлучайКода& с, std::ostream* os) { *os << с.Имя; }

class ПричинаПоКоду : public ::testing::TestWithParam<СлучайКода> {};

// Every code a player can meet on opening, reading or writing the file has Russian words first and
// the system's own words after them in parentheses.
TEST_P(ПричинаПоКоду, ПоРусскиИСловамиСистемыРядом) {
    const int код = GetParam().Код;
    const std::string причина = ПричинаСловами(ОшибкаПоКоду(код));
    const std::string системная = std::strerror(код);
    ASSERT_GE(причина.size(), 2u);
    // The first letter is Cyrillic: UTF-8 lead byte 0xD0 or 0xD1.
    const auto первый = static_cast<unsigned char>(причина[0]);
    EXPECT_TRUE(первый == 0xD0 || первый == 0xD1) << причина;
    const std::string хвост = " (" + системная + ")";
    ASSERT_GT(причина.size(), хвост.size()) << причина;
    EXPECT_EQ(причина.substr(причина.size() - хвост.size()), хвост) << причина;
}

const СлучайКода СлучаиКодов[] = {
    {"ENOENT", ENOENT},
    {"EACCES", EACCES},
    {"EPERM", EPERM},
    {"ELOOP", ELOOP},
    {"ENOTDIR", ENOTDIR},
    {"EISDIR", EISDIR},
    {"ENXIO", ENXIO},
    {"ETXTBSY", ETXTBSY},
    {"EROFS", EROFS},
    {"ENOSPC", ENOSPC},
#ifdef EDQUOT  // Windows' C runtime has neither disk quotas nor stale network handles as errno codes
    {"EDQUOT", EDQUOT},
#endif
    {"EFBIG", EFBIG},
    {"EIO", EIO},
    {"EOVERFLOW", EOVERFLOW},
    {"EBUSY", EBUSY},
    {"EAGAIN", EAGAIN},
    {"EINTR", EINTR},
    {"ENAMETOOLONG", ENAMETOOLONG},
    {"EMFILE", EMFILE},
    {"ENFILE", ENFILE},
    {"ENOMEM", ENOMEM},
#ifdef ESTALE
    {"ESTALE", ESTALE},
#endif
};
INSTANTIATE_TEST_SUITE_P(Коды, ПричинаПоКоду, ::testing::ValuesIn(СлучаиКодов), test::ИмяИзСлучая{});

TEST(ПричинаСловами, ЗаКонцомНеизвестныеКодыИБезПричины) {
    EXPECT_EQ(ПричинаСловами(ОшибкаПоКоду(КодЗаКонцомФайла)), "данные лежат за концом файла");
    // A code without Russian words keeps the system's; a code without any words still says something.
    EXPECT_EQ(ПричинаСловами({EPROTO, "Protocol error"}), "Protocol error");
    EXPECT_EQ(ПричинаСловами({12345, ""}), "ошибка ввода-вывода 12345");
    EXPECT_EQ(ПричинаСловами({}), "причина неизвестна");
}

// A category the system names in its own words only, as Windows names most of its codes.
class КатегорияУстройства final : public std::error_category {
public:
    const char* name() const noexcept override { return "device"; }
    std::string message(int) const override { return "устройство не ответило"; }
};
const КатегорияУстройства категорияУстройства;

struct СлучайКодаБиблиотеки {
    const char* Имя;
    std::error_code Код;
    int Ожидаемый;        // ОшибкаВВ::Код
    const char* Причина;  // how ПричинаСловами begins
};
void PrintTo(const СлучайКодаБиблиотеки& с, std::ostream* os) { *os << с.Имя; }

class ОшибкаИзКодаБиблиотеки : public ::testing::TestWithParam<СлучайКодаБиблиотеки> {};

// The standard library's error codes (a folder walk, a check that a file exists) are worded as the
// file's own errors; a number of another category is never read as an errno value, whose words
// would then be another error's.
TEST_P(ОшибкаИзКодаБиблиотеки, СловамиАНеЧужимЧислом) {
    const auto& с = GetParam();
    const ОшибкаВВ ошибка = ОшибкаИзКода(с.Код);
    EXPECT_EQ(ошибка.Код, с.Ожидаемый);
    EXPECT_TRUE(ПричинаСловами(ошибка).starts_with(с.Причина)) << ПричинаСловами(ошибка);
}

const СлучайКодаБиблиотеки СлучаиКодовБиблиотеки[] = {
    {"None", {}, 0, "причина неизвестна"},
    {"GenericAccess", std::make_error_code(std::errc::permission_denied), EACCES, "нет прав доступа"},
    // ENOENT's number is also Windows' own code for a missing file.
    {"SystemNotFound", std::error_code(ENOENT, std::system_category()), ENOENT, "файл или папка не найдены"},
    {"OwnWordsOnly", std::error_code(EACCES, категорияУстройства), КодСистемы, "устройство не ответило"},
};
INSTANTIATE_TEST_SUITE_P(Коды, ОшибкаИзКодаБиблиотеки, ::testing::ValuesIn(СлучаиКодовБиблиотеки),
                         test::ИмяИзСлучая{});

}  // namespace
}  // namespace itemed::test
