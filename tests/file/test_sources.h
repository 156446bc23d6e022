#pragma once
// Byte sources that misbehave or keep count, for the search and index tests.

#include "file/byte_source.h"

#include <cerrno>
#include <cstring>
#include <map>

namespace itemed::test {

// Bytes in memory that count the reads and the bytes read, and can fail from a given offset on.
class СчетныйИсточник final : public ИсточникБайтов {
public:
    explicit СчетныйИсточник(std::vector<std::uint8_t> байты) : память_(std::move(байты)) {}
    ОшибкаВВ Прочесть(std::int64_t смещение, std::span<std::uint8_t> куда, std::size_t& прочитано) override {
        ++Чтений;
        if (ОтказСБайта >= 0 && смещение + static_cast<std::int64_t>(куда.size()) > ОтказСБайта) {
            прочитано = 0;
            return ОшибкаПоКоду(EIO);
        }
        auto ошибка = память_.Прочесть(смещение, куда, прочитано);
        Прочитано += прочитано;
        return ошибка;
    }
    ОшибкаВВ Записать(std::int64_t смещение, std::span<const std::uint8_t> что) override {
        return память_.Записать(смещение, что);
    }
    ОшибкаВВ Сбросить() override { return {}; }
    ОшибкаВВ Размер(std::int64_t& размер) override {
        if (ОтказРазмера) return ОшибкаПоКоду(EIO);
        размер = ЗаявленныйРазмер >= 0 ? ЗаявленныйРазмер : static_cast<std::int64_t>(память_.Байты.size());
        return {};
    }

    std::int64_t Чтений = 0;
    std::int64_t Прочитано = 0;
    std::int64_t ОтказСБайта = -1;  // a read touching this offset or later fails with EIO
    bool ОтказРазмера = false;
    std::int64_t ЗаявленныйРазмер = -1;  // >= 0: the size reported, whatever the data holds

private:
    БайтыВПамяти память_;
};

// A huge source of zero bytes with a few strings placed at given 0-based offsets; costs no memory.
class РедкийИсточник final : public ИсточникБайтов {
public:
    explicit РедкийИсточник(std::int64_t размер) : размер_(размер) {}
    void Поместить(std::int64_t смещение, std::string байты) { вставки_[смещение] = std::move(байты); }

    ОшибкаВВ Прочесть(std::int64_t смещение, std::span<std::uint8_t> куда, std::size_t& прочитано) override {
        прочитано = 0;
        if (смещение < 0) return ОшибкаПоКоду(EINVAL);
        if (смещение >= размер_) return {};
        прочитано = static_cast<std::size_t>(
            std::min<std::int64_t>(размер_ - смещение, static_cast<std::int64_t>(куда.size())));
        std::memset(куда.data(), 0, прочитано);
        const std::int64_t конец = смещение + static_cast<std::int64_t>(прочитано);
        for (const auto& [где, что] : вставки_) {
            for (std::size_t i = 0; i < что.size(); ++i) {
                const std::int64_t о = где + static_cast<std::int64_t>(i);
                if (о >= смещение && о < конец)
                    куда[static_cast<std::size_t>(о - смещение)] = static_cast<std::uint8_t>(что[i]);
            }
        }
        return {};
    }
    ОшибкаВВ Записать(std::int64_t, std::span<const std::uint8_t>) override { return ОшибкаПоКоду(EROFS); }
    ОшибкаВВ Сбросить() override { return {}; }
    ОшибкаВВ Размер(std::int64_t& размер) override {
        размер = размер_;
        return {};
    }

private:
    std::int64_t размер_;
    std::map<std::int64_t, std::string> вставки_;
};

inline std::vector<std::uint8_t> Байты(std::string_view s) { return {s.begin(), s.end()}; }

}  // namespace itemed::test
