#pragma once
// A byte source that fails on purpose, as a worn disk or a full one would: the Nth read, write, flush
// or size query after arming fails, once or from then on, with an error or short.

#include "file/byte_source.h"

#include <cerrno>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace itemed::test {

enum class ОперацияВВ { Чтение, Запись, Сброс, Размер };

enum class ВидСбоя {
    Ошибка,    // the operation does nothing and reports `Код`
    Короткая,  // a read returns about half of what was asked, without an error; a write stores about
               // half of its bytes and then reports `Код`
};

// How a case of a parameterised suite prints, and so how it is named (ИмяПоПечати): in ASCII, as
// GoogleTest takes nothing else in a name; otherwise an enum prints as its raw bytes.
inline void PrintTo(ОперацияВВ операция, std::ostream* os) {
    constexpr const char* имена[] = {"Read", "Write", "Flush", "Size"};
    *os << имена[static_cast<int>(операция)];
}
inline void PrintTo(ВидСбоя вид, std::ostream* os) { *os << (вид == ВидСбоя::Ошибка ? "Error" : "Short"); }

struct Сбой {
    ОперацияВВ Операция = ОперацияВВ::Чтение;
    int Номер = 1;        // the Nth operation of that kind after arming, counted from 1
    bool ИДалее = false;  // every later operation of that kind fails too
    ВидСбоя Вид = ВидСбоя::Ошибка;
    int Код = EIO;
};

// Shared by the test and every source it wraps, so that a file the editor reopens keeps the plan.
class ПланСбоев {
public:
    void Взвести(const Сбой& сбой);  // also restarts the counts
    void Снять();
    // Called by the source before each operation: whether this one fails.
    bool Сейчас(ОперацияВВ операция);
    int Сработало() const { return сработало_; }
    const Сбой& Текущий() const { return сбой_; }

private:
    bool взведен_ = false;
    Сбой сбой_;
    int счет_[4] = {};
    int сработало_ = 0;
};

class СбойныйИсточник final : public ИсточникБайтов {
public:
    СбойныйИсточник(std::unique_ptr<ИсточникБайтов> внутренний, std::shared_ptr<ПланСбоев> план);
    ОшибкаВВ Прочесть(std::int64_t смещение, std::span<std::uint8_t> куда, std::size_t& прочитано) override;
    ОшибкаВВ Записать(std::int64_t смещение, std::span<const std::uint8_t> что) override;
    ОшибкаВВ Сбросить() override;
    ОшибкаВВ Размер(std::int64_t& размер) override;
    // The identity is the wrapped source's: the editor checks the file exactly as in production.
    ОшибкаВВ ВзятьОтпечаток(std::optional<Отпечаток>& итог) const override {
        return внутренний_->ВзятьОтпечаток(итог);
    }
    ОшибкаВВ ОтпечатокПути(std::optional<Отпечаток>& итог) const override {
        return внутренний_->ОтпечатокПути(итог);
    }

private:
    std::unique_ptr<ИсточникБайтов> внутренний_;
    std::shared_ptr<ПланСбоев> план_;
};

// Opens item files as the editor does, each wrapped in a СбойныйИсточник driven by `план`.
std::function<std::unique_ptr<ИсточникБайтов>(const std::string&, ОшибкаВВ&)> ОткрытиеСоСбоями(
    std::shared_ptr<ПланСбоев> план);

}  // namespace itemed::test
