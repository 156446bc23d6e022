// The sheet reader and the check of `apply` over arbitrary text: a sheet that cannot be read, or
// whose rows are refused, changes nothing; an accepted one changes only the name fields and value
// fields of the items it names, and applied a second time changes nothing more.

#include "common/item_fixture.h"
#include "edit/batch.h"
#include "edit/editor.h"
#include "file/record.h"
#include "file/runtime.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace itemed;
using namespace itemed::test;

namespace {

[[noreturn]] void Провал(const char* что, long long а = 0) {
    std::fprintf(stderr, "MISMATCH: %s (%lld)\n", что, а);
    std::abort();
}

std::filesystem::path папка;
std::string путь;
СобранныйФайл* файл = nullptr;
std::vector<bool>* можно = nullptr;  // the bytes an accepted sheet may change
std::unique_ptr<Редактор> редактор;

void Открыть() {
    редактор = std::make_unique<Редактор>();
    if (редактор->ВыбратьПапку(СтрокаПути(папка)).Итог != Исход::Готово) Провал("the fixture does not open");
}

void Подготовить() {
    std::vector<ВещьДляФайла> вещи(5);
    вещи[0].Название = *ВCp1251("Меч");
    вещи[0].ДлинаНазвания = 10;
    вещи[0].СУроном(5, 12).С(Ряд::КолГемм, 2).С(Ряд::НачПрочность, 40).С(Ряд::Атака, 7).С(Ряд::ТребСила, 30);
    вещи[1].Название = "Cap";
    вещи[1].С(Ряд::Доспех, 30).С(Ряд::Сила, 12000);
    вещи[2].Название = "";
    вещи[3].Название = "Odd";
    вещи[3].С(Ряд::Жизнь, 0x80000000u).С(Ряд::МинУрон, 2147483647u);
    вещи[4].Название = " Lead";
    вещи[4].С(Ряд::ТребЛовкость, 255);
    файл = new СобранныйФайл(СобратьФайл(вещи));
    можно = new std::vector<bool>(файл->Байты.size(), false);
    for (const auto& поз : файл->Позиции) {
        const std::size_t L = файл->Байты[static_cast<std::size_t>(поз.Начало - 1)];
        for (std::size_t i = 0; i < L; ++i) (*можно)[static_cast<std::size_t>(поз.Начало - 1 + 4) + i] = true;
        for (const auto& п : Параметры)
            for (int j = 0; j < 4; ++j) (*можно)[static_cast<std::size_t>(поз.Данные - 1 + п.Смещение + j)] = true;
    }
    const char* корень = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string шаблон = std::string(корень) + "/itemed-fuzz-XXXXXX";
    if (!mkdtemp(шаблон.data())) Провал("mkdtemp");
    папка = шаблон;
    ЗаписатьФайл(папка / "items.000", файл->Байты);
    путь = СтрокаПути(папка / "items.000");
    Открыть();
    std::atexit([] { std::filesystem::remove_all(папка); });
}

ПроверкаЛиста Проверить(const std::uint8_t* data, std::size_t size, bool безОтпечатков = false) {
    std::size_t позиция = 0;
    ЧтецЛиста лист([&](char* куда, std::size_t размер) {
        // Small pieces, so that every token may cross a refill.
        const std::size_t n = std::min({размер, size - позиция, std::size_t{7}});
        std::copy_n(data + позиция, n, куда);
        позиция += n;
        return n;
    });
    return редактор->Проверить(лист, безОтпечатков);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Подготовить();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ПроверкаЛиста проверка = Проверить(data, size);
    if (ПрочестьВесьФайл(путь) != файл->Байты) Провал("the check wrote");
    if (проверка.ОшибкаФайла) Провал("the fixture could not be read");
    if (проверка.ОшибкаЧтенияЛиста || !проверка.Отказы.empty()) return 0;  // refused: nothing is written
    if (проверка.Изменения.empty()) return 0;

    const Ответ ответ = редактор->ЗаписатьВсе(проверка.Изменения);
    if (ответ.Итог != Исход::Готово)
        Провал("an accepted sheet was not written", static_cast<long long>(ответ.Итог));
    const std::vector<std::uint8_t> стало = ПрочестьВесьФайл(путь);
    if (стало.size() != файл->Байты.size()) Провал("the file length changed");
    for (std::size_t i = 0; i < стало.size(); ++i)
        if (стало[i] != файл->Байты[i] && !(*можно)[i])
            Провал("a byte outside the items' fields changed", static_cast<long long>(i));

    // A fingerprint that matched the item before the write cannot match it after: the second check
    // leaves fingerprints out, as --force does.
    const ПроверкаЛиста снова = Проверить(data, size, true);
    if (снова.ОшибкаЧтенияЛиста || !снова.Отказы.empty() || !снова.Изменения.empty())
        Провал("the same sheet changes the file again", static_cast<long long>(снова.Изменения.size()));

    ЗаписатьФайл(папка / "items.000", файл->Байты);
    Открыть();
    return 0;
}
