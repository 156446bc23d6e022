#pragma once
// What the command-line tests share: the five items of the usual fixture, running the built program
// on a saved game, and names for the cases of a table.

#include "cli/commands.h"
#include "common/code_page.h"
#include "common/item_fixture.h"
#include "common/system_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace itemed::test {

// A row by its field's name as FIELD spells it, through the command line's own lookup.
inline int Р(std::string_view поле) { return cli::РядПоля(поле).value(); }

inline std::vector<ВещьДляФайла> Вещи() {
    ВещьДляФайла меч{Cp("Меч Света")};
    меч.СУроном(5, 12).С(Р("КолГемм"), 2).С(Р("НачПрочность"), 40).С(Р("ТекПрочность"), 35);
    меч.С(Р("Жизнь"), 3).С(Р("Атака"), 10).С(Р("Молния"), 5).С(Р("Сила"), 1).С(Р("ТребСила"), 20);

    ВещьДляФайла щит{Cp("Щит")};
    щит.С(Р("Доспех"), 7).С(Р("НачПрочность"), 60).С(Р("ТекПрочность"), 60).С(Р("Оборона"), 4);
    щит.С(Р("ТребСила"), 15);

    ВещьДляФайла кинжал{Cp("меч тьмы"), 10};  // the name field is two bytes longer than the name
    кинжал.СУроном(1, 1).С(Р("Атака"), 2);

    ВещьДляФайла лук{Cp("Лук\tбыстрый")};
    лук.С(Р("Доспех"), 1000);

    ВещьДляФайла посох{Cp(" Посох")};  // shown trimmed, written back with the space at the end
    посох.С(Р("Доспех"), 3);
    return {меч, щит, кинжал, лук, посох};
}

struct Итог {
    int Код = -1;
    std::string Вывод;
    std::string Сообщения;
};

inline std::string ПрочестьТекст(const std::filesystem::path& путь) {
    std::ifstream f(путь, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Runs the built program with stdout and stderr sent to files (no pipe can fill up and block it).
// `закрыть` (0, 1 or 2) starts it with that descriptor closed.
inline Итог Запустить(const std::vector<std::string>& аргументы, const std::filesystem::path& куда,
                      int закрыть = -1) {
    const auto путьВывода = куда / "stdout.txt";
    const auto путьСообщений = куда / "stderr.txt";
    // A closed stream leaves its file unmade: nothing of an earlier run may stand in for it.
    std::filesystem::remove(путьВывода);
    std::filesystem::remove(путьСообщений);
    Итог итог;
    итог.Код = ЗапуститьПрограмму(ITEMED_CLI_PATH, аргументы, путьВывода, путьСообщений, закрыть);
    итог.Вывод = ПрочестьТекст(путьВывода);
    итог.Сообщения = ПрочестьТекст(путьСообщений);
    return итог;
}

inline void ЗаписатьТекст(const std::filesystem::path& путь, const std::string& текст) {
    std::ofstream f(путь, std::ios::binary | std::ios::trunc);
    f << текст;
}

// {DIR} stands for `папка`, {OUT} for `выводы`.
inline Итог ЗапуститьВ(const ВременнаяПапка& папка, std::vector<std::string> аргументы,
                       const ВременнаяПапка& выводы, int закрыть = -1) {
    for (auto& а : аргументы) {
        if (а.starts_with("{DIR}")) а = папка.Строка() + а.substr(5);
        if (а.starts_with("{OUT}")) а = выводы.Строка() + а.substr(5);
    }
    return Запустить(аргументы, выводы.Путь(), закрыть);
}

// A saved game in a temporary folder, and a second folder for the child's output and the sheets.
struct Игра {
    ВременнаяПапка папка;
    ВременнаяПапка выводы;
    СобранныйФайл файл;
    std::string путь;

    explicit Игра(const std::vector<ВещьДляФайла>& вещи = Вещи()) : файл(СобратьФайл(вещи)) {
        путь = папка.ЗаписатьВещи(файл.Байты);
    }
    Итог Выполнить(const std::vector<std::string>& аргументы, int закрыть = -1) const {
        return ЗапуститьВ(папка, аргументы, выводы, закрыть);
    }
    // Writes `текст` as {OUT}/`имя` (a sheet) and returns that argument.
    std::string Лист(const std::string& текст, const std::string& имя = "sheet") const {
        ЗаписатьТекст(выводы.Путь() / имя, текст);
        return "{OUT}/" + имя;
    }
    std::vector<std::uint8_t> Байты() const { return ПрочестьВесьФайл(путь); }
};

// A readable ASCII name for a case of a table: its description with spaces as underscores.
template <class Случай>
std::string ИмяСлучая(const ::testing::TestParamInfo<Случай>& info) {
    std::string имя;
    for (const char c : std::string(info.param.Описание))
        имя += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return имя;
}

}  // namespace itemed::test
