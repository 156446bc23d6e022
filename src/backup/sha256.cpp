/*
 * Turns a 32-byte digest into 64 lower-case hexadecimal digits, high half of each byte first: byte
 * 0xA5 becomes "a5".
 */
#include "sha256.h"

namespace itemed {

std::string ЦифрамиSha256(std::span<const std::uint8_t, 32> байты) {
    constexpr char цифры[] = "0123456789abcdef";
    std::string итог(64, '0');
    for (std::size_t i = 0; i < байты.size(); ++i) {
        итог[2 * i] = цифры[байты[i] >> 4];
        итог[2 * i + 1] = цифры[байты[i] & 0xF];
    }
    return итог;
}

}  // namespace itemed
