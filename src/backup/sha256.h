#pragma once
// SHA-256, for the checksums of the backup copies and of the rollback journal.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace itemed {

// SHA-256 of the bytes, as 64 lower-case hexadecimal digits.
std::string Sha256(std::string_view байты);

// SHA-256 of bytes given a piece at a time.
class СчетSha256 {
public:
    void Добавить(std::span<const std::uint8_t> байты);
    std::string Итог();  // the digits; the count is spent then

private:
    void Блок(const std::uint8_t* блок);
    std::uint32_t h_[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                           0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::uint8_t хвост_[64] = {};
    std::size_t вХвосте_ = 0;
    std::uint64_t всего_ = 0;
};

}  // namespace itemed
