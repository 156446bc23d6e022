#include "item_fixture.h"

#include "file/item_file.h"
#include "file/utf8_path.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

namespace itemed::test {

ВещьДляФайла& ВещьДляФайла::СУроном(std::uint32_t минимум, std::uint32_t максимум) {
    const auto урон = СвернутьУрон(static_cast<std::int32_t>(минимум), static_cast<std::int32_t>(максимум));
    Значения[РядМинУрона] = урон.Основа;
    Значения[РядМаксУрона] = урон.Разброс;
    return *this;
}

ВещьДляФайла& ВещьДляФайла::С(int строка, std::uint32_t значение) {
    Значения.at(static_cast<std::size_t>(строка)) = значение;
    return *this;
}

namespace {
constexpr std::uint8_t Заполнитель = 0xA5;

void Добавить(std::vector<std::uint8_t>& б, const std::string& s) { б.insert(б.end(), s.begin(), s.end()); }
void Добавить(std::vector<std::uint8_t>& б, std::size_t n, std::uint8_t байт) { б.insert(б.end(), n, байт); }
}  // namespace

СобранныйФайл СобратьФайл(const std::vector<ВещьДляФайла>& вещи, std::size_t пролог) {
    СобранныйФайл итог;
    auto& б = итог.Байты;
    Добавить(б, пролог, Заполнитель);
    int номер = НомерПервойВещи;
    for (const auto& в : вещи) {
        const int н = в.Номер ? в.Номер : номер;
        const std::string метка = Метка(н);
        const std::size_t L = в.ДлинаНазвания < 0 ? в.Название.size() : static_cast<std::size_t>(в.ДлинаНазвания);
        if (L > 255) throw std::invalid_argument("name length over 255");
        std::string имя = в.Название;
        имя.resize(L, ' ');

        ПозицияВещи поз;
        Добавить(б, метка);
        поз.Начало = static_cast<std::int32_t>(б.size()) + 1;
        б.push_back(static_cast<std::uint8_t>(L));
        Добавить(б, 3, Заполнитель);
        Добавить(б, имя);
        Добавить(б, 7, Заполнитель);
        if (в.ЧислоМеток >= 2) Добавить(б, метка);
        Добавить(б, 5, Заполнитель);
        if (в.ЧислоМеток >= 3) Добавить(б, метка);
        поз.Данные = static_cast<std::int32_t>(б.size()) + 1;
        std::array<std::uint8_t, РазмерБлокаДанных> блок;
        блок.fill(Заполнитель);
        for (int r = 0; r < ЧислоПараметров; ++r)
            ЗаписатьЗначение(блок, Параметры[static_cast<std::size_t>(r)].Смещение,
                             в.Значения[static_cast<std::size_t>(r)]);
        б.insert(б.end(), блок.begin(), блок.end());
        Добавить(б, 9, Заполнитель);
        if (в.ЧислоМеток >= 3) итог.Позиции.push_back(поз);
        ++номер;
    }
    return итог;
}

ВременнаяПапка::ВременнаяПапка() {
    // A fresh name of its own: create_directory reports whether this call made it.
    std::random_device случай;
    const auto корень = std::filesystem::temp_directory_path();
    for (int попытка = 0; попытка < 100; ++попытка) {
        char имя[32];
        std::snprintf(имя, sizeof имя, "itemed-test-%08x", static_cast<unsigned>(случай()));
        if (std::filesystem::create_directory(корень / имя)) {
            путь_ = корень / имя;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

std::string ВременнаяПапка::Строка() const { return СтрокаПути(путь_); }

ВременнаяПапка::~ВременнаяПапка() {
    std::error_code ошибка;
    std::filesystem::remove_all(путь_, ошибка);
}

std::string ВременнаяПапка::ЗаписатьВещи(const std::vector<std::uint8_t>& байты) const {
    ЗаписатьФайл(путь_ / "items.000", байты);
    return ПутьФайлаВещей(Строка());
}

void ЗаписатьФайл(const std::filesystem::path& путь, const std::vector<std::uint8_t>& байты) {
    std::ofstream f(путь, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(байты.data()), static_cast<std::streamsize>(байты.size()));
    if (!f) throw std::runtime_error("cannot write " + СтрокаПути(путь));
}

// One read rather than a stream iterator: byte by byte, megabytes take long in a sanitized build.
std::vector<std::uint8_t> ПрочестьВесьФайл(const std::string& путь) {
    std::ifstream f(ПутьИзUtf8(путь), std::ios::binary | std::ios::ate);
    const std::streamoff размер = f ? static_cast<std::streamoff>(f.tellg()) : -1;
    if (размер < 0) return {};
    std::vector<std::uint8_t> байты(static_cast<std::size_t>(размер));
    f.seekg(0);
    f.read(reinterpret_cast<char*>(байты.data()), static_cast<std::streamsize>(байты.size()));
    return байты;
}

}  // namespace itemed::test
