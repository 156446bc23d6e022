#include "system_support.h"

#include "file/text_win.h"

#include <stdexcept>
#include <windows.h>

namespace itemed::test {

namespace {

// One argument quoted so that CommandLineToArgvW (and the C runtime) give it back unchanged.
std::wstring Кавычки(const std::wstring& а) {
    if (!а.empty() && а.find_first_of(L" \t\n\v\"") == std::wstring::npos) return а;
    std::wstring итог = L"\"";
    std::size_t косых = 0;
    for (wchar_t c : а) {
        if (c == L'\\') {
            ++косых;
            continue;
        }
        итог.append(c == L'"' ? 2 * косых + 1 : косых, L'\\');
        косых = 0;
        итог += c;
    }
    итог.append(2 * косых, L'\\');
    return итог + L"\"";
}

HANDLE НаследуемыйФайл(const std::filesystem::path& путь) {
    SECURITY_ATTRIBUTES наследовать{sizeof наследовать, nullptr, TRUE};
    HANDLE h = CreateFileW(путь.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &наследовать,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + путь.string());
    return h;
}

}  // namespace

int ЗапуститьПрограмму(const std::string& программа, const std::vector<std::string>& аргументы,
                       const std::filesystem::path& вывод, const std::filesystem::path& сообщения, int закрытый) {
    if (закрытый >= 0) throw std::runtime_error("no closed standard streams on Windows");
    // The program is looked for beside the test executable: both are built into the same bin/.
    wchar_t свой[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(nullptr, свой, MAX_PATH * 4);
    const std::filesystem::path exe =
        std::filesystem::path(std::wstring(свой, n)).parent_path() / std::filesystem::path(программа).filename();
    std::wstring строка = Кавычки(exe.wstring());
    for (const auto& а : аргументы) строка += L" " + Кавычки(ВШирокую(а));

    HANDLE выход = НаследуемыйФайл(вывод);
    HANDLE ошибки = НаследуемыйФайл(сообщения);
    STARTUPINFOW старт{};
    старт.cb = sizeof старт;
    старт.dwFlags = STARTF_USESTDHANDLES;
    старт.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    старт.hStdOutput = выход;
    старт.hStdError = ошибки;
    PROCESS_INFORMATION процесс{};
    const BOOL ок =
        CreateProcessW(exe.c_str(), строка.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &старт, &процесс);
    CloseHandle(выход);
    CloseHandle(ошибки);
    if (!ок) throw std::runtime_error("CreateProcessW failed: " + ТекстОшибкиWin32(GetLastError()));
    WaitForSingleObject(процесс.hProcess, INFINITE);
    DWORD код = 0;
    GetExitCodeProcess(процесс.hProcess, &код);
    CloseHandle(процесс.hProcess);
    CloseHandle(процесс.hThread);
    return static_cast<int>(код);
}

bool МожноПисать(const std::string& путь) {
    HANDLE h = CreateFileW(ПутьДляWin32(путь).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

ЗанятыйФайл::ЗанятыйФайл(const std::string& путь) {
    HANDLE h = CreateFileW(ПутьДляWin32(путь).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) описатель_ = h;
}

ЗанятыйФайл::~ЗанятыйФайл() {
    if (описатель_) CloseHandle(static_cast<HANDLE>(описатель_));
}

}  // namespace itemed::test
