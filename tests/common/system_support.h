#pragma once
// What the tests need from the system itself: running a built program as the user does, and (on
// Windows) a file another program holds open without sharing.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace itemed::test {

// Runs `программа` (a built executable beside the test, by its file name or full path) with
// `аргументы` in UTF-8, standard output and error sent to the two files. Returns the exit code
// (128 + signal when killed on POSIX).
int ЗапуститьПрограмму(const std::string& программа, const std::vector<std::string>& аргументы,
                       const std::filesystem::path& вывод, const std::filesystem::path& сообщения);

#ifdef _WIN32
// Whether a plain open for writing of the file succeeds (wine run as root ignores the read-only
// attribute, as Linux lets root write any file).
bool МожноПисать(const std::string& путь);

// The file held open with no sharing at all, as a game may hold its save, until destroyed.
class ЗанятыйФайл {
public:
    explicit ЗанятыйФайл(const std::string& путь);
    ~ЗанятыйФайл();
    ЗанятыйФайл(const ЗанятыйФайл&) = delete;
    ЗанятыйФайл& operator=(const ЗанятыйФайл&) = delete;
    bool Занят() const { return описатель_ != nullptr; }

private:
    void* описатель_ = nullptr;
};
#endif

}  // namespace itemed::test
