// Writes the seed corpora of the fuzz targets from the test fixtures:
//   fuzz_make_corpus <folder>   (creates <folder>/fuzz_index, fuzz_index_pass, fuzz_runtime, fuzz_write)

#include "common/item_fixture.h"
#include "file/runtime.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace itemed;
using namespace itemed::test;
namespace fs = std::filesystem;

namespace {

void Записать(const fs::path& путь, const std::string& байты) {
    std::ofstream f(путь, std::ios::binary | std::ios::trunc);
    f.write(байты.data(), static_cast<std::streamsize>(байты.size()));
}

std::string Строкой(const std::vector<std::uint8_t>& б) { return {б.begin(), б.end()}; }
std::string Cp(const char* utf8) { return *ВCp1251(utf8); }

// One string as FuzzedDataProvider::ConsumeRandomLengthString reads it: a backslash is doubled, and a
// backslash followed by another byte ends the string.
std::string Строка(const std::string& s) {
    std::string итог;
    for (char c : s) {
        итог += c;
        if (c == '\\') итог += '\\';
    }
    return итог + "\\ ";
}

struct Шаг {
    int Вещь;
    std::string Название;
    std::vector<std::string> Значения;  // row order; missing rows are empty boxes
};

// The input of fuzz_write: strings from the front, the choices from the back (read last byte first).
std::string ВходЗаписи(bool русский, const std::vector<Шаг>& шаги) {
    std::string перед, зад;
    зад += static_cast<char>(русский ? 1 : 0);
    зад += static_cast<char>(шаги.size() - 1);
    for (const auto& ш : шаги) {
        зад += static_cast<char>(ш.Вещь);
        перед += Строка(ш.Название);
        for (int r = 0; r < ЧислоПараметров; ++r)
            перед += Строка(
                static_cast<std::size_t>(r) < ш.Значения.size() ? ш.Значения[static_cast<std::size_t>(r)] : "");
    }
    return перед + std::string(зад.rbegin(), зад.rend());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const fs::path корень = argv[1];
    for (const char* t : {"fuzz_index", "fuzz_index_pass", "fuzz_runtime", "fuzz_write"})
        fs::create_directories(корень / t);

    // Item files: well formed, an item number missing, an item with fewer markers, no first marker.
    std::vector<ВещьДляФайла> три(3);
    три[0].Название = Cp("Меч");
    три[0].СУроном(5, 12);
    три[1].Название = Cp("Кольчуга");
    три[1].С(Ряд::Доспех, 30);
    три[2].Название = "Ab";
    три[2].ДлинаНазвания = 5;
    const auto инд = корень / "fuzz_index";
    Записать(инд / "three_items", Строкой(СобратьФайл(три).Байты));
    Записать(инд / "no_prologue", Строкой(СобратьФайл(три, 0).Байты));
    auto пропуск = три;
    пропуск[2].Номер = 524;
    Записать(инд / "number_missing", Строкой(СобратьФайл(пропуск).Байты));
    auto мало = три;
    мало[1].ЧислоМеток = 2;
    Записать(инд / "two_markers", Строкой(СобратьФайл(мало).Байты));
    auto одна = три;
    одна[0].ЧислоМеток = 1;
    Записать(инд / "one_marker", Строкой(СобратьФайл(одна).Байты));
    Записать(инд / "no_first_marker", "__G52 __g521 ___G52 __G522");
    Записать(инд / "overlap", "___G521__G521__G5210__G521__G522__G522__G522");

    // fuzz_index_pass: a kind byte (even: the rest is the file; odd: a description), a buffer byte.
    const auto пр = корень / "fuzz_index_pass";
    auto Б = [](std::initializer_list<int> б) {
        std::string s;
        for (int x : б) s += static_cast<char>(x);
        return s;
    };
    Записать(пр / "raw_overlap", Б({0, 7}) + "___G521__G521__G5210__G521__G522__G522__G522");
    Записать(пр / "raw_short_reads", Б({0x0E, 0x10}) + "___G521__G521__G5210__G521__G522__G522__G522");
    Записать(пр / "raw_three_items", Б({0, 0x20}) + Строкой(СобратьФайл(три).Байты));
    Записать(пр / "raw_third_at_last_byte", Б({0, 0x10}) + "__G521a__G521b__G522__G522__G522c__G521");
    // Descriptions: pairs of an operation and its argument (see fuzz_index_pass.cpp).
    Записать(пр / "sparse_items", Б({1, 0, 2, 0, 2, 1, 2, 2}));
    std::string зазор = Б({3, 0});
    for (int i = 0; i < 10; ++i) зазор += Б({0, 1, 0, 0});  // first and second markers of 521..530
    зазор += Б({3, 2, 7, 0, 0});                            // a 10 MiB gap, back to item 521
    for (int i = 0; i < 10; ++i) зазор += Б({0, 1});        // the third markers
    Записать(пр / "sparse_gap_10mib", зазор);
    Записать(пр / "sparse_past_32767", Б({1, 0, 6, 200}));
    Записать(пр / "sparse_near_limit", Б({0xFF, 9, 2, 0, 2, 0, 0, 1, 5, 0xA5, 12, 0, 0, 0, 0}));
    Записать(пр / "sparse_prefix_trap", Б({1, 5, 2, 0, 0, 0x41, 0, 0, 0x40, 0, 0, 0x40, 0, 2, 0}));

    const auto рт = корень / "fuzz_runtime";
    const char* тексты[] = {"12",          " 7 ", "-5", "&H10",         "&O17",          "1e10",  "1D3",
                            "12a",         "-",   " ",  "3.5",          "2.5",           "1,5",   "(3)",
                            "1 000",       "+4",  "4-", "2147483647.5", "-2147483648.5", "1e999", "\xCC\xE5\xF7",
                            "\xA8\xB8\x98"};
    int н = 0;
    for (const char* т : тексты) Записать(рт / ("text_" + std::to_string(н++)), т);

    const auto зп = корень / "fuzz_write";
    Записать(зп / "unchanged_weapon",
             ВходЗаписи(false, {{0, "Меч", {"0", "12", "5", "2", "40", "35", "0", "0", "7"}}}));
    Записать(зп / "long_name", ВходЗаписи(false, {{1, "Кольчуга длинная", {"31", "0", "0"}}}));
    Записать(
        зп / "limits",
        ВходЗаписи(false,
                   {{3, "X", {"1", "3", "3", "9", "10000", "1e10", "-1", "&H10", "1,5", "12a", " ", "(3)"}}}));
    Записать(зп / "min_above_max", ВходЗаписи(true, {{0, "", {"1", "5", "12"}}, {2, "Z", {"0", "1", "1"}}}));
    Записать(зп / "zero_min", ВходЗаписи(false, {{0, "A", {"1", "7", "0"}}, {4, "", {}}, {5, "", {}}}));
    Записать(зп / "russian_format", ВходЗаписи(true, {{1,
                                                       "Щит",
                                                       {"1\xC2\xA0"
                                                        "000",
                                                        "0", "0", "2,5", "3,5"}}}));
    return 0;
}
