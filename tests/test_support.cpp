// Child processes, temporary folders and file helpers for the tests.
#include "tests/test_support.h"

#include <fcntl.h>
#include <png.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace treesheet::testing {

const std::string kExe = TREESHEET_EXE;

namespace {
std::string Drain(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    return text;
}
}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& args, const std::function<void()>& beforeExec) {
    // Output goes to unlinked temporary files so a chatty child cannot block on a pipe.
    char outName[] = "/tmp/treesheet-out-XXXXXX";
    char errName[] = "/tmp/treesheet-err-XXXXXX";
    int outFd = mkstemp(outName);
    int errFd = mkstemp(errName);
    if (outFd < 0 || errFd < 0) throw std::runtime_error("mkstemp failed");
    unlink(outName);
    unlink(errName);

    // Standard input: an empty pipe, closed at the writing end.
    int input[2];
    if (pipe(input) != 0) throw std::runtime_error("pipe failed");
    close(input[1]);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(outFd, STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        dup2(input[0], STDIN_FILENO);
        if (beforeExec) beforeExec();
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(input[0]);
    ProcessResult result;
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    lseek(outFd, 0, SEEK_SET);
    lseek(errFd, 0, SEEK_SET);
    result.standardOutput = Drain(outFd);
    result.standardError = Drain(errFd);
    close(outFd);
    close(errFd);
    return result;
}

TempFolder::TempFolder() {
    char name[] = "/tmp/treesheet-test-XXXXXX";
    if (mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = name;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempFolder::Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    return names;
}

void BecomeUnprivileged() {
    if (geteuid() != 0) return;
    constexpr gid_t kNobodyGroup = 65534;
    constexpr uid_t kNobody = 65534;
    if (setgroups(0, nullptr) != 0 || setgid(kNobodyGroup) != 0 || setuid(kNobody) != 0) _exit(98);
}

ReachableProgram::ReachableProgram() {
    namespace fs = std::filesystem;
    fs::permissions(folder_.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    path_ = folder_.File("treesheet");
    fs::copy_file(TREESHEET_EXE, path_);
    fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

DecodedImage DecodePng(const std::string& bytes) {
    DecodedImage image;
    png_image decoded{};
    decoded.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&decoded, bytes.data(), bytes.size())) return image;
    decoded.format = PNG_FORMAT_BGRA;  // in memory B, G, R, A: 0xAARRGGBB words on little-endian
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(decoded.width) * decoded.height);
    if (!png_image_finish_read(&decoded, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&decoded);
        return image;
    }
    image.width = static_cast<int>(decoded.width);
    image.height = static_cast<int>(decoded.height);
    image.pixels = std::move(pixels);
    return image;
}

int CountLines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace treesheet::testing
