#include "std_streams.h"

#ifdef _WIN32

namespace itemed {

// Windows has no such reuse to guard against: its files are reached through handles, and the C
// runtime's descriptors 0, 1 and 2 are never handed to a file the program opens. Nothing to do.
bool ОткрытьСтандартныеПотоки() { return true; }

}  // namespace itemed

#else

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace itemed {

bool ОткрытьСтандартныеПотоки() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lower descriptors are open by now, so open() gives exactly `fd`.
        const int новый = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (новый < 0) return false;
        if (новый != fd) {
            const bool ок = dup2(новый, fd) == fd;
            close(новый);
            if (!ок) return false;
        }
    }
    return true;
}

}  // namespace itemed

#endif
