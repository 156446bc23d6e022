#pragma once
// What the tests need from the system itself: running a built program as the user does, (on POSIX)
// a read-only view of a folder, and (on Windows) a file another program holds open without sharing.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace itemed::test {

// Runs `программа` (a built executable beside the test, by its file name or full path) with
// `аргументы` in UTF-8, standard output and error sent to the two files. Returns the exit code
// (128 + signal when killed on POSIX). `закрытый` (0, 1 or 2; POSIX only) starts the program with
// that standard descriptor closed, and its file is then not made.
int ЗапуститьПрограмму(const std::string& программа, const std::vector<std::string>& аргументы,
                       const std::filesystem::path& вывод, const std::filesystem::path& сообщения,
                       int закрытый = -1);

#ifndef _WIN32
// `папка` seen again at `точка` through a read-only bind mount, until destroyed: as root, where file
// modes stop no write, only such a mount does. Bind mounts need privileges; where they are not
// permitted, Отказ() says which step failed and why, and nothing is mounted.
class МонтированиеТолькоДляЧтения {
public:
    МонтированиеТолькоДляЧтения(const std::filesystem::path& папка, const std::filesystem::path& точка);
    ~МонтированиеТолькоДляЧтения();
    МонтированиеТолькоДляЧтения(const МонтированиеТолькоДляЧтения&) = delete;
    МонтированиеТолькоДляЧтения& operator=(const МонтированиеТолькоДляЧтения&) = delete;
    const std::string& Отказ() const { return отказ_; }

private:
    std::filesystem::path точка_;
    bool смонтировано_ = false;
    std::string отказ_;
};

// Until destroyed, this thread meets file permissions as any user does, root too: the capabilities
// that override them leave its effective set (only a folder's mode can then make it unreadable, and
// a sticky folder keeps another owner's file from being removed).
class БезОбходаПрав {
public:
    БезОбходаПрав();
    ~БезОбходаПрав();
    БезОбходаПрав(const БезОбходаПрав&) = delete;
    БезОбходаПрав& operator=(const БезОбходаПрав&) = delete;

private:
    unsigned прежние_ = 0;
    bool сброшены_ = false;
};
#endif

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
