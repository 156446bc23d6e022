// Writes a demo saved game's item file: about fifty recognisable items (weapons with damage ranges,
// armour, rings and amulets with bonuses, gems, potions) in the marker layout the editor indexes.
// Usage: itemed-demo PATH   (PATH is the items.000 to create; an existing file is replaced)

#include "file/item_index.h"
#include "file/record.h"
#include "file/runtime.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace itemed;

int Строка(std::string_view поле) {
    if (const auto строка = РядПоКлючу(поле)) return *строка;
    throw std::logic_error("no such field");
}

struct Вещь {
    std::string Название;  // UTF-8
    std::array<std::uint32_t, ЧислоПараметров> Значения{};

    Вещь(std::string название, std::initializer_list<std::pair<std::string_view, std::uint32_t>> поля)
        : Название(std::move(название)) {
        for (const auto& [поле, значение] : поля) Значения[static_cast<std::size_t>(Строка(поле))] = значение;
    }
    Вещь& Урон(std::int32_t минимум, std::int32_t максимум) {
        const auto урон = СвернутьУрон(минимум, максимум);
        Значения[РядМинУрона] = урон.Основа;
        Значения[РядМаксУрона] = урон.Разброс;
        return *this;
    }
};

std::vector<Вещь> Вещи() {
    auto оружие = [](std::string имя, std::uint32_t мин, std::uint32_t макс, std::uint32_t прочность,
                     std::uint32_t сила, std::uint32_t ловкость,
                     std::initializer_list<std::pair<std::string_view, std::uint32_t>> ещё = {}) {
        Вещь в(std::move(имя), ещё);
        в.Урон(мин, макс);
        в.Значения[static_cast<std::size_t>(Строка("НачПрочность"))] = прочность;
        в.Значения[static_cast<std::size_t>(Строка("ТекПрочность"))] = прочность * 3 / 4;
        в.Значения[static_cast<std::size_t>(Строка("ТребСила"))] = сила;
        в.Значения[static_cast<std::size_t>(Строка("ТребЛовкость"))] = ловкость;
        return в;
    };
    auto доспех = [](std::string имя, std::uint32_t защита, std::uint32_t прочность, std::uint32_t сила,
                     std::initializer_list<std::pair<std::string_view, std::uint32_t>> ещё = {}) {
        Вещь в(std::move(имя), ещё);
        в.Значения[static_cast<std::size_t>(Строка("Доспех"))] = защита;
        в.Значения[static_cast<std::size_t>(Строка("НачПрочность"))] = прочность;
        в.Значения[static_cast<std::size_t>(Строка("ТекПрочность"))] = прочность;
        в.Значения[static_cast<std::size_t>(Строка("ТребСила"))] = сила;
        return в;
    };
    return {
        оружие("Dagger", 2, 6, 20, 0, 10),
        оружие("Кинжал ассасина", 4, 10, 25, 10, 40, {{"Атака", 15}, {"КолГемм", 1}}),
        оружие("Короткий меч", 3, 9, 30, 20, 0),
        оружие("Меч Силы", 12, 28, 60, 55, 20, {{"Сила", 15}, {"КолГемм", 2}}),
        оружие("Long Sword", 6, 16, 40, 35, 15),
        оружие("Меч Cилы", 10, 24, 50, 50, 20, {{"Сила", 10}}),  // a Latin C, as translations have
        оружие("Рапира", 5, 12, 35, 20, 45, {{"Ловкость", 5}}),
        оружие("Боевой топор", 8, 20, 45, 50, 0),
        оружие("Секира палача", 14, 34, 70, 80, 0, {{"КолГемм", 3}}),
        оружие("Булава", 6, 14, 50, 40, 0),
        оружие("Молот грома", 16, 40, 80, 95, 0, {{"Молния", 40}, {"КолГемм", 2}}),
        оружие("Копьё стражника", 7, 18, 45, 30, 25),
        оружие("Посох мага", 3, 8, 30, 0, 0, {{"Магия", 30}, {"Интеллект", 10}}),
        оружие("Короткий лук", 2, 8, 25, 0, 30),
        оружие("Длинный лук", 4, 14, 35, 25, 50, {{"Атака", 10}}),
        оружие("Crossbow", 6, 18, 40, 40, 40),
        доспех("Кожаная куртка", 12, 25, 0),
        доспех("Кольчуга", 30, 45, 45),
        доспех("Латы рыцаря", 55, 80, 90, {{"Оборона", 20}, {"КолГемм", 2}}),
        доспех("Plate Mail", 50, 75, 85),
        доспех("Шлем", 8, 30, 25),
        доспех("Great Helm", 14, 40, 50, {{"Обзор", 5}}),
        доспех("Щит", 10, 30, 25),
        доспех("Cтальной щит", 18, 60, 45, {{"Оборона", 10}}),  // a Latin C again
        доспех("Башенный щит", 26, 70, 70),
        доспех("Перчатки", 3, 20, 0, {{"Ловкость", 3}}),
        доспех("Сапоги скорохода", 5, 25, 0, {{"Ловкость", 10}, {"Слух", 5}}),
        доспех("Пояс титана", 6, 40, 40, {{"Сила", 20}, {"Телосложение", 10}}),
        доспех("Плащ теней", 4, 20, 0, {{"Духи", 25}, {"Слух", 10}}),
        Вещь("Кольцо ловкости", {{"Ловкость", 15}, {"ТребИнтеллект", 10}}),
        Вещь("Кольцо силы", {{"Сила", 12}}),
        Вещь("Ring of Magic", {{"Магия", 25}, {"ТребИнтеллект", 30}}),
        Вещь("Кольцо стихий", {{"Огонь", 20}, {"Молния", 20}, {"Яды", 20}}),
        Вещь("Амулет жизни", {{"Жизнь", 40}}),
        Вещь("Амулет защиты от огня", {{"Огонь", 50}}),
        Вещь("Amulet of the Owl", {{"Обзор", 15}, {"Слух", 15}, {"Интеллект", 5}}),
        Вещь("Рубин", {{"Жизнь", 10}}),
        Вещь("Сапфир", {{"Магия", 10}}),
        Вещь("Изумруд", {{"Яды", 15}}),
        Вещь("Топаз", {{"Молния", 15}}),
        Вещь("Алмаз", {{"Оборона", 8}}),
        Вещь("Аметист", {{"Духи", 15}}),
        Вещь("Череп", {{"Атака", 6}}),
        Вещь("Зелье лечения", {}),
        Вещь("Healing Potion", {}),
        Вещь("Зелье маны", {}),
        Вещь("Свиток опознания", {}),
        Вещь("Книга заклинаний", {{"ТребИнтеллект", 40}}),
        Вещь("Ключ от башни", {}),
        Вещь("Факел", {{"Обзор", 3}}),
    };
}

// One byte-stream write per item; nothing is read back.
void Добавить(std::string& куда, std::size_t сколько, char байт) { куда.append(сколько, байт); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: itemed-demo PATH   (writes a demo items.000 at PATH)\n");
        return 2;
    }
    std::string файл;
    Добавить(файл, 64, '\0');  // stands for the save's header, which the editor never reads
    int номер = НомерПервойВещи;
    for (const Вещь& в : Вещи()) {
        const auto имя = ВCp1251(в.Название);
        if (!имя || имя->size() > 255) {
            std::fprintf(stderr, "itemed-demo: name not storable: %s\n", в.Название.c_str());
            return 1;
        }
        const std::string метка = Метка(номер++);
        файл += метка;
        файл.push_back(static_cast<char>(имя->size()));  // the name length byte
        Добавить(файл, 3, '\0');
        файл += *имя;
        Добавить(файл, 6, '\x01');
        файл += метка;
        Добавить(файл, 4, '\x02');
        файл += метка;
        std::array<std::uint8_t, РазмерБлокаДанных> блок{};
        for (std::size_t r = 0; r < Параметры.size(); ++r)
            ЗаписатьЗначение(блок, Параметры[r].Смещение, в.Значения[r]);
        файл.append(reinterpret_cast<const char*>(блок.data()), блок.size());
        Добавить(файл, 11, '\0');
    }
    std::ofstream выход(argv[1], std::ios::binary | std::ios::trunc);
    выход.write(файл.data(), static_cast<std::streamsize>(файл.size()));
    выход.close();
    if (!выход) {
        std::fprintf(stderr, "itemed-demo: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %d items\n", argv[1], номер - НомерПервойВещи);
    return 0;
}
