#pragma once
// Which mounted file systems the drive list shows on a POSIX desktop: the places a file manager
// shows. "/" first, then other disks and removable media (/media/<user>/..., /run/media/<user>/...,
// /mnt/...) in path order; never a snap's squashfs image, /boot or /boot/efi, a FUSE portal or gvfs
// under /run/user/, a pseudo or image file system, a system folder (/proc, /sys, /dev, /run, /var,
// /etc, /usr, /tmp, /snap), or a second mount of a device already listed (a btrfs subvolume, a bind
// mount). The window gathers the mounts; this decides, so tests feed it tables.

#include <string>
#include <vector>

namespace itemed {

struct ТочкаМонтирования {
    std::string Путь;        // where it is mounted: "/", "/media/anna/SD"
    std::string ТипФС;       // "ext4", "btrfs", "squashfs", "fuse.portal"...
    std::string Устройство;  // "/dev/sda1", "/dev/loop3", "tmpfs", "server:/export"
};

// The mount points to list, "/" first (whether or not it is among `точки`), the rest sorted by path.
std::vector<std::string> МестаДисков(const std::vector<ТочкаМонтирования>& точки);

}  // namespace itemed
