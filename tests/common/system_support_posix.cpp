#include "system_support.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/wait.h>

extern char** environ;

namespace itemed::test {

int ЗапуститьПрограмму(const std::string& программа, const std::vector<std::string>& аргументы,
                       const std::filesystem::path& вывод, const std::filesystem::path& сообщения, int закрытый) {
    std::vector<std::string> всё{программа};
    всё.insert(всё.end(), аргументы.begin(), аргументы.end());
    std::vector<char*> argv;
    for (auto& а : всё) argv.push_back(а.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t действия;
    posix_spawn_file_actions_init(&действия);
    if (закрытый != 1)
        posix_spawn_file_actions_addopen(&действия, 1, вывод.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (закрытый != 2)
        posix_spawn_file_actions_addopen(&действия, 2, сообщения.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (закрытый >= 0) posix_spawn_file_actions_addclose(&действия, закрытый);
    pid_t pid = 0;
    const int ошибка = posix_spawn(&pid, программа.c_str(), &действия, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&действия);
    if (ошибка != 0) throw std::runtime_error("posix_spawn failed");
    int статус = 0;
    while (waitpid(pid, &статус, 0) < 0) {
    }
    return WIFEXITED(статус) ? WEXITSTATUS(статус) : 128 + WTERMSIG(статус);
}

МонтированиеТолькоДляЧтения::МонтированиеТолькоДляЧтения(const std::filesystem::path& папка,
                                                         const std::filesystem::path& точка)
    : точка_(точка) {
    if (mount(папка.c_str(), точка.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        отказ_ = std::string("bind mounts are not permitted here: ") + std::strerror(errno);
        return;
    }
    смонтировано_ = true;
    if (mount(nullptr, точка.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        отказ_ = std::string("read-only remount is not permitted here: ") + std::strerror(errno);
}

МонтированиеТолькоДляЧтения::~МонтированиеТолькоДляЧтения() {
    if (смонтировано_) umount2(точка_.c_str(), MNT_DETACH);
}

namespace {

// The effective capabilities of this thread: read, or set to `данные`.
bool Возможности(__user_cap_data_struct (&данные)[2], bool задать) {
    __user_cap_header_struct заголовок{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(задать ? SYS_capset : SYS_capget, &заголовок, данные) == 0;
}

}  // namespace

БезОбходаПрав::БезОбходаПрав() {
    __user_cap_data_struct данные[2]{};
    if (!Возможности(данные, false)) return;
    прежние_ = данные[0].effective;
    данные[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
    сброшены_ = Возможности(данные, true);
}

БезОбходаПрав::~БезОбходаПрав() {
    if (!сброшены_) return;
    __user_cap_data_struct данные[2]{};
    if (!Возможности(данные, false)) return;
    данные[0].effective = прежние_;
    Возможности(данные, true);
}

}  // namespace itemed::test
