#include "signals.h"

#include <csignal>
#include <utility>

namespace itemed::cli {

namespace {
sigset_t Удерживаемые() {
    sigset_t набор;
    sigemptyset(&набор);
    sigaddset(&набор, SIGINT);
    sigaddset(&набор, SIGTERM);
    sigaddset(&набор, SIGHUP);
    return набор;
}
// A signal the program ignores (started under nohup, or in the background by a shell that ignores
// SIGINT there) ends nothing when it is let through.
bool Пропускается(int сигнал) {
    struct sigaction как {};
    return sigaction(сигнал, nullptr, &как) == 0 && !(как.sa_flags & SA_SIGINFO) && как.sa_handler == SIG_IGN;
}
}  // namespace

УдержаниеСигналов::УдержаниеСигналов() {
    const sigset_t набор = Удерживаемые();
    держит_ = sigprocmask(SIG_BLOCK, &набор, nullptr) == 0;
}

УдержаниеСигналов::~УдержаниеСигналов() { Отпустить(); }

std::string УдержаниеСигналов::Пришел() const {
    sigset_t ждут;
    if (!держит_ || sigpending(&ждут) != 0) return {};
    for (const auto& [сигнал, имя] :
         {std::pair{SIGINT, "SIGINT"}, std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGHUP, "SIGHUP"}})
        if (sigismember(&ждут, сигнал) == 1 && !Пропускается(сигнал)) return имя;
    return {};
}

void УдержаниеСигналов::Отпустить() {
    if (!держит_) return;
    держит_ = false;
    const sigset_t набор = Удерживаемые();
    // A signal that waited is delivered here, with its own disposition: by default it ends the
    // program, with the status that says which signal ended it.
    sigprocmask(SIG_UNBLOCK, &набор, nullptr);
}

}  // namespace itemed::cli
