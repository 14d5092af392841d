// Handing a file to the host's print spooler: lp found on PATH and started directly, never
// through a shell, reading the file from its standard input. It never gets a path: the file is
// the one the drive opened, wherever a name on the host may lead meanwhile.
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/dos/drive_backend.h"
#include "platform/dos/print_spooler.h"

extern char** environ;

namespace fs = std::filesystem;

namespace dos {

fs::path findPrintSpooler() {
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "/usr/bin:/bin";
    while (!dirs.empty()) {
        size_t colon = dirs.find(':');
        std::string_view dir = dirs.substr(0, colon);
        dirs = colon == std::string_view::npos ? std::string_view{} : dirs.substr(colon + 1);
        if (dir.empty() || dir.front() != '/') continue;  // only absolute PATH entries
        fs::path candidate = fs::path(dir) / "lp";
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

namespace {

// Starts lp with its standard input from inputFd and collects what it prints.
int spawnSpooler(const fs::path& spooler, std::vector<std::string> arguments, int inputFd, std::string& output) {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (inputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, inputFd, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);

    std::string program = spooler.string();
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (rc != 0) {
        ::close(pipeEnds[0]);
        return -1;
    }
    char block[4096];
    for (;;) {
        ssize_t n = ::read(pipeEnds[0], block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (output.size() < 64 * 1024) output.append(block, static_cast<size_t>(n));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int runPrintSpooler(const fs::path& spooler, int file, std::string& output) {
    if (file < 0 || ::lseek(file, 0, SEEK_SET) != 0) return -1;
    return spawnSpooler(spooler, {"lp"}, file, output);
}

int runPrintSpoolerOnData(const fs::path& spooler, std::string_view data, std::string& output) {
    Fd input = memoryFile(data);
    if (!input) return -1;
    return spawnSpooler(spooler, {"lp"}, input.get(), output);
}

}  // namespace dos
