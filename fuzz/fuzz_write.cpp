// The editor model's write over arbitrary box texts on a real file: whatever the user types, a write
// either changes nothing or changes only the shown item's name field and its 24 value fields, with
// values the record can hold; a refusal never writes.

#include "common/item_fixture.h"
#include "edit/editor.h"
#include "file/record.h"
#include "file/runtime.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace itemed;
using namespace itemed::test;

namespace {

[[noreturn]] void Провал(const char* что, long long а = 0, long long б = 0) {
    std::fprintf(stderr, "MISMATCH: %s (%lld, %lld)\n", что, а, б);
    std::abort();
}

std::string Cp(const char* utf8) { return *ВCp1251(utf8); }

// One file and one editor per number format, kept open across inputs: after each input the file gets
// its bytes and its modification time back, so the editor still takes it for the file it indexed.
struct Стенд {
    std::filesystem::path Папка;
    std::string Путь;
    std::unique_ptr<Редактор> Редактор_;
};

СобранныйФайл* файл = nullptr;
Стенд* стенды[2] = {};

void ЗаписатьФайл(const std::string& путь, const std::vector<std::uint8_t>& байты) {
    std::FILE* f = std::fopen(путь.c_str(), "wb");
    if (!f) Провал("cannot write the fixture");
    if (std::fwrite(байты.data(), 1, байты.size(), f) != байты.size() || std::fclose(f) != 0)
        Провал("fixture write");
}

// Puts the original bytes back in place (same inode) and restores the modification time the editor saw.
void Восстановить(const Стенд& стенд) {
    if (ПрочестьВесьФайл(стенд.Путь) == файл->Байты) return;
    struct stat st {};
    if (stat(стенд.Путь.c_str(), &st) != 0) Провал("stat");
    const int fd = open(стенд.Путь.c_str(), O_WRONLY);
    if (fd < 0) Провал("open");
    const auto& б = файл->Байты;
    if (pwrite(fd, б.data(), б.size(), 0) != static_cast<ssize_t>(б.size())) Провал("pwrite");
    const timespec времена[2] = {{0, UTIME_OMIT}, st.st_mtim};
    if (futimens(fd, времена) != 0) Провал("futimens");
    close(fd);
}

void Подготовить() {
    std::vector<ВещьДляФайла> вещи(6);
    вещи[0].Название = Cp("Меч");
    вещи[0]
        .СУроном(5, 12)
        .С(Ряд::Доспех, 0)
        .С(Ряд::КолГемм, 2)
        .С(Ряд::НачПрочность, 40)
        .С(Ряд::ТекПрочность, 35)
        .С(Ряд::Атака, 7)
        .С(Ряд::ТребСила, 30);
    вещи[1].Название = Cp("Кольчуга");
    вещи[1].С(Ряд::Доспех, 30).С(Ряд::НачПрочность, 60).С(Ряд::ТекПрочность, 60).С(Ряд::Сила, 3);
    вещи[2].Название = "";  // name length 0
    вещи[2].СУроном(1, 1);
    вещи[3].Название = "Ab";
    вещи[3].ДлинаНазвания = 8;
    вещи[3].С(Ряд::ТребЛовкость, 255).С(Ряд::Телосложение, 9999);
    // a field the editor cannot hold (shown, never written) and a spread of 0 beside a base
    вещи[4].Название = Cp("Кривой");
    вещи[4].С(Ряд::Жизнь, 0x80000000u).С(Ряд::МинУрон, 5).С(Ряд::МаксУрон, 0);
    // damage close to the top of the value range
    вещи[5].Название = "Big";
    вещи[5].С(Ряд::МинУрон, 2147483600u).С(Ряд::МаксУрон, 2147483000u).С(Ряд::Доспех, 2147483647u);
    файл = new СобранныйФайл(СобратьФайл(вещи));

    const char* корень = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    for (int ф = 0; ф < 2; ++ф) {
        auto* стенд = new Стенд;
        std::string шаблон = std::string(корень) + "/itemed-fuzz-XXXXXX";
        if (!mkdtemp(шаблон.data())) Провал("mkdtemp");
        стенд->Папка = шаблон;
        стенд->Путь = (стенд->Папка / "items.000").string();
        ЗаписатьФайл(стенд->Путь, файл->Байты);
        ЧисловойФормат формат;
        if (ф == 1) формат = ЧисловойФормат{",", "\u00A0", "\u20BD"};
        стенд->Редактор_ = std::make_unique<Редактор>(формат);
        const Ответ открытие = стенд->Редактор_->ВыбратьПапку(стенд->Папка.string());
        if (открытие.Итог != Исход::Готово ||
            стенд->Редактор_->ЧислоЗаписей() != static_cast<std::int16_t>(файл->Позиции.size()))
            Провал("the fixture does not open", static_cast<long long>(открытие.Итог));
        стенды[ф] = стенд;
    }
    std::atexit([] {
        for (auto* стенд : стенды) std::filesystem::remove_all(стенд->Папка);
    });
}

std::vector<bool> РазрешенныеБайты(const СобранныйФайл& файл, std::size_t вещь, const ВидВещи& вид) {
    std::vector<bool> можно(файл.Байты.size(), false);
    const ПозицияВещи поз = файл.Позиции[вещь];
    const std::size_t L = файл.Байты[static_cast<std::size_t>(поз.Начало - 1)];
    for (std::size_t i = 0; i < L; ++i) можно[static_cast<std::size_t>(поз.Начало - 1 + 4) + i] = true;
    for (int r = 0; r < ЧислоПараметров; ++r) {
        if (вид.Поля[static_cast<std::size_t>(r)].ТолькоЧтение) continue;
        for (int j = 0; j < 4; ++j)
            можно[static_cast<std::size_t>(поз.Данные - 1 + Параметры[static_cast<std::size_t>(r)].Смещение + j)] =
                true;
    }
    return можно;
}

std::uint32_t Значение(const std::vector<std::uint8_t>& байты, const ПозицияВещи& поз, int строка) {
    std::uint32_t v = 0;
    const std::size_t база =
        static_cast<std::size_t>(поз.Данные - 1 + Параметры[static_cast<std::size_t>(строка)].Смещение);
    for (int j = 3; j >= 0; --j) v = v * 256u + байты[база + static_cast<std::size_t>(j)];
    return v;
}

// After a confirmed write: every written value is one the record holds and within its row's limit,
// and the damage pair decodes to a range the write accepted.
void СверитьЗначения(const std::vector<std::uint8_t>& байты, const ПозицияВещи& поз, const ВидВещи& вид) {
    bool уронЧитаем = true;
    for (int r = 0; r < ЧислоПараметров; ++r) {
        const auto& поле = вид.Поля[static_cast<std::size_t>(r)];
        if (поле.ТолькоЧтение) {
            if (r == РядМаксУрона || r == РядМинУрона) уронЧитаем = false;
            continue;
        }
        if (r == РядМаксУрона || r == РядМинУрона) continue;
        const std::uint32_t v = Значение(байты, поз, r);
        if (v > static_cast<std::uint32_t>(Параметры[static_cast<std::size_t>(r)].Максимум))
            Провал("written value above the row's limit", r, v);
    }
    if (!уронЧитаем) return;
    const std::uint32_t основа = Значение(байты, поз, РядМинУрона);
    const std::uint32_t разброс = Значение(байты, поз, РядМаксУрона);
    if (основа == 0 && разброс == 0) return;
    if (разброс == 0) Провал("damage written with a spread of 0", основа);
    const std::uint64_t максимум = std::uint64_t{основа} + разброс;
    if (основа + std::uint64_t{1} > 9999 || максимум > 9999) Провал("damage beyond its limit", основа, разброс);
}

// The name field holds the box's text in the code page, padded with spaces to the stored length (a
// longer name is refused); an empty box leaves the name as it was.
void СверитьНазвание(const std::vector<std::uint8_t>& было, const std::vector<std::uint8_t>& стало,
                     const ПозицияВещи& поз, const std::string& текст) {
    const std::size_t начало = static_cast<std::size_t>(поз.Начало - 1);
    const std::size_t L = стало[начало];
    const auto Поле = [&](const std::vector<std::uint8_t>& байты) {
        return std::string(байты.begin() + static_cast<std::ptrdiff_t>(начало + 4),
                           байты.begin() + static_cast<std::ptrdiff_t>(начало + 4 + L));
    };
    const std::string поле = Поле(стало);
    if (текст.empty()) {
        if (поле != Поле(было)) Провал("an empty name box changed the name");
        return;
    }
    const auto cp = ВCp1251(текст);
    if (!cp) Провал("a name the code page cannot hold was written");
    std::string ждём = *cp;
    ждём.resize(std::max(ждём.size(), L), ' ');
    ждём.resize(L);
    if (поле != ждём) Провал("the name field does not hold the box's text", static_cast<long long>(L));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Подготовить();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider fdp(data, size);
    Стенд& стенд = *стенды[fdp.ConsumeBool() ? 1 : 0];
    Редактор& редактор = *стенд.Редактор_;
    const int шагов = fdp.ConsumeIntegralInRange<int>(1, 3);
    if (!редактор.ФайлОткрыт()) Провал("the editor lost its file");

    std::vector<std::uint8_t> было = ПрочестьВесьФайл(стенд.Путь);
    for (int шаг = 0; шаг < шагов; ++шаг) {
        const auto вещь = fdp.ConsumeIntegralInRange<std::size_t>(0, файл->Позиции.size() - 1);
        const Ответ показ = редактор.Показать(static_cast<std::int16_t>(вещь));
        if (!показ.Вывести) Провал("the fixture item is not shown", static_cast<long long>(вещь));
        const ВидВещи вид = *показ.Вывести;

        ТекстыПолей тексты;
        тексты.Название = fdp.ConsumeRandomLengthString(24);
        for (auto& т : тексты.Значения) т = fdp.ConsumeRandomLengthString(12);
        const Ответ ответ = редактор.Записать(тексты);

        const std::vector<std::uint8_t> стало = ПрочестьВесьФайл(стенд.Путь);
        if (стало.size() != было.size()) Провал("the file length changed", static_cast<long long>(стало.size()));
        const bool записано = ответ.Известить && ответ.Известить->Текст("\n") == "Параметры записаны";
        if (записано != (ответ.Итог == Исход::Готово))
            Провал("outcome and message disagree", static_cast<long long>(ответ.Итог));
        if (!записано) {
            if (стало != было) Провал("a refused write changed the file");
            continue;
        }
        const auto можно = РазрешенныеБайты(*файл, вещь, вид);
        for (std::size_t i = 0; i < стало.size(); ++i)
            if (стало[i] != было[i] && !можно[i])
                Провал("a byte outside the item's fields changed", static_cast<long long>(i));
        СверитьЗначения(стало, файл->Позиции[вещь], вид);
        // A disabled box takes no other value than the one it shows, whatever text it was given.
        for (int r = 0; r < ЧислоПараметров; ++r)
            if (!вид.Поля[static_cast<std::size_t>(r)].Доступно &&
                Значение(стало, файл->Позиции[вещь], r) != Значение(было, файл->Позиции[вещь], r))
                Провал("a disabled box was written", r);
        СверитьНазвание(было, стало, файл->Позиции[вещь], тексты.Название);
        было = стало;
    }
    Восстановить(стенд);
    return 0;
}
