// Long runs of the program itself, headless: a copy procedure into a host folder killed at 150
// moments, EXPAND of a 24 MB compressed file and DEL *.* of 100,000 files, each of which must
// finish within the hang watch's limit because it keeps getting on with DOS work.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "support/install_fixture.h"

// posix_spawn takes the environment as an explicit argument, and POSIX leaves it to the program to
// declare this variable itself.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace install_fixture;
using testing_support::runProgram;

// Starts the program headless on a script (output thrown away); its process id, or -1.
pid_t startProgram(const fs::path& disk, const fs::path& driveC, const fs::path& script) {
    std::vector<std::string> args = {TORV2UTIL_PATH, "--no-config",   "--headless",
                                     "--script",     script.string(), "--disk",
                                     disk.string(),  "--drive",       "C=" + driveC.string()};
    // argv only borrows the character buffers of args, so args must stay alive and unchanged until
    // posix_spawn has returned. The null pointer pushed last marks the end of the list.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With /dev/null as standard input a read meets end of file at once, so the child cannot take
    // input from the terminal the tests run in.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawn reports failure by its return value and may leave the id unspecified, so -1 is
    // put back for the caller to test.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Blocks until the child has ended and reaps it. An exit code comes back as it is, a death by
// signal as 128 plus the signal number, so SIGKILL (9) gives 137.
int waitFor(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

TEST(copyProcedures, killed_at_any_of_150_moments_into_a_folder_leave_the_old_set_or_the_new) {
    // Lotus 3.0: three commands, three files of 1 MB each, all three with older copies there.
    const std::vector<std::string> names = {"VGAS31CC.VBD", "INSTALL.DDF", "VGAS.DLD"};
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& f : allDriverFiles()) files.push_back({f, driverBytes(f)});
    // The fill letter is the last one of the name, which VGAS31CC.VBD and VGAS.DLD share, so the
    // name appended after the 1 MB is what tells their contents apart.
    for (auto& [name, bytes] : files)
        if (name.rfind("LOTUS30/", 0) == 0) bytes = std::string(1 << 20, name.back()) + name;
    const fs::path disk = makeDisk(files);
    std::map<std::string, std::string> oldSet, newSet;
    for (const auto& name : names) oldSet[name] = "the user's older " + name;
    // The folder holds bare names, so the eight characters of "LOTUS30/" are cut off. NOTES.TXT is
    // left out because the copy does not bring it, which the uninterrupted run below confirms.
    for (const auto& [name, bytes] : files)
        if (name.rfind("LOTUS30/", 0) == 0 && name != "LOTUS30/NOTES.TXT") newSet[name.substr(8)] = bytes;

    const fs::path work = testing_support::freshDir("-work");
    const fs::path script = work / "copy.txt", leave = work / "leave.txt";
    std::ofstream(script) << LOTUS_30.keys << "type C:\\T\nkey enter\nkey esc\n";
    std::ofstream(leave) << "key esc\n";
    const fs::path c = work / "c";
    // Removing the whole of C, not just T, also clears working folders that a killed run left at
    // its root, so no run inherits the state of the one before.
    auto reset = [&] {
        fs::remove_all(c);
        fs::create_directories(c / "T");
        for (const auto& [name, bytes] : oldSet) std::ofstream(c / "T" / name, std::ios::binary) << bytes;
    };
    // One whole run, so that the kills fall anywhere inside one.
    reset();
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(waitFor(startProgram(disk, c, script)), 0);
    auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    ASSERT_EQ(filesIn(c / "T"), newSet);

    std::mt19937 generator(150);
    // The upper bound lies a fifth beyond the measured run: 500,000 microseconds give 0 to
    // 600,001. Some kills may thus come after the program has ended by itself. The seed is fixed,
    // but the moments still scale with the measured time.
    std::uniform_int_distribution<long> moment(0, whole.count() * 6 / 5 + 1);
    int oldSeen = 0, newSeen = 0, cutWhileLanding = 0;
    for (int run = 0; run < 150; ++run) {
        SCOPED_TRACE(run);
        reset();
        pid_t pid = startProgram(disk, c, script);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(moment(generator)));
        ::kill(pid, SIGKILL);
        // The folder may be looked at only once the process is gone. The result is not checked,
        // since both 137 and a normal exit are possible here.
        waitFor(pid);
        // This must be read before the next start, which clears both names away. It feeds the
        // printed summary and is no condition of the test.
        cutWhileLanding += fs::exists(c / ".copy-set") || fs::exists(c / ".copy-set-new");
        // The next start finishes or takes back a set cut short.
        ASSERT_EQ(waitFor(startProgram(disk, c, leave)), 0);
        // Names and contents are compared as a whole, so a missing, extra or half-written file
        // equals neither set.
        const auto left = filesIn(c / "T");
        EXPECT_TRUE(left == oldSet || left == newSet) << "a mixed set of " << left.size() << " files";
        oldSeen += left == oldSet;
        newSeen += left == newSet;
        std::vector<std::string> atRoot;
        for (const auto& e : fs::directory_iterator(c)) atRoot.push_back(e.path().filename().string());
        EXPECT_EQ(atRoot, std::vector<std::string>{"T"});
    }
    std::printf("killed runs: %d left the old set, %d the new; %d were cut while the set landed\n", oldSeen, newSeen,
                cutWhileLanding);
}

TEST(runHeadless, expand_of_a_24_mb_compressed_file_and_del_of_100000_files_finish) {
    const fs::path c = testing_support::freshDir("-c");
    {
        // 24 MB of literals: a control byte 0xFF before each eight bytes.
        std::mt19937 generator(24);
        // 22 MB is 23,068,672 bytes; one control byte for each eight makes 25,952,256, just above
        // the 25,165,824 that the size check below asks for.
        std::string data(22 << 20, '\0');
        for (auto& ch : data) ch = static_cast<char>(generator());
        // The literal is split because A is also a hexadecimal digit and would be read as part of
        // the escape before it. The length of 10 is given explicitly.
        std::string szdd(
            "SZDD\x88\xF0\x27\x33"
            "AT",
            10);
        // The unpacked size goes in with its lowest byte first: 0x01600000 becomes 00 00 60 01.
        for (int i = 0; i < 4; ++i) szdd += static_cast<char>((data.size() >> (8 * i)) & 0xFF);
        // The data size is a multiple of eight, so no control byte is followed by a short group.
        for (size_t i = 0; i < data.size(); i += 8) szdd += '\xFF' + data.substr(i, 8);
        ASSERT_GT(szdd.size(), 24u << 20);
        std::ofstream(c / "BIG.TX_", std::ios::binary) << szdd;
        fs::create_directories(c / "MANY");
        // Each stream is a temporary that closes at the end of its statement, so the 100,000 files
        // do not use up the file descriptors.
        for (int i = 0; i < 100000; ++i) std::ofstream(c / "MANY" / ("F" + std::to_string(i) + ".TXT")) << "x";
        testing_support::RunOptions options;
        options.args = {"--drive", "C=" + c.string()};
        const auto r = runProgram(
            "key alt+d\ntype expand c:\\big.tx_ c:\\big.txt\nkey enter\ntype del c:\\many\\*.*\nkey enter\n"
            "type y\nkey enter\ntype exit\nkey enter\nkey esc\n",
            options);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(testing_support::readFile(c / "BIG.TXT"), data);
    }
    // DEL must take the files and leave the folder: is_empty throws if MANY itself is gone.
    EXPECT_TRUE(fs::is_empty(c / "MANY"));
}
