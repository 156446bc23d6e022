// The item file on what only a POSIX system has: file modes, symbolic links a user makes, a program
// started with its standard descriptors closed.

#include "common/item_fixture.h"
#include "common/system_support.h"
#include "file/item_file.h"
#include "test_sources.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace itemed;
using namespace itemed::test;

namespace {

TEST(ФайлВещей, ТолькоДляЧтенияОтказ) {
    ВременнаяПапка папка;
    const std::string путь = папка.ЗаписатьВещи(Байты("__G521"));
    ASSERT_EQ(::chmod(путь.c_str(), 0444), 0);
    // Root too meets the file's mode once the capability that overrides it is dropped, as CI runs.
    const БезОбходаПрав безОбхода;
    ОшибкаВВ ошибка;
    EXPECT_EQ(ФайлВещей::Открыть(путь, ошибка), nullptr);
    EXPECT_EQ(ошибка.Код, EACCES);
}

TEST(ФайлВещей, СимволическаяСсылкаНаФайлВДругомМесте) {
    ВременнаяПапка игра, хранилище;
    const std::string цель = хранилище.ЗаписатьВещи(Байты("abcdef"));
    const std::string ссылка = игра.Строка() + "/items.000";
    std::filesystem::create_symlink(цель, ссылка);
    ОшибкаВВ ошибка;
    auto файл = ФайлВещей::Открыть(ссылка, ошибка);
    ASSERT_NE(файл, nullptr) << ошибка.Причина;
    EXPECT_FALSE(файл->Записать(0, Байты("X")));
    файл.reset();
    const auto наДиске = ПрочестьВесьФайл(цель);
    EXPECT_EQ(std::string(наДиске.begin(), наДиске.end()), "Xbcdef");
    EXPECT_TRUE(std::filesystem::is_symlink(ссылка));
}

// A program started with standard streams closed: the item file must not take their descriptors,
// or every message printed afterwards would land in it.
TEST(ФайлВещей, НеЗанимаетСтандартныеПотоки) {
    const std::vector<std::vector<int>> закрыть = {{0}, {1}, {2}, {0, 1, 2}};
    for (const auto& потоки : закрыть) {
        ВременнаяПапка папка;
        const std::string путь = папка.ЗаписатьВещи(Байты("__G521 abcdef"));
        int сохранены[3] = {-1, -1, -1};
        for (int п : потоки) {
            сохранены[п] = ::fcntl(п, F_DUPFD_CLOEXEC, 10);
            ASSERT_GE(сохранены[п], 0);
            ::close(п);
        }
        int открыт = -1;  // which of the closed descriptors the file took, if any
        {
            ОшибкаВВ ошибка;
            auto файл = ФайлВещей::Открыть(путь, ошибка);
            for (int п : потоки)
                if (::fcntl(п, F_GETFD) >= 0) открыт = п;
            // Whatever is printed to a closed stream goes nowhere, and the file keeps its bytes.
            for (int п : потоки) {
                const ssize_t n = ::write(п, "XX", 2);
                (void)n;
            }
            if (файл) {
                EXPECT_FALSE(файл->Записать(0, Байты("_")));
            }
        }
        for (int п : потоки) {
            ::dup2(сохранены[п], п);
            ::close(сохранены[п]);
        }
        EXPECT_EQ(открыт, -1) << "the file took descriptor " << открыт;
        const auto наДиске = ПрочестьВесьФайл(путь);
        EXPECT_EQ(std::string(наДиске.begin(), наДиске.end()), "__G521 abcdef") << потоки.size();
    }
}

}  // namespace
