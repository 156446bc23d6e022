#include "drive_places.h"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>

namespace itemed {
namespace {

// File systems that hold no user's files: the kernel's views, memory, and read-only images that
// packages mount (a snap is one squashfs per revision).
constexpr std::array<std::string_view, 30> НеДиски = {
    "autofs",  "binfmt_misc", "bpf",      "cgroup",     "cgroup2",     "configfs",       "cramfs",    "debugfs",
    "devpts",  "devtmpfs",    "efivarfs", "erofs",      "fusectl",     "hugetlbfs",      "mqueue",    "nsfs",
    "overlay", "proc",        "pstore",   "ramfs",      "rpc_pipefs",  "securityfs",     "selinuxfs", "squashfs",
    "sysfs",   "tmpfs",       "tracefs",  "fuse.lxcfs", "fuse.portal", "fuse.gvfsd-fuse"};

// Folders of the system itself: what is mounted below them is the system's business. /run/media is
// where removable media appear and stays; /boot and /boot/efi go with /boot, /esp and /efi are the EFI
// partition.
constexpr std::array<std::string_view, 12> СистемныеПапки = {"/boot", "/dev", "/efi", "/etc", "/proc", "/run",
                                                             "/snap", "/sys", "/tmp", "/usr", "/var",  "/esp"};

bool Внутри(std::string_view путь, std::string_view папка) {
    return путь == папка || (путь.starts_with(папка) && путь.size() > папка.size() && путь[папка.size()] == '/');
}

bool Показывать(const ТочкаМонтирования& т) {
    if (т.Путь.empty() || т.Путь.front() != '/' || т.Путь == "/") return false;
    if (std::find(НеДиски.begin(), НеДиски.end(), т.ТипФС) != НеДиски.end()) return false;
    if (т.ТипФС == "fuse.snapfuse") return false;
    if (Внутри(т.Путь, "/run/media")) return т.Путь != "/run/media";
    for (std::string_view папка : СистемныеПапки)
        if (Внутри(т.Путь, папка)) return false;
    return true;
}

}  // namespace

std::vector<std::string> МестаДисков(const std::vector<ТочкаМонтирования>& точки) {
    std::vector<ТочкаМонтирования> порядок = точки;
    std::stable_sort(порядок.begin(), порядок.end(),
                     [](const ТочкаМонтирования& а, const ТочкаМонтирования& б) { return а.Путь < б.Путь; });
    std::vector<std::string> места{"/"};
    std::set<std::string> устройства;  // of what is listed: a second mount of one is no other disk
    for (const ТочкаМонтирования& т : порядок)
        if (т.Путь == "/" && !т.Устройство.empty()) устройства.insert(т.Устройство);
    for (const ТочкаМонтирования& т : порядок) {
        if (!Показывать(т)) continue;
        if (std::find(места.begin(), места.end(), т.Путь) != места.end()) continue;
        if (!т.Устройство.empty() && !устройства.insert(т.Устройство).second) continue;
        места.push_back(т.Путь);
    }
    return места;
}

}  // namespace itemed
