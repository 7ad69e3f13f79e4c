// The executable's folder through /proc/self/exe.
#include "platform/process_paths.h"

#include <unistd.h>

#include <vector>

namespace treesheet {

// Reads the executable's link and cuts the folder from it; the fallback name has no slash, so
// ExecutableFolder turns it into ".".
std::string ExecutablePath() {
    std::vector<char> buffer(4096);
    // readlink adds no terminator, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0) return "treesheet";
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

std::string ExecutableFolder() {
    const std::string path = ExecutablePath();
    if (path.find('/') == std::string::npos) return ".";
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    // "/treesheet" has its slash at 0 and gives "/", not an empty folder.
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace treesheet
