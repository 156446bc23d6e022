#include "platform.h"

#include "file/text_win.h"

#include <iostream>
#include <streambuf>
#include <windows.h>
#include <shellapi.h>

namespace itemed::cli {

namespace {

// Standard output or error as a stream buffer over the handle itself, past the C runtime's text mode:
// a console gets the text through WriteConsoleW (UTF-16, so Cyrillic shows whatever the console's
// code page); a file or a pipe gets the UTF-8 bytes as they are, with no CR put before LF.
class ВыводWin32 final : public std::streambuf {
public:
    explicit ВыводWin32(DWORD какой) : описатель_(GetStdHandle(какой)) {
        DWORD режим = 0;
        консоль_ = описатель_ && описатель_ != INVALID_HANDLE_VALUE && GetConsoleMode(описатель_, &режим);
    }

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return sync() == 0 ? 0 : c;
        буфер_ += traits_type::to_char_type(c);
        if (буфер_.size() >= 64 * 1024 && sync() != 0) return traits_type::eof();
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        буфер_.append(s, static_cast<std::size_t>(n));
        if (буфер_.size() >= 64 * 1024 && sync() != 0) return 0;
        return n;
    }
    int sync() override {
        if (буфер_.empty()) return 0;
        if (!описатель_ || описатель_ == INVALID_HANDLE_VALUE) return -1;
        if (!консоль_) {
            const bool ок = ЗаписатьВсё(буфер_.data(), буфер_.size());
            буфер_.clear();
            return ок ? 0 : -1;
        }
        // A character split between two writes waits for its remaining bytes.
        std::size_t целых = буфер_.size();
        std::size_t назад = 0;
        while (назад < 4 && назад < целых && (static_cast<unsigned char>(буфер_[целых - 1 - назад]) & 0xC0) == 0x80)
            ++назад;
        if (назад < целых) {
            const auto ведущий = static_cast<unsigned char>(буфер_[целых - 1 - назад]);
            const std::size_t длина = ведущий >= 0xF0 ? 4 : ведущий >= 0xE0 ? 3 : ведущий >= 0xC0 ? 2 : 1;
            if (длина > назад + 1) целых -= назад + 1;
        }
        const std::wstring текст = ВШирокую(std::string_view(буфер_).substr(0, целых));
        буфер_.erase(0, целых);
        const wchar_t* p = текст.data();
        std::size_t осталось = текст.size();
        while (осталось > 0) {
            DWORD n = 0;
            if (!WriteConsoleW(описатель_, p, static_cast<DWORD>(std::min<std::size_t>(осталось, 8192)), &n,
                               nullptr) ||
                n == 0)
                return -1;
            p += n;
            осталось -= n;
        }
        return 0;
    }

private:
    bool ЗаписатьВсё(const char* p, std::size_t сколько) {
        while (сколько > 0) {
            DWORD n = 0;
            if (!WriteFile(описатель_, p, static_cast<DWORD>(std::min<std::size_t>(сколько, 1u << 20)), &n, nullptr) ||
                n == 0)
                return false;
            p += n;
            сколько -= n;
        }
        return true;
    }

    HANDLE описатель_;
    bool консоль_ = false;
    std::string буфер_;
};

} // namespace

std::vector<std::string> АргументыКоманды(int argc, char** argv) {
    // The wide command line is the one the user typed, whatever the code page; argv is only the
    // fallback should the system not give it.
    int n = 0;
    wchar_t** широкие = CommandLineToArgvW(GetCommandLineW(), &n);
    if (!широкие) return {argv + 1, argv + argc};
    std::vector<std::string> итог;
    for (int i = 1; i < n; ++i) итог.push_back(ВUtf8(широкие[i]));
    LocalFree(широкие);
    return итог;
}

void ПодготовитьВывод() {
    // Never freed: the streams are flushed once more after main returns.
    std::cout.rdbuf(new ВыводWin32(STD_OUTPUT_HANDLE));
    std::cerr.rdbuf(new ВыводWin32(STD_ERROR_HANDLE));
}

} // namespace itemed::cli
