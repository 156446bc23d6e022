// The descriptor writer on POSIX systems; a console writer for other systems sits beside it.
#include "writer.h"

#include <cerrno>
#include <unistd.h>

namespace itemed::cli {

int ПисательДескриптора::ЗаписатьВсё(std::string_view текст) {
    while (!текст.empty()) {
        const ssize_t n = write(fd_, текст.data(), текст.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        текст.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

}  // namespace itemed::cli
