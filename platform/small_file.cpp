// Plain open and read: unlike a C++ stream, read reports why it failed
// (a folder says EISDIR instead of reading as an empty file).
#include "platform/small_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace treesheet {

SmallFileRead ReadSmallFile(const std::string& path, std::size_t maxBytes, std::string& content, int& error) {
    content.clear();
    int fd;
    do {
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = errno;
        return SmallFileRead::kCannotRead;
    }
    char buffer[65536];
    SmallFileRead result = SmallFileRead::kDone;
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            error = errno;
            result = SmallFileRead::kCannotRead;
            break;
        }
        if (got == 0) break;
        content.append(buffer, static_cast<std::size_t>(got));
        if (content.size() > maxBytes) {
            result = SmallFileRead::kTooLarge;
            break;
        }
    }
    close(fd);
    if (result != SmallFileRead::kDone) content.clear();
    return result;
}

}  // namespace treesheet
