// Loaded into the command-line program with LD_PRELOAD by the tests of interrupted writes: it counts
// the program's writes into the file whose path ends with $ITEMED_FAULT_FILE and, at the write
// numbered $ITEMED_FAULT_AT (from 1), does $ITEMED_FAULT_DO before that write:
//   kill        SIGKILL to itself: the write never happens, nor anything after it
//   INT, TERM, HUP
//               that signal to itself, then the write goes on (a program that holds the signal ends
//               once its file is whole)
//   replace     the file copied and the copy renamed over the path, as a game saving does; the
//               write goes on into the file the program has open
//   sleep       a pause of $ITEMED_FAULT_MS milliseconds, holding whatever the program holds
//   rewrite     the whole file as it was at the program's first write written back in place, as a
//               game saving the state it loaded does; the write goes on
//   rewrite-after
//               the same right after that write instead of before it
//   grow        (no write counted) when a backup's copy first writes into the store, right after
//               its first read out of the file, one byte appended to the file, as a game saving then
//               would: the bytes copied are still those read before
//   copy-TERM   (no write counted) SIGTERM to itself there
//   copy-kill   (no write counted) SIGKILL to itself there
// With $ITEMED_FAULT_FLOCK set, every flock on that file fails with ENOLCK, as on a file system
// without locks; with $ITEMED_FAULT_DIRSYNC set, every fsync of a folder fails with EIO.
// The program's own code is not changed: these are the same binaries the player runs.
#include <dlfcn.h>
#include <errno.h>
#include <climits>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

namespace {

int counted;

int is_target(int fd, char* path, size_t size) {
    const char* suffix = getenv("ITEMED_FAULT_FILE");
    if (!suffix) return 0;
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, size - 1);
    if (n <= 0) return 0;
    path[n] = 0;
    const size_t len = strlen(suffix);
    return static_cast<size_t>(n) >= len && strcmp(path + n - len, suffix) == 0;
}

void replace_file(const char* path) {
    char copy[PATH_MAX + 16];
    snprintf(copy, sizeof copy, "%s.game", path);
    const int in = open(path, O_RDONLY);
    const int out = open(copy, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    char buf[65536];
    ssize_t n;
    off_t at = 0;
    while ((n = pread(in, buf, sizeof buf, at)) > 0) {
        if (write(out, buf, static_cast<size_t>(n)) != n) break;
        at += n;
    }
    fsync(out);
    close(in);
    close(out);
    rename(copy, path);
}

// The file as it was at the first write, for "rewrite".
char* first_state;
ssize_t first_size;

void remember_file(const char* path) {
    const int in = open(path, O_RDONLY);
    if (in < 0) return;
    const off_t size = lseek(in, 0, SEEK_END);
    first_state = static_cast<char*>(malloc(static_cast<size_t>(size) + 1));
    first_size = first_state ? pread(in, first_state, static_cast<size_t>(size), 0) : -1;
    close(in);
}

void rewrite_file(const char* path) {
    const int out = open(path, O_WRONLY);
    if (out < 0 || first_size < 0) return;
    const ssize_t written = write(out, first_state, static_cast<size_t>(first_size));
    (void)written;
    fsync(out);
    close(out);
}

void before_write(int fd) {
    char path[PATH_MAX];
    if (!is_target(fd, path, sizeof path)) return;
    const char* at = getenv("ITEMED_FAULT_AT");
    const char* what = getenv("ITEMED_FAULT_DO");
    if (!at || !what) return;
    if (++counted == 1 && strncmp(what, "rewrite", 7) == 0) remember_file(path);
    if (counted != std::atoi(at)) return;
    if (strcmp(what, "rewrite") == 0) rewrite_file(path);
    if (strcmp(what, "kill") == 0) kill(getpid(), SIGKILL);
    if (strcmp(what, "INT") == 0) kill(getpid(), SIGINT);
    if (strcmp(what, "TERM") == 0) kill(getpid(), SIGTERM);
    if (strcmp(what, "HUP") == 0) kill(getpid(), SIGHUP);
    if (strcmp(what, "replace") == 0) replace_file(path);
    if (strcmp(what, "sleep") == 0) {
        const char* ms = getenv("ITEMED_FAULT_MS");
        const long m = ms ? atol(ms) : 1000;
        struct timespec t = {m / 1000, (m % 1000) * 1000000L};
        while (nanosleep(&t, &t) != 0) {
        }
    }
}

char last_read[PATH_MAX];  // the file last read, when it is the target

void after_read(int fd) {
    char path[PATH_MAX];
    if (is_target(fd, path, sizeof path)) memcpy(last_read, path, sizeof path);
}

// A write into a backup's temporary file ("items.000.new.<…>.tmp" in the store) is the copy's.
void before_copy_write(int fd) {
    static int grown;
    char path[PATH_MAX];
    const char* what = getenv("ITEMED_FAULT_DO");
    if (grown || !what || !last_read[0]) return;
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return;
    path[n] = 0;
    if (!strstr(path, "/items.000.new.")) return;
    if (strcmp(what, "copy-TERM") == 0 || strcmp(what, "copy-kill") == 0) {
        grown = 1;
        kill(getpid(), what[5] == 'T' ? SIGTERM : SIGKILL);
        return;
    }
    if (strcmp(what, "grow") != 0) return;
    grown = 1;
    const int out = open(last_read, O_WRONLY | O_APPEND);
    if (out < 0) return;
    const ssize_t written = ::write(out, "x", 1);
    (void)written;
    close(out);
}

}  // namespace

extern "C" ssize_t pread(int fd, void* buf, size_t count, off_t offset) {
    static ssize_t (*real)(int, void*, size_t, off_t);
    if (!real) real = reinterpret_cast<ssize_t (*)(int, void*, size_t, off_t)>(dlsym(RTLD_NEXT, "pread"));
    const ssize_t n = real(fd, buf, count, offset);
    const int saved = errno;
    after_read(fd);
    errno = saved;
    return n;
}

extern "C" ssize_t pread64(int fd, void* buf, size_t count, off_t offset) {
    static ssize_t (*real)(int, void*, size_t, off_t);
    if (!real) real = reinterpret_cast<ssize_t (*)(int, void*, size_t, off_t)>(dlsym(RTLD_NEXT, "pread64"));
    const ssize_t n = real(fd, buf, count, offset);
    const int saved = errno;
    after_read(fd);
    errno = saved;
    return n;
}

extern "C" ssize_t write(int fd, const void* buf, size_t count) {
    static ssize_t (*real)(int, const void*, size_t);
    if (!real) real = reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(dlsym(RTLD_NEXT, "write"));
    before_copy_write(fd);
    return real(fd, buf, count);
}

void after_write(int fd) {
    char path[PATH_MAX];
    const char* at = getenv("ITEMED_FAULT_AT");
    const char* what = getenv("ITEMED_FAULT_DO");
    if (!at || !what || strcmp(what, "rewrite-after") != 0 || counted != std::atoi(at)) return;
    if (is_target(fd, path, sizeof path)) rewrite_file(path);
}

extern "C" ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) {
    static ssize_t (*real)(int, const void*, size_t, off_t);
    if (!real) real = reinterpret_cast<ssize_t (*)(int, const void*, size_t, off_t)>(dlsym(RTLD_NEXT, "pwrite"));
    before_write(fd);
    const ssize_t n = real(fd, buf, count, offset);
    const int saved = errno;
    after_write(fd);
    errno = saved;
    return n;
}

extern "C" ssize_t pwrite64(int fd, const void* buf, size_t count, off_t offset) {
    static ssize_t (*real)(int, const void*, size_t, off_t);
    if (!real) real = reinterpret_cast<ssize_t (*)(int, const void*, size_t, off_t)>(dlsym(RTLD_NEXT, "pwrite64"));
    before_write(fd);
    const ssize_t n = real(fd, buf, count, offset);
    const int saved = errno;
    after_write(fd);
    errno = saved;
    return n;
}

extern "C" int flock(int fd, int operation) {
    static int (*real)(int, int);
    if (!real) real = reinterpret_cast<int (*)(int, int)>(dlsym(RTLD_NEXT, "flock"));
    char path[PATH_MAX];
    if (getenv("ITEMED_FAULT_FLOCK") && is_target(fd, path, sizeof path)) {
        errno = ENOLCK;
        return -1;
    }
    return real(fd, operation);
}

extern "C" int fsync(int fd) {
    static int (*real)(int);
    if (!real) real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    struct stat st;
    if (getenv("ITEMED_FAULT_DIRSYNC") && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EIO;
        return -1;
    }
    return real(fd);
}
