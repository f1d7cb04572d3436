#include "hosts/cli/files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tintara::cli {

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& message, std::size_t maxBytes,
                   int pipeWaitMs)
{
    // Opened without waiting: a FIFO that no process writes would block a plain open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        message = std::strerror(errno);
        return false;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        message = std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        message = std::strerror(EISDIR);
        return false;
    }
    // A named pipe of the file system may have no writer at all: wait for its first
    // bytes (or its writer's end) for a while, then read it to its end as any file.
    // Standard input and process substitutions (/dev/stdin, /dev/fd/N, /proc/...) have
    // their writer and are read as they come, however slowly.
    const bool namedPipe = S_ISFIFO(st.st_mode) && !path.starts_with("/dev/") && !path.starts_with("/proc/");
    if (namedPipe) {
        pollfd p{fd, POLLIN, 0};
        int ready = 0;
        do {
            ready = ::poll(&p, 1, pipeWaitMs);
        } while (ready < 0 && errno == EINTR);
        if (ready < 0) {
            message = std::strerror(errno);
            return false;
        }
        if (ready == 0) {
            message = "no writer on the pipe within " + std::to_string(pipeWaitMs / 1000) + " seconds";
            if (pipeWaitMs < 1000)
                message = "no writer on the pipe within " + std::to_string(pipeWaitMs) + " ms";
            return false;
        }
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::string text;
    char chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            message = std::strerror(errno);
            return false;
        }
        if (n == 0)
            break;
        if (text.size() + static_cast<std::size_t>(n) > maxBytes) {
            message = "larger than " + std::to_string(maxBytes >> 20) + " MiB";
            return false;
        }
        text.append(chunk, static_cast<std::size_t>(n));
    }
    bytes = std::move(text);
    return true;
}

}  // namespace tintara::cli
