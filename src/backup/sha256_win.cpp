/*
 * Computes SHA-256 through CNG, with one algorithm provider shared by every count and one hash
 * object for each СчетSha256. Начать destroys any current hash object and creates a fresh one, so
 * the constructor and Итог both leave a count ready for Добавить. Sha256 runs a single count over
 * the whole string.
 */
#include "sha256.h"

#include <windows.h>
#include <bcrypt.h>

#include <new>

// SHA-256 through Windows' CNG (bcrypt.dll). Its functions fail only when memory runs out.

namespace itemed {

namespace {

BCRYPT_ALG_HANDLE АлгоритмSha256() {
    // A function-local static, so the provider is opened on the first call only and kept for the
    // process; if the open throws, the next call tries again.
    static const BCRYPT_ALG_HANDLE алгоритм = [] {
        BCRYPT_ALG_HANDLE а = nullptr;
        if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&а, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
            throw std::bad_alloc();
        return а;
    }();
    return алгоритм;
}

}  // namespace

struct СчетSha256::Состояние {
    BCRYPT_HASH_HANDLE Счет = nullptr;
    ~Состояние() {
        if (Счет) BCryptDestroyHash(Счет);
    }
    void Начать() {
        if (Счет) BCryptDestroyHash(Счет);
        Счет = nullptr;
        if (!BCRYPT_SUCCESS(BCryptCreateHash(АлгоритмSha256(), &Счет, nullptr, 0, nullptr, 0, 0)))
            throw std::bad_alloc();
    }
};

СчетSha256::СчетSha256() : с_(std::make_unique<Состояние>()) { с_->Начать(); }

СчетSha256::~СчетSha256() = default;
СчетSha256::СчетSha256(СчетSha256&&) noexcept = default;
СчетSha256& СчетSha256::operator=(СчетSha256&&) noexcept = default;

void СчетSha256::Добавить(std::span<const std::uint8_t> байты) {
    // BCryptHashData takes at most 4 GiB a call.
    constexpr std::size_t Наибольший = std::size_t{1} << 30;
    while (!байты.empty()) {
        // Pieces of at most 1 GiB: a 2.5 GiB span goes as 1, 1 and 0.5 GiB, each of which fits in
        // ULONG, so the cast loses nothing.
        const std::size_t n = байты.size() < Наибольший ? байты.size() : Наибольший;
        if (!BCRYPT_SUCCESS(BCryptHashData(с_->Счет, const_cast<PUCHAR>(байты.data()), static_cast<ULONG>(n), 0)))
            throw std::bad_alloc();
        байты = байты.subspan(n);
    }
}

std::string СчетSha256::Итог() {
    std::uint8_t итог[32];
    if (!BCRYPT_SUCCESS(BCryptFinishHash(с_->Счет, итог, sizeof итог, 0))) throw std::bad_alloc();
    // Replaces the finished hash object, so the next Добавить begins a new count, as the header
    // promises.
    с_->Начать();
    return ЦифрамиSha256(итог);
}

std::string Sha256(std::string_view байты) {
    СчетSha256 счет;
    счет.Добавить(std::span(reinterpret_cast<const std::uint8_t*>(байты.data()), байты.size()));
    return счет.Итог();
}

}  // namespace itemed
