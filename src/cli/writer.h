#pragma once
// Every byte the command line prints goes through a writer: one for data (stdout), one for messages
// (stderr). The writer stops at the first failed write and remembers why, so a command can end at
// once when its reader has gone away.

#include <iosfwd>
#include <string>
#include <string_view>

namespace itemed::cli {

class Писатель {
public:
    virtual ~Писатель() = default;
    // Appends text; does nothing once a write has failed.
    void Записать(std::string_view текст);
    // Hands everything appended so far to the system. False once a write has failed.
    bool Сбросить();
    // A write has failed: nothing more goes out.
    bool Сломан() const { return код_ != 0; }
    // The reader went away (a closed pipe): the run ends quietly.
    bool ЧитательУшел() const;
    // errno-style code of the failed write (0: none).
    int КодОшибки() const { return код_; }

protected:
    // Writes all of `текст` or returns the errno-style reason.
    virtual int ЗаписатьВсё(std::string_view текст) = 0;

private:
    static constexpr std::size_t РазмерБуфера = 64 * 1024;
    std::string буфер_;
    int код_ = 0;
};

// A descriptor, written with write(2). SIGPIPE may be ignored: a closed pipe is then EPIPE.
// On Windows (writer_win.cpp) the descriptor's handle: a console gets the text through WriteConsoleW,
// a file or a pipe the UTF-8 bytes as they are, with no CR put before LF.
class ПисательДескриптора final : public Писатель {
public:
    explicit ПисательДескриптора(int fd) : fd_(fd) {}
    ~ПисательДескриптора() override { Сбросить(); }

private:
    int ЗаписатьВсё(std::string_view текст) override;
    int fd_;
#ifdef _WIN32
    std::string неполный_;  // the start of a character whose other bytes come with the next write
#endif
};

// A C++ stream, for running commands in-process in tests.
class ПисательПотока final : public Писатель {
public:
    explicit ПисательПотока(std::ostream& поток) : поток_(поток) {}
    ~ПисательПотока() override { Сбросить(); }

private:
    int ЗаписатьВсё(std::string_view текст) override;
    std::ostream& поток_;
};

}  // namespace itemed::cli
