#pragma once
// SHA-256, for the checksums of the backup copies and of the rollback journal. The system's own
// library computes it (OpenSSL's libcrypto on Linux, CNG on Windows): both use the processor's SHA
// instructions where it has them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace itemed {

// SHA-256 of the bytes, as 64 lower-case hexadecimal digits.
std::string Sha256(std::string_view байты);

// SHA-256 of bytes given a piece at a time.
class СчетSha256 {
public:
    СчетSha256();
    ~СчетSha256();
    СчетSha256(СчетSha256&&) noexcept;
    СчетSha256& operator=(СчетSha256&&) noexcept;

    void Добавить(std::span<const std::uint8_t> байты);
    std::string Итог();  // the digits; the count starts again then

private:
    struct Состояние;
    std::unique_ptr<Состояние> с_;
};

// The 32 bytes of a digest as 64 lower-case hexadecimal digits.
std::string ЦифрамиSha256(std::span<const std::uint8_t, 32> байты);

}  // namespace itemed
