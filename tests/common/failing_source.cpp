/*
 * Wraps a byte source so that its operations fail on a shared plan. Each read, write, flush or
 * size call first asks ПланСбоев::Сейчас, which counts that kind of operation and says whether
 * this one fails. A failing call either reports the plan's error code or, for the short kind,
 * passes on part of the request. ОткрытиеСоСбоями wraps every opened file in one plan, so counts
 * carry across reopened files.
 */
#include "failing_source.h"

#include "file/item_file.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace itemed::test {

void ПланСбоев::Взвести(const Сбой& сбой) {
    сбой_ = сбой;
    взведен_ = true;
    std::fill(std::begin(счет_), std::end(счет_), 0);
    сработало_ = 0;
}

void ПланСбоев::Снять() { взведен_ = false; }

bool ПланСбоев::Сейчас(ОперацияВВ операция) {
    // The count goes up even when unarmed or for another operation; Взвести zeroes it. With Номер
    // 2 and ИДалее false, only the second write after arming fails.
    const int n = ++счет_[static_cast<int>(операция)];
    if (!взведен_ || операция != сбой_.Операция) return false;
    if (n == сбой_.Номер || (сбой_.ИДалее && n > сбой_.Номер)) {
        ++сработало_;
        return true;
    }
    return false;
}

СбойныйИсточник::СбойныйИсточник(std::unique_ptr<ИсточникБайтов> внутренний, std::shared_ptr<ПланСбоев> план)
    : внутренний_(std::move(внутренний)), план_(std::move(план)) {}

namespace {
ОшибкаВВ Ошибка(int код) { return {код, std::strerror(код)}; }
}  // namespace

ОшибкаВВ СбойныйИсточник::Прочесть(std::int64_t смещение, std::span<std::uint8_t> куда, std::size_t& прочитано) {
    прочитано = 0;
    if (!план_->Сейчас(ОперацияВВ::Чтение)) return внутренний_->Прочесть(смещение, куда, прочитано);
    // The inner source is never called, so прочитано stays 0.
    if (план_->Текущий().Вид == ВидСбоя::Ошибка) return Ошибка(план_->Текущий().Код);
    // Short, but never empty when something was asked: an empty read would mean the end of the file.
    const std::size_t часть = куда.empty() ? 0 : std::max<std::size_t>(куда.size() / 2, 1);
    return внутренний_->Прочесть(смещение, куда.first(часть), прочитано);
}

ОшибкаВВ СбойныйИсточник::Записать(std::int64_t смещение, std::span<const std::uint8_t> что) {
    if (!план_->Сейчас(ОперацияВВ::Запись)) return внутренний_->Записать(смещение, что);
    // A 10-byte write stores the first 5 and then fails; a 1-byte write stores nothing. An error
    // from the inner write replaces Код.
    if (план_->Текущий().Вид == ВидСбоя::Короткая && что.size() > 1) {
        if (auto ошибка = внутренний_->Записать(смещение, что.first(что.size() / 2))) return ошибка;
    }
    return Ошибка(план_->Текущий().Код);
}

ОшибкаВВ СбойныйИсточник::Сбросить() {
    if (план_->Сейчас(ОперацияВВ::Сброс)) return Ошибка(план_->Текущий().Код);
    return внутренний_->Сбросить();
}

ОшибкаВВ СбойныйИсточник::Размер(std::int64_t& размер) {
    if (план_->Сейчас(ОперацияВВ::Размер)) return Ошибка(план_->Текущий().Код);
    return внутренний_->Размер(размер);
}

std::function<std::unique_ptr<ИсточникБайтов>(const std::string&, ОшибкаВВ&)> ОткрытиеСоСбоями(
    std::shared_ptr<ПланСбоев> план) {
    return [план = std::move(план)](const std::string& путь, ОшибкаВВ& ошибка) -> std::unique_ptr<ИсточникБайтов> {
        auto файл = ФайлВещей::Открыть(путь, ошибка);
        // The error is left as ФайлВещей::Открыть set it.
        if (!файл) return nullptr;
        return std::make_unique<СбойныйИсточник>(std::move(файл), план);
    };
}

}  // namespace itemed::test
