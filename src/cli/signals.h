#pragma once
// Signals that wait while a command writes into a save.

#include <string>

namespace itemed::cli {

// While it lives, the signals that ask a program to end (SIGINT, SIGTERM and SIGHUP on POSIX; Ctrl+C,
// Ctrl+Break and the console's closing on Windows) wait: a write into the save runs to its end, or
// back to its start, before the program ends.
class УдержаниеСигналов {
public:
    УдержаниеСигналов();
    ~УдержаниеСигналов();
    УдержаниеСигналов(const УдержаниеСигналов&) = delete;
    УдержаниеСигналов& operator=(const УдержаниеСигналов&) = delete;
    // The name of a signal that came meanwhile ("SIGTERM"), or empty.
    std::string Пришел() const;
    // Lets the signals through: one that came meanwhile now ends the program as it asks (one the
    // program ignores, as under nohup, ends nothing).
    void Отпустить();

private:
    bool держит_ = false;
};

}  // namespace itemed::cli
