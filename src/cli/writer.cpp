/*
 * Collects text until it reaches 64 KiB, then passes it to the subclass's ЗаписатьВсё; the first
 * error code is kept and blocks all later output.
 */
#include "writer.h"

#include <cerrno>
#include <ostream>

namespace itemed::cli {

void Писатель::Записать(std::string_view текст) {
    if (Сломан()) return;
    буфер_.append(текст);
    if (буфер_.size() >= РазмерБуфера) Сбросить();
}

bool Писатель::Сбросить() {
    if (!Сломан() && !буфер_.empty()) код_ = ЗаписатьВсё(буфер_);
    буфер_.clear();
    return !Сломан();
}

bool Писатель::ЧитательУшел() const { return код_ == EPIPE; }

int ПисательПотока::ЗаписатьВсё(std::string_view текст) {
    поток_.write(текст.data(), static_cast<std::streamsize>(текст.size()));
    return поток_.flush() ? 0 : EIO;
}

}  // namespace itemed::cli
