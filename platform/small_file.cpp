// Plain open and read: unlike a C++ stream, read reports why it failed
// (a folder says EISDIR instead of reading as an empty file).
#include "platform/small_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace treesheet {

Status ReadSmallFile(const std::string& path, std::size_t maxBytes, std::string& content) {
    content.clear();
    int fd;
    do {
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return {StatusCode::kCannotRead, std::strerror(errno)};
    char buffer[65536];
    Status result;
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            result = {StatusCode::kCannotRead, std::strerror(errno)};
            break;
        }
        if (got == 0) break;
        content.append(buffer, static_cast<std::size_t>(got));
        if (content.size() > maxBytes) {
            result = {StatusCode::kTooLarge, ""};
            break;
        }
    }
    close(fd);
    if (!result) content.clear();
    return result;
}

}  // namespace treesheet
