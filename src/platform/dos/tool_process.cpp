// The image tools as child processes: the files handed over as descriptors 3, 4, ..., standard
// output and error through a pipe (or standard output into a file).
#include "platform/dos/tool_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/dos/drive_backend.h"

extern char** environ;

namespace dos {

namespace {

// A descriptor of ours numbered 10 or above, so that the child's dup2 onto 3, 4, ... always copies.
Fd highCopy(int fd) { return Fd(::fcntl(fd, F_DUPFD_CLOEXEC, 10)); }

// Our environment without the user's mtools, locale and language settings, and ours added.
std::vector<std::string> toolEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string_view v(*e);
        if (v.rfind("MTOOLS", 0) == 0 || v.rfind("LC_", 0) == 0 || v.rfind("LANG", 0) == 0) continue;
        env.emplace_back(v);
    }
    env.emplace_back("MTOOLS_SKIP_CHECK=1");
    env.emplace_back("MTOOLSRC=/dev/null");
    env.emplace_back("LC_ALL=C");
    return env;
}

std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (auto& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Starts the tool; its standard output and error go to the write end (output to outputFile
// when one is given). 0 or the error of posix_spawnp.
int spawnTool(std::vector<std::string>& args, const ToolFiles& files, int writeEnd, pid_t& pid) {
    std::vector<Fd> copies;
    for (int fd : files.descriptors) copies.push_back(highCopy(fd));
    Fd outputCopy = files.output >= 0 ? highCopy(files.output) : Fd();
    std::vector<std::string> env = toolEnvironment();
    std::vector<char*> envp = pointersTo(env);
    std::vector<char*> argv = pointersTo(args);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outputCopy ? outputCopy.get() : writeEnd, 1);
    posix_spawn_file_actions_adddup2(&actions, writeEnd, 2);
    for (size_t i = 0; i < copies.size(); ++i)
        if (copies[i]) posix_spawn_file_actions_adddup2(&actions, copies[i].get(), static_cast<int>(3 + i));
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc;
}

// Reads what the tool says until it closes its end; false when it had to be stopped (its
// output, or the file it writes, ran past the limit).
bool collectOutput(int readEnd, const ToolFiles& files, std::string& output) {
    char block[16384];
    for (;;) {
        if (files.output >= 0 && files.outputLimit != UINT64_MAX) {
            // Wait for output a while at a time, and look at the file's size in between.
            struct pollfd p {
                readEnd, POLLIN, 0
            };
            int ready = ::poll(&p, 1, 50);
            if (ready < 0 && errno != EINTR) return true;
            struct stat st {};
            if (::fstat(files.output, &st) == 0 && static_cast<uint64_t>(st.st_size) > files.outputLimit) return false;
            if (ready <= 0) continue;
        }
        ssize_t n = ::read(readEnd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return true;
        if (output.size() + static_cast<size_t>(n) > TOOL_OUTPUT_LIMIT) return false;
        output.append(block, static_cast<size_t>(n));
    }
}

class ProcessToolRunner final : public ToolRunner {
public:
    ToolResult run(std::vector<std::string> args, const ToolFiles& files) override {
        ToolResult result;
        int pipeEnds[2];
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return result;
        Fd readEnd(pipeEnds[0]), writeEnd(pipeEnds[1]);
        pid_t pid = 0;
        int rc = spawnTool(args, files, writeEnd.get(), pid);
        writeEnd.reset();
        if (rc != 0) {
            result.output = toolNotStarted(args[0]);
            return result;
        }
        const bool finished = collectOutput(readEnd.get(), files, result.output);
        if (!finished) ::kill(pid, SIGKILL);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0)
            if (errno != EINTR) return result;
        if (!finished) {
            result.output = toolRanInCircles(args[0]);
            return result;
        }
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }
};

// Set by the front end before any drive is mounted; read by every image drive.
ToolRunner* handedIn = nullptr;

}  // namespace

ToolRunner& processToolRunner() {
    static ProcessToolRunner runner;
    return runner;
}

ToolRunner& toolRunner() { return handedIn ? *handedIn : processToolRunner(); }

void useToolRunner(ToolRunner* runner) { handedIn = runner; }

}  // namespace dos
