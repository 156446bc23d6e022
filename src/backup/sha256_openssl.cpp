#include "sha256.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <new>

// SHA-256 through OpenSSL's libcrypto. Its functions fail only when memory runs out.

namespace itemed {

struct СчетSha256::Состояние {
    EVP_MD_CTX* Счет = nullptr;
    ~Состояние() { EVP_MD_CTX_free(Счет); }
    void Начать() {
        if (EVP_DigestInit_ex(Счет, EVP_sha256(), nullptr) != 1) throw std::bad_alloc();
    }
};

СчетSha256::СчетSha256() : с_(std::make_unique<Состояние>()) {
    с_->Счет = EVP_MD_CTX_new();
    if (!с_->Счет) throw std::bad_alloc();
    с_->Начать();
}

СчетSha256::~СчетSha256() = default;
СчетSha256::СчетSha256(СчетSha256&&) noexcept = default;
СчетSha256& СчетSha256::operator=(СчетSha256&&) noexcept = default;

void СчетSha256::Добавить(std::span<const std::uint8_t> байты) {
    if (EVP_DigestUpdate(с_->Счет, байты.data(), байты.size()) != 1) throw std::bad_alloc();
}

std::string СчетSha256::Итог() {
    std::uint8_t итог[32];
    unsigned int длина = 0;
    if (EVP_DigestFinal_ex(с_->Счет, итог, &длина) != 1 || длина != sizeof итог) throw std::bad_alloc();
    с_->Начать();
    return ЦифрамиSha256(итог);
}

std::string Sha256(std::string_view байты) {
    // One call, no context to make: the journal takes one for each piece of 512 bytes.
    std::uint8_t итог[32];
    SHA256(reinterpret_cast<const unsigned char*>(байты.data()), байты.size(), итог);
    return ЦифрамиSha256(итог);
}

}  // namespace itemed
