// The drive list's choice of mount points, fed with the mounts of real desktops as /proc/self/mounts
// lists them (shortened): what a file manager shows as places stays, the rest goes.

#include "common/case_names.h"
#include "places/drive_places.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace itemed::test {
namespace {

using Места = std::vector<std::string>;

// One mount table and the places expected from it. In every row the root comes first, then the
// others in byte order: "/data" before "/run/media/ivan/DATA" although the table lists them the
// other way round.
struct СлучайМест {
    const char* Имя;
    // Each entry is written as mount point, file system type and source, as the rows read.
    std::vector<ТочкаМонтирования> Точки;
    // Compared whole, so order, duplicates and the root's place all count.
    Места Ждём;
};
// Lets gtest print a failing row by its name instead of its mount list.
void PrintTo(const СлучайМест& с, std::ostream* os) { *os << с.Имя; }

// The kernel's and systemd's own mounts, on every Linux desktop.
std::vector<ТочкаМонтирования> СПсевдо(std::vector<ТочкаМонтирования> точки) {
    // No expected list names any of these mounts, so every row built with СПсевдо also checks that
    // they are all left out.
    const std::vector<ТочкаМонтирования> псевдо = {
        {"/proc", "proc", "proc"},
        {"/sys", "sysfs", "sysfs"},
        {"/dev", "devtmpfs", "udev"},
        {"/dev/pts", "devpts", "devpts"},
        {"/dev/shm", "tmpfs", "tmpfs"},
        {"/run", "tmpfs", "tmpfs"},
        {"/run/lock", "tmpfs", "tmpfs"},
        {"/sys/fs/cgroup", "cgroup2", "cgroup2"},
        {"/sys/firmware/efi/efivars", "efivarfs", "efivarfs"},
        {"/proc/sys/fs/binfmt_misc", "autofs", "systemd-1"},
        {"/dev/mqueue", "mqueue", "mqueue"},
        {"/dev/hugepages", "hugetlbfs", "hugetlbfs"},
        {"/sys/kernel/debug", "debugfs", "debugfs"},
        {"/sys/kernel/tracing", "tracefs", "tracefs"},
        {"/sys/fs/fuse/connections", "fusectl", "fusectl"},
        {"/sys/kernel/config", "configfs", "configfs"},
        {"/sys/fs/bpf", "bpf", "bpf"},
        {"/sys/fs/pstore", "pstore", "pstore"},
        {"/tmp", "tmpfs", "tmpfs"},
    };
    // Appended after the row's own mounts, so the pseudo mounts come last, as they never do in a
    // real table; the expected order must not depend on input order.
    точки.insert(точки.end(), псевдо.begin(), псевдо.end());
    return точки;
}

// Parameterised over СлучайМест rows.
class МестаДляСписка : public ::testing::TestWithParam<СлучайМест> {};

// Feeds the row's mounts to МестаДисков and compares the whole returned list with the expected
// one.
TEST_P(МестаДляСписка, КакВФайловомМенеджере) { EXPECT_EQ(МестаДисков(GetParam().Точки), GetParam().Ждём); }

// The rows keep the root, removable media under /media and /run/media, and disks on /mnt, /data or
// /work. They drop boot, EFI and snap mounts, /var, /etc and the Steam Deck's offload binds. /home
// stays on the Steam Deck, where it has a device of its own, but not on Fedora, where it shares
// the root's device. The root is listed even when absent, and /runner and /bootleg stay although
// /run and /boot go. /snap goes even on a fuse file system.
const СлучайМест СлучаиМест[] = {
    {"UbuntuDesktopWithSnaps",
     СПсевдо({
         {"/", "ext4", "/dev/nvme0n1p2"},
         {"/boot/efi", "vfat", "/dev/nvme0n1p1"},
         {"/snap/core22/1380", "squashfs", "/dev/loop0"},
         {"/snap/firefox/4173", "squashfs", "/dev/loop1"},
         {"/snap/gnome-42-2204/176", "squashfs", "/dev/loop2"},
         {"/snap/gtk-common-themes/1535", "squashfs", "/dev/loop3"},
         {"/snap/snapd/21465", "squashfs", "/dev/loop4"},
         {"/snap/snap-store/1113", "squashfs", "/dev/loop5"},
         {"/var/snap/firefox/common/host-hunspell", "ext4", "/dev/nvme0n1p2"},
         {"/run/snapd/ns", "tmpfs", "tmpfs"},
         {"/run/snapd/ns/snap-store.mnt", "nsfs", "nsfs"},
         {"/run/user/1000", "tmpfs", "tmpfs"},
         {"/run/user/1000/doc", "fuse.portal", "portal"},
         {"/run/user/1000/gvfs", "fuse.gvfsd-fuse", "gvfsd-fuse"},
         {"/media/anna/USB STICK", "vfat", "/dev/sda1"},
         {"/media/anna/Игры", "ntfs3", "/dev/sdb2"},
         {"/mnt/backup", "ext4", "/dev/sdc1"},
     }),
     {"/", "/media/anna/USB STICK", "/media/anna/Игры", "/mnt/backup"}},
    {"FedoraWithBtrfsSubvolumes",
     СПсевдо({
         {"/", "btrfs", "/dev/nvme0n1p3"},
         {"/home", "btrfs", "/dev/nvme0n1p3"},  // a subvolume of the root's file system
         {"/boot", "ext4", "/dev/nvme0n1p2"},
         {"/boot/efi", "vfat", "/dev/nvme0n1p1"},
         {"/var/lib/snapd/snap", "btrfs", "/dev/nvme0n1p3"},
         {"/sys/fs/selinux", "selinuxfs", "selinuxfs"},
         {"/var/lib/nfs/rpc_pipefs", "rpc_pipefs", "sunrpc"},
         {"/run/user/1000/doc", "fuse.portal", "portal"},
         {"/run/media/ivan/DATA", "exfat", "/dev/sda1"},
         {"/data", "xfs", "/dev/sdb1"},
     }),
     {"/", "/data", "/run/media/ivan/DATA"}},
    {"SteamDeckWithSdCard",
     СПсевдо({
         {"/", "btrfs", "/dev/nvme0n1p4"},
         {"/etc", "overlay", "overlay"},
         {"/var", "ext4", "/dev/nvme0n1p6"},
         {"/home", "ext4", "/dev/nvme0n1p8"},
         {"/opt", "ext4", "/dev/nvme0n1p8"},  // bound from /home/.steamos/offload
         {"/root", "ext4", "/dev/nvme0n1p8"},
         {"/srv", "ext4", "/dev/nvme0n1p8"},
         {"/usr/lib/debug", "ext4", "/dev/nvme0n1p8"},
         {"/var/lib/flatpak", "ext4", "/dev/nvme0n1p8"},
         {"/esp", "vfat", "/dev/nvme0n1p2"},
         {"/efi", "vfat", "/dev/nvme0n1p3"},
         {"/run/media/deck/SD", "ext4", "/dev/mmcblk0p1"},
         {"/run/user/1000/doc", "fuse.portal", "portal"},
     }),
     {"/", "/home", "/run/media/deck/SD"}},
    {"Container",
     {
         {"/", "overlay", "overlay"},
         {"/proc", "proc", "proc"},
         {"/dev", "tmpfs", "tmpfs"},
         {"/dev/pts", "devpts", "devpts"},
         {"/sys", "sysfs", "sysfs"},
         {"/sys/fs/cgroup", "cgroup2", "cgroup"},
         {"/dev/shm", "tmpfs", "shm"},
         {"/dev/mqueue", "mqueue", "mqueue"},
         {"/proc/cpuinfo", "fuse.lxcfs", "lxcfs"},
         {"/etc/hosts", "ext4", "/dev/sda1"},
         {"/etc/resolv.conf", "ext4", "/dev/sda1"},
         {"/work", "ext4", "/dev/sda1"},  // a volume from the host
         {"/proc/acpi", "tmpfs", "tmpfs"},
     },
     {"/", "/work"}},
    // The root is listed even where the system reports no mount for it, and only once.
    {"NoRootReported", {{"/mnt/games", "ext4", "/dev/sdb1"}}, {"/", "/mnt/games"}},
    {"NothingMounted", {}, {"/"}},
    // A folder whose name only begins like a system folder's is no system folder.
    {"NamesThatOnlyBeginLikeSystemFolders",
     {{"/", "ext4", "/dev/sda2"}, {"/runner", "ext4", "/dev/sdb1"}, {"/bootleg", "ext4", "/dev/sdc1"}},
     {"/", "/bootleg", "/runner"}},
    {"SnapOnFuse", {{"/", "ext4", "/dev/sda2"}, {"/snap/core/1", "fuse.snapfuse", "snapfuse"}}, {"/"}},
};

// Each row becomes its own test, named through ИмяИзСлучая. The container row lists its own pseudo
// mounts instead of calling СПсевдо.
INSTANTIATE_TEST_SUITE_P(Случаи, МестаДляСписка, ::testing::ValuesIn(СлучаиМест), ИмяИзСлучая{});

}  // namespace
}  // namespace itemed::test
