#include "signals.h"

#include <atomic>

#include <windows.h>

namespace itemed::cli {

namespace {
// The console event that came while held, as its number + 1 (0: none). The handler runs on a thread
// of its own, hence the atomic.
std::atomic<DWORD> пришло{0};

BOOL WINAPI Удержать(DWORD событие) {
    DWORD ожидаемое = 0;
    пришло.compare_exchange_strong(ожидаемое, событие + 1);
    if (событие == CTRL_CLOSE_EVENT || событие == CTRL_LOGOFF_EVENT || событие == CTRL_SHUTDOWN_EVENT) {
        // The system ends the process once this handler returns: it waits here until the write is
        // whole and the program ends itself (the system allows some seconds for that).
        Sleep(INFINITE);
    }
    return TRUE;
}
}  // namespace

УдержаниеСигналов::УдержаниеСигналов() { держит_ = SetConsoleCtrlHandler(Удержать, TRUE) != 0; }

УдержаниеСигналов::~УдержаниеСигналов() { Отпустить(); }

std::string УдержаниеСигналов::Пришел() const {
    switch (пришло.load()) {
    case 0: return {};
    case CTRL_C_EVENT + 1: return "Ctrl+C";
    case CTRL_BREAK_EVENT + 1: return "Ctrl+Break";
    default: return "закрытие консоли";
    }
}

void УдержаниеСигналов::Отпустить() {
    if (!держит_) return;
    держит_ = false;
    SetConsoleCtrlHandler(Удержать, FALSE);
    // As the default handler ends a program on Ctrl+C.
    if (пришло.load() != 0) ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace itemed::cli
