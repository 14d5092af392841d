/*
 * Runs the built program as a child process in a fresh folder and gathers what it left there for
 * tests to check. The script goes in as a file; standard output, standard error and the trace come
 * back as files, read once the child has ended. The dump loaders and pixel counters then work on
 * files the script had the program write.
 */
#include "support/run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

extern char** environ;

namespace fs = std::filesystem;

namespace testing_support {

// Binary mode keeps CR LF and NUL bytes as they are. A file that cannot be opened gives an empty
// string, the same as an empty file.
std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

fs::path sampleDisk() { return TORV2_SAMPLE_DISK; }

static std::string currentTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "no-test";
    // Parameterized test names contain slashes, which would otherwise become nested folders.
    for (char& c : name)
        if (c == '/') c = '_';
    return name;
}

// The process id keeps test processes running at the same time apart, the counter keeps calls
// within one process apart. A leftover folder of the same name is emptied first.
fs::path freshDir(const std::string& suffix) {
    static int counter = 0;
    fs::path dir = fs::path(TORV2_TEST_OUTPUT) /
                   (currentTestName() + suffix + "." + std::to_string(getpid()) + "." + std::to_string(counter++));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The script's stream is closed in its own block, so the text is on disk before the child starts.
RunResult runProgram(const std::string& script, const RunOptions& options) {
    RunResult result;
    result.dir = freshDir("");
    { std::ofstream(result.dir / "script.txt") << script; }
    // No settings file: the user's own must not change what a test sees (a test may name one).
    std::vector<std::string> args = {TORV2UTIL_PATH, "--no-config", "--headless", "--script",
                                     "script.txt",   "--trace",     "trace.txt"};
    args.push_back("--disk");
    args.push_back((options.disk.empty() ? sampleDisk() : options.disk).string());
    // A test that passes its own C= drive replaces the default one; otherwise C: is a new folder
    // or explicitly none.
    bool mountsC = false;
    for (const auto& a : options.args)
        if (a.rfind("C=", 0) == 0 || a.rfind("c=", 0) == 0) mountsC = true;
    if (!mountsC) {
        args.push_back("--drive");
        if (options.mountC) {
            fs::create_directories(result.dir / "c");
            args.push_back("C=" + (result.dir / "c").string());
        } else {
            args.push_back("C=none");
        }
    }
    for (const auto& a : options.args) args.push_back(a);

    // These pointers refer into the strings of args, so args must not change until the spawn is
    // done.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string outPath = (result.dir / "stdout.txt").string();
    std::string errPath = (result.dir / "stderr.txt").string();
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Run inside the result folder so relative snap and dump names land there.
    std::string cwd = fs::current_path().string();
    // The child inherits the working directory, so the test process itself moves there for the
    // spawn. Relative paths in options.args are therefore resolved in the result folder too.
    fs::current_path(result.dir);
    // The program's default data folder goes into the run's folder, never the user's home.
    std::vector<std::string> env;
    // An inherited XDG_DATA_HOME is left out so that the environment holds just the one added
    // below.
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("XDG_DATA_HOME=", 0) != 0) env.emplace_back(*e);
    env.push_back("XDG_DATA_HOME=" + (result.dir / "data").string());
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    // Restored before rc is looked at, so a failed start also leaves the test process where it
    // was.
    fs::current_path(cwd);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        ADD_FAILURE() << "cannot start " << argv[0];
        return result;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gives 128 plus its number, as in a shell: SIGSEGV (11) becomes
    // 139.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    std::istringstream trace(readFile(result.dir / "trace.txt"));
    for (std::string line; std::getline(trace, line);) result.trace.push_back(line);
    return result;
}

// Both corners belong to the rectangle: (0, 0) to (7, 15) needs 8 * 16 = 128 matching pixels.
bool Dump::filled(int x1, int y1, int x2, int y2, uint8_t c) const {
    return count(x1, y1, x2, y2, c) == (x2 - x1 + 1) * (y2 - y1 + 1);
}

int Dump::count(int x1, int y1, int x2, int y2, uint8_t c) const {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (at(x, y) == c) ++n;
    return n;
}

// Compares the same coordinates in both dumps, corners included.
int pixelDifferences(const Dump& a, const Dump& b, int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (a.at(x, y) != b.at(x, y)) ++n;
    return n;
}

std::vector<std::string> toneLines(const RunResult& r) {
    std::vector<std::string> t;
    for (const auto& line : r.trace)
        if (line.rfind("tone ", 0) == 0) t.push_back(line);
    return t;
}

// Reads a binary PGM with one byte per pixel. A missing, malformed or short file gives a default
// Dump, with no test failure recorded here.
Dump loadDump(const fs::path& file) {
    Dump d;
    std::string data = readFile(file);
    std::istringstream in(data);
    std::string magic;
    int w = 0, h = 0, maxval = 0;
    in >> magic >> w >> h >> maxval;
    if (magic != "P5" || w <= 0 || h <= 0) return d;
    // Exactly one whitespace byte ends the header. Skipping more would eat leading pixels whose
    // value happens to be 10 or 32.
    in.get();
    size_t start = static_cast<size_t>(in.tellg());
    // A 640 by 480 dump needs 307200 bytes after the header; extra bytes are ignored.
    if (data.size() < start + static_cast<size_t>(w) * h) return d;
    d.width = w;
    d.height = h;
    d.pixels.assign(data.begin() + static_cast<long>(start), data.begin() + static_cast<long>(start) + w * h);
    return d;
}

std::vector<std::string> loadTextDump(const fs::path& file) {
    std::vector<std::string> lines;
    std::istringstream in(readFile(file));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace testing_support
