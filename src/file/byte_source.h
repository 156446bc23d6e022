#pragma once
// Byte access behind a tiny interface, so the same search and the same editor run on a real file,
// on bytes in memory, or on a device that fails on purpose in tests.

#include <cerrno>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace itemed {

// A failed input/output operation: errno-style code and the system's reason in words.
struct ОшибкаВВ {
    int Код = 0;
    std::string Причина;
    explicit operator bool() const { return Код != 0; }
};

// Code used when a read needs bytes that lie past the end of the file.
inline constexpr int КодЗаКонцомФайла = -1;
// Code used on Windows when another program holds the file open without sharing it.
inline constexpr int КодФайлЗанят = -2;
// EDQUOT where the system has disk quotas; Windows' C runtime has no such code.
#ifdef EDQUOT
inline constexpr int КодКвоты = EDQUOT;
#else
inline constexpr int КодКвоты = -3;
#endif

// The error for an errno value (or КодЗаКонцомФайла), with the system's reason in words.
ОшибкаВВ ОшибкаПоКоду(int код);

class ИсточникБайтов {
public:
    virtual ~ИсточникБайтов() = default;
    // Reads up to куда.size() bytes starting at the 0-based `смещение`. `прочитано` receives the
    // count, which is less than asked only at the end of the data. Never reads past what is asked.
    virtual ОшибкаВВ Прочесть(std::int64_t смещение, std::span<std::uint8_t> куда, std::size_t& прочитано) = 0;
    // Writes all of `что` at the 0-based `смещение`, or reports why not (a short write is an error).
    virtual ОшибкаВВ Записать(std::int64_t смещение, std::span<const std::uint8_t> что) = 0;
    // Makes the written data durable (fdatasync for a file).
    virtual ОшибкаВВ Сбросить() = 0;
    virtual ОшибкаВВ Размер(std::int64_t& размер) = 0;
};

// Bytes in memory; for tests and fuzzing. Writes inside the data only: the length never changes.
class БайтыВПамяти final : public ИсточникБайтов {
public:
    explicit БайтыВПамяти(std::vector<std::uint8_t> байты) : Байты(std::move(байты)) {}
    ОшибкаВВ Прочесть(std::int64_t смещение, std::span<std::uint8_t> куда, std::size_t& прочитано) override;
    ОшибкаВВ Записать(std::int64_t смещение, std::span<const std::uint8_t> что) override;
    ОшибкаВВ Сбросить() override { return {}; }
    ОшибкаВВ Размер(std::int64_t& размер) override {
        размер = static_cast<std::int64_t>(Байты.size());
        return {};
    }
    std::vector<std::uint8_t> Байты;
};

}  // namespace itemed
