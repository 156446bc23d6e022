#include "sha256.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace itemed {

namespace {

constexpr std::uint32_t КонстантыSha256[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

}  // namespace

void СчетSha256::Блок(const std::uint8_t* блок) {
    const auto вращ = [](std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); };
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
        w[i] = 0;
        for (int j = 0; j < 4; ++j) w[i] = (w[i] << 8) | блок[4 * i + j];
    }
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 = вращ(w[i - 15], 7) ^ вращ(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 = вращ(w[i - 2], 17) ^ вращ(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4], f = h_[5], g = h_[6], hh = h_[7];
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t S1 = вращ(e, 6) ^ вращ(e, 11) ^ вращ(e, 25);
        const std::uint32_t ch = (e & f) ^ (~e & g);
        const std::uint32_t t1 = hh + S1 + ch + КонстантыSha256[i] + w[i];
        const std::uint32_t S0 = вращ(a, 2) ^ вращ(a, 13) ^ вращ(a, 22);
        const std::uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
        const std::uint32_t t2 = S0 + maj;
        hh = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    h_[0] += a;
    h_[1] += b;
    h_[2] += c;
    h_[3] += d;
    h_[4] += e;
    h_[5] += f;
    h_[6] += g;
    h_[7] += hh;
}

void СчетSha256::Добавить(std::span<const std::uint8_t> байты) {
    всего_ += байты.size();
    std::size_t i = 0;
    if (вХвосте_ > 0) {
        const std::size_t взять = std::min(байты.size(), sizeof хвост_ - вХвосте_);
        std::memcpy(хвост_ + вХвосте_, байты.data(), взять);
        вХвосте_ += взять;
        i = взять;
        if (вХвосте_ < sizeof хвост_) return;
        Блок(хвост_);
        вХвосте_ = 0;
    }
    for (; i + 64 <= байты.size(); i += 64) Блок(байты.data() + i);
    std::memcpy(хвост_, байты.data() + i, байты.size() - i);
    вХвосте_ = байты.size() - i;
}

std::string СчетSha256::Итог() {
    const std::uint64_t бит = всего_ * 8;
    std::uint8_t добавка[72] = {0x80};
    const std::size_t нулей = (вХвосте_ < 56 ? 56 - вХвосте_ : 120 - вХвосте_);
    for (int i = 0; i < 8; ++i)
        добавка[нулей + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(бит >> (56 - 8 * i));
    Добавить(std::span(добавка, нулей + 8));
    std::string итог;
    char цифры[9];
    for (const std::uint32_t слово : h_) {
        std::snprintf(цифры, sizeof цифры, "%08x", слово);
        итог += цифры;
    }
    return итог;
}

std::string Sha256(std::string_view байты) {
    СчетSha256 счет;
    счет.Добавить(std::span(reinterpret_cast<const std::uint8_t*>(байты.data()), байты.size()));
    return счет.Итог();
}

}  // namespace itemed
