// The host program's command line, settings file, refusals and termination signals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "platform/host/cli.h"
#include "platform/host/settings.h"
#include "platform/host/signals.h"
#include "platform/host/user_input.h"
#include "support/run.h"
#include "support/signal_handlers.h"

// Drives the real program from outside and some of its host and machine functions from inside. The
// tests of the first kind prepare a fresh folder with settings, scripts or disk images, start the
// binary there through run or Spawned, and compare exit status, standard output and standard error
// with a table of cases. The others call functions such as readSettings, applyMachineSetting or
// desktopPicturesFolder directly in the test process. Starting a child moves the test process into
// another folder for a moment, and several tests change its environment or signal handlers, so
// tests in one process must run one after another.
extern char** environ;

namespace fs = std::filesystem;
using testing_support::freshDir;
using testing_support::readFile;

namespace {

// One run of the program in dir with the environment changed by env ("NAME=value" sets,
// "NAME=" with nothing after the sign removes).
class Spawned {
public:
    // Starts the child at once and returns without waiting for it. The child works in dir, so
    // relative names in args are looked up there, and its output goes to stdout.txt and stderr.txt
    // in the same folder. dir must exist and be absolute: the child opens those two files by their
    // full names after the working folder has changed.
    Spawned(const fs::path& dir, std::vector<std::string> args, std::vector<std::string> env = {}) : dir_(dir) {
        // The program's own path serves both as argv[0] and as the file to execute; posix_spawn
        // does no search along PATH.
        args.insert(args.begin(), TORV2UTIL_PATH);
        std::vector<char*> argv;
        // argv points into the strings of args, so args must not grow or move from here until the
        // spawn. That is why the program's path goes in before this loop.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // The child's environment is built in two steps: first what this process has, less the
        // names that are decided here, then those names with their new values. No name comes in
        // twice that way.
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            bool replaced = false;
            // The prefix compared includes the equals sign: the change "HOME=/x" gives "HOME=" and
            // so matches HOME but not HOMEDRIVE. Each change must contain the sign; without one,
            // find gives npos, npos + 1 is 0, and the empty prefix matches every inherited entry.
            for (const auto& change : env)
                replaced = replaced || entry.rfind(change.substr(0, change.find('=') + 1), 0) == 0;
            // The user's own settings and data never reach a test.
            for (const char* own : {"XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_PICTURES_DIR=", "HOME="})
                replaced = replaced || entry.rfind(own, 0) == 0;
            // Both inner loops only mark an entry, so one matched by a change as well as by the
            // list of own names is still dropped just once.
            if (!replaced) environment.push_back(entry);
        }
        // HOME points below the test's folder but is not created here; tests that need it make it
        // themselves. The three XDG names start empty, which leaves them unset in the child.
        std::map<std::string, std::string> defaults = {{"HOME", (dir / "home").string()},
                                                       {"XDG_CONFIG_HOME", ""},
                                                       {"XDG_DATA_HOME", ""},
                                                       {"XDG_PICTURES_DIR", ""}};
        // A change overwrites the default of the same name or adds a new one.
        // "XDG_DATA_HOME=relative" is cut at its first equals sign, so a value may contain further
        // ones.
        for (const auto& change : env)
            defaults[change.substr(0, change.find('='))] = change.substr(change.find('=') + 1);
        // An empty value means the variable is left out altogether rather than set to an empty
        // string. This is how "NAME=" removes a variable.
        for (const auto& [name, value] : defaults)
            if (!value.empty()) environment.push_back(name + "=" + value);
        // Like argv, envp only borrows its strings: environment has to be complete before the
        // pointers are taken and must live until the spawn.
        std::vector<char*> envp;
        for (auto& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        // Standard input is empty, so a child that reads it gets end of file instead of waiting on
        // a terminal. Output goes to files rather than pipes, so a child that writes a lot cannot
        // block while the parent only waits for its end.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string out = (dir / "stdout.txt").string(), err = (dir / "stderr.txt").string();
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        // O_TRUNC matters because many tests start several runs in one folder: each run begins
        // with empty files, and text of an earlier one cannot satisfy a later check.
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The child inherits the working folder of its parent, so this process moves into dir for
        // the spawn and goes straight back. The working folder belongs to the whole process, so no
        // other thread may depend on it meanwhile.
        const fs::path cwd = fs::current_path();
        fs::current_path(dir);
        // posix_spawn returns an error number instead of setting errno. After a failure pid_ is
        // put back to -1, which makes wait return -1 at once and the destructor do nothing.
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        fs::current_path(cwd);
        posix_spawn_file_actions_destroy(&actions);
    }
    // A child whose end was not collected, after a timeout or a failed assertion, is killed and
    // reaped here, so no test leaves a process behind. Once wait has stored a status the number
    // may belong to another process, hence the check of status_ before the kill.
    ~Spawned() {
        if (pid_ > 0 && status_ < 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // It is -1 when the start failed. Tests that send signals assert that it is above 0 first,
    // because kill with -1 addresses every process the user may signal.
    pid_t pid() const { return pid_; }
    // The exit status (128 + N when killed by signal N), -1 when it did not end in time.
    int wait(std::chrono::seconds limit = std::chrono::seconds(60)) {
        // A second call gives the stored status again, since a child can be reaped only once. For
        // a child that did not start this returns -1 without waiting.
        if (status_ >= 0 || pid_ <= 0) return status_;
        const auto until = std::chrono::steady_clock::now() + limit;
        int raw = 0;
        struct rusage usage {};
        // WNOHANG makes wait4 return 0 while the child still runs, so the loop can watch the clock
        // as well. wait4 is used rather than waitpid because it also reports the resources of just
        // this child.
        while (::wait4(pid_, &raw, WNOHANG, &usage) == 0) {
            // status_ stays negative on a timeout, so the caller may wait again, and otherwise the
            // destructor kills the child.
            if (std::chrono::steady_clock::now() > until) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // A program that catches SIGTERM (15) and exits with 143 and one killed by SIGTERM both
        // give 143 here. killed_ below is what tells the two apart.
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        killed_ = WIFSIGNALED(raw);
        // ru_maxrss is the peak of the resident memory, which Linux gives in KB.
        maxResidentKb_ = usage.ru_maxrss;
        return status_;
    }
    // The most memory it held at once, in KB (once it has ended).
    long maxResidentKb() const { return maxResidentKb_; }
    // Whether it ended by a signal's default action rather than by exiting.
    bool killed() const { return killed_; }
    // The file is read at the time of the call: before wait has returned a status, the text may
    // still be incomplete.
    std::string out() const { return readFile(dir_ / "stdout.txt"); }
    std::string err() const { return readFile(dir_ / "stderr.txt"); }

private:
    fs::path dir_;
    pid_t pid_ = -1;
    // -1 stands for an end not yet collected. Real statuses are 0 or more, so the sign alone
    // decides whether wait polls and whether the destructor kills.
    int status_ = -1;
    bool killed_ = false;
    long maxResidentKb_ = 0;
};

// What remains of a run once its Spawned is gone; status is -1 when the child did not start or did
// not end in time.
struct Result {
    int status;
    std::string out, err;
    long maxResidentKb;
};
// Runs the program to its end, for at most the 60 seconds that wait allows by default. The output
// is read after the wait, so it is whole when the child has ended; one that is still running is
// killed when r goes out of scope.
Result run(const fs::path& dir, std::vector<std::string> args, std::vector<std::string> env = {}) {
    Spawned r(dir, std::move(args), std::move(env));
    int status = r.wait();
    return {status, r.out(), r.err(), r.maxResidentKb()};
}

// Binary mode keeps the bytes as given, which tests with carriage returns and control bytes need.
// The temporary stream is closed at the end of the statement, so a child started next sees the
// whole text. An existing file is replaced.
void write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// The first line feed must also be the last character: "a\n" has it at 1, which is 2 - 1, while
// "a\nb\n" and "a" fail. The test for empty is needed because size() - 1 would wrap to npos, the
// very value find gives when there is no line feed.
bool oneLine(const std::string& s) { return !s.empty() && s.find('\n') == s.size() - 1; }

}  // namespace

TEST(readSettings, reads_every_key) {
    const fs::path dir = freshDir("");
    // The file itself is not created. readSettings gets the text as an argument and uses the name
    // for messages, for origins and as the base of relative folders.
    const fs::path file = dir / "torv2util.conf";
    // Besides the keys, the text covers both comment signs, a blank line, a key in mixed case with
    // spaces around it, a lower-case drive letter and a line that ends in a carriage return.
    const std::string text =
        "# my settings\n"
        "; another comment\n"
        "\n"
        "[torv2util]\n"
        "disk = /srv/torv2.img\n"
        "drive.C = /home/me/dosc\n"
        "drive.d = none\n"
        "  Drive.E =  sub/dir  \n"
        "scale = fit\n"
        "fullscreen = yes\n"
        "screenshots = ~/shots\r\n";
    host::Options o;
    std::string error;
    ::setenv("HOME", "/home/me", 1);
    // The change of HOME just above gives the "~" in the text a known meaning. It stays in this
    // process afterwards, but children are not affected, as Spawned gives each its own HOME.
    ASSERT_TRUE(host::readSettings(text, file, o, error)) << error;
    EXPECT_EQ(o.disk, "/srv/torv2.img");
    EXPECT_EQ(o.diskOrigin, file.string() + ":5");
    // An assertion that stops the test, because the lines below index three entries.
    ASSERT_EQ(o.drives.size(), 3u);
    EXPECT_EQ(o.drives[0].letter, 'C');
    EXPECT_EQ(o.drives[0].directory, "/home/me/dosc");
    EXPECT_EQ(o.drives[1].letter, 'D');
    // "none" is kept as a word and is not joined to the file's folder the way the relative
    // "sub/dir" is.
    EXPECT_EQ(o.drives[1].directory, "none");
    EXPECT_EQ(o.drives[2].letter, 'E');
    EXPECT_EQ(o.drives[2].directory, (dir / "sub" / "dir").string()) << "relative to the file's folder";
    EXPECT_EQ(o.drives[2].origin, file.string() + ":8");
    EXPECT_TRUE(o.scaleFit);
    EXPECT_TRUE(o.fullscreen);
    // The tilde became HOME, and the carriage return at the end of the line did not get into the
    // value.
    EXPECT_EQ(o.screenshots, "/home/me/shots");

    // A fresh Options shows the other form of scale: a number goes to scale and leaves scaleFit
    // false, where "fit" above set scaleFit.
    host::Options n;
    ASSERT_TRUE(host::readSettings("[torv2util]\nscale = 3\nfullscreen = no\n", file, n, error)) << error;
    EXPECT_EQ(n.scale, 3);
    EXPECT_FALSE(n.scaleFit);
    EXPECT_FALSE(n.fullscreen);
}

TEST(readSettings, a_bad_line_is_named_with_its_file_and_number) {
    // Each text has a single fault, and the expected message starts with the number of the line
    // that has it. In "scale is given twice" and "drive C: is given twice" that is the second of
    // the two lines.
    struct Case {
        const char* text;
        const char* message;  // after "FILE:"
    } cases[] = {
        {"disk = /x\n", "1: 'disk' stands before the [torv2util] section"},
        {"[torv2util]\n\ncolour = blue\n", "3: unknown key 'colour'"},
        {"[other]\n", "1: unknown section '[other]'"},
        {"[torv2util\n", "1: a section line ends in ']'"},
        {"[torv2util]\njust words\n", "2: 'just words' is not KEY = VALUE"},
        {"[torv2util]\nscale = 9\n", "2: 'scale' takes a number from 1 to 8 or 'fit', not '9'"},
        {"[torv2util]\nscale = 2\nscale = 3\n", "3: 'scale' is given twice"},
        {"[torv2util]\nfullscreen = maybe\n", "2: 'fullscreen' takes yes or no, not 'maybe'"},
        {"[torv2util]\ndrive.A = /x\n", "2: drive A: is the driver disk"},
        {"[torv2util]\ndrive.1 = /x\n", "2: unknown key 'drive.1'"},
        {"[torv2util]\ndrive.C = /x\ndrive.c = /y\n", "3: drive C: is given twice"},
        {"[torv2util]\nscreenshots =\n", "2: 'screenshots' has no value"},
    };
    // Used only as a name in the messages; nothing is read from it.
    const fs::path file = "/etc/torv2util.conf";
    for (const Case& c : cases) {
        host::Options o;
        std::string error;
        EXPECT_FALSE(host::readSettings(c.text, file, o, error)) << c.text;
        // rfind with start 0 finds the text only at the very beginning, so this checks a prefix. A
        // message may go on after the expected part.
        EXPECT_EQ(error.rfind("/etc/torv2util.conf:" + std::string(c.message), 0), 0u) << error;
    }
}

TEST(settingsFile, a_bad_line_stops_the_program_with_status_2) {
    const fs::path dir = freshDir("");
    // Spawned sets HOME to dir/home, so this is where the child looks for its default settings
    // file.
    fs::create_directories(dir / "home/.config/torv2util");
    const fs::path file = dir / "home/.config/torv2util/torv2util.conf";
    write(file, "[torv2util]\nscale = 2\nzoom = 3\n");
    // The default file under HOME, and under an absolute XDG_CONFIG_HOME; a relative one is ignored.
    fs::create_directories(dir / "xdg/torv2util");
    // The two files have different faults, in different lines, so the message shows which of them
    // was read.
    write(dir / "xdg/torv2util/torv2util.conf", "[torv2util]\nfullscreen = often\n");
    struct Case {
        std::vector<std::string> env;
        std::string message;
    } cases[] = {
        {{}, "torv2util: " + file.string() + ":3: unknown key 'zoom'\n"},
        {{"XDG_CONFIG_HOME=" + (dir / "xdg").string()},
         "torv2util: " + (dir / "xdg/torv2util/torv2util.conf").string() +
             ":2: 'fullscreen' takes yes or no, not 'often'\n"},
        {{"XDG_CONFIG_HOME=xdg"}, "torv2util: " + file.string() + ":3: unknown key 'zoom'\n"},
    };
    for (const Case& c : cases) {
        // run does not pass --no-config here, unlike many tests below, because finding the default
        // file is what is tested.
        auto r = run(dir, {"--print-config"}, c.env);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.message);
        // Nothing may be printed before the refusal: a caller who redirects the output would
        // otherwise keep half a settings file.
        EXPECT_EQ(r.out, "");
    }
    // --no-config reads none; --config names another, which must exist.
    EXPECT_EQ(run(dir, {"--no-config", "--print-config"}).status, 0);
    // A file named with --config has to exist, whereas an absent default file is accepted, as the
    // printConfig cases show.
    auto missing = run(dir, {"--config", "nosuch.conf", "--print-config"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "torv2util: cannot read the settings file 'nosuch.conf': No such file or directory\n");
    // A directory in the file that does not exist is named with the file's line.
    write(dir / "drive.conf", "[torv2util]\ndrive.D = /no/such/dir\n");
    // The script lets the next run start without --print-config, so the settings file is also
    // checked on the way to a real run.
    write(dir / "s.txt", "key esc\n");
    auto drive = run(dir, {"--config", "drive.conf", "--script", "s.txt"});
    EXPECT_EQ(drive.status, 2);
    // The origin is the name as typed after --config, not made absolute.
    EXPECT_EQ(drive.err, "torv2util: drive.conf:2: the directory '/no/such/dir' for drive D: does not exist\n");
}

namespace {

// What --print-config wrote below its header: the settings themselves.
std::string settingsPart(const std::string& printed) {
    // The header names the settings file and so differs between runs with equal settings. Without
    // a section line the whole text is returned, so a comparison fails and shows what was printed.
    const size_t at = printed.find("[torv2util]\n");
    return at == std::string::npos ? printed : printed.substr(at);
}

}  // namespace

TEST(printConfig, writes_defaults_as_comments_and_reads_back_equal) {
    const fs::path dir = freshDir("");
    // The folders named in the cases must exist, because --print-config refuses those that do not.
    // home is needed as well, since Spawned only names it.
    for (const char* sub : {"c", "d", "e", "home"}) fs::create_directories(dir / sub);
    const std::string d = dir.string();
    const std::string home = d + "/home";
    // disk is absolute here while the other folders are relative. They come back absolute in the
    // expected output, resolved against the folder of my.conf.
    write(dir / "my.conf", "[torv2util]\ndisk = " + d +
                               "/c\ndrive.C = c\ndrive.D = d\nscale = fit\n"
                               "fullscreen = yes\nscreenshots = shots\n");
    // A setting that has its default value is written behind "# ", so this block is the whole
    // output when nothing is changed. No Pictures folder is defined below home, which is why the
    // screenshots go to the data folder.
    const std::string defaults =
        "# disk = " + std::string(TORV2_SAMPLE_DISK) + "\n# drive.C = " + home +
        "/.local/share/torv2util/c\n# scale = fit\n# fullscreen = no\n# screenshots = " + home +
        "/.local/share/torv2util\n";
    // The cases go from no settings at all to a command line that overrides a file. A value given
    // explicitly but equal to the default, such as "--scale fit", must still be printed as a
    // comment.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string settings;  // below the header
        std::string fileLine;  // the header's line that names the settings file
    } cases[] = {
        {"nothing given",
         {"--no-config"},
         "[torv2util]\n" + defaults,
         "# The settings file: " + home + "/.config/torv2util/torv2util.conf (not read: --no-config)\n"},
        {"the default file, absent",
         {},
         "[torv2util]\n" + defaults,
         "# The settings file: " + home + "/.config/torv2util/torv2util.conf\n"},
        {"defaults given explicitly",
         {"--no-config", "--scale", "fit", "--no-fullscreen"},
         "[torv2util]\n" + defaults,
         ""},
        {"a file",
         {"--config", "my.conf"},
         "[torv2util]\ndisk = " + d + "/c\ndrive.C = " + d + "/c\ndrive.D = " + d +
             "/d\n# scale = fit\n"
             "fullscreen = yes\nscreenshots = " +
             d + "/shots\n",
         "# The settings file: " + d + "/my.conf (--config)\n"},
        {"the command line over the file",
         {"--config=my.conf", "--scale", "3", "--no-fullscreen", "--drive", "D=e", "--drive=F=none",
          "--screenshots=/tmp", "--disk", "d"},
         "[torv2util]\ndisk = " + d + "/d\ndrive.C = " + d + "/c\ndrive.D = " + d +
             "/e\ndrive.F = none\n"
             "scale = 3\n# fullscreen = no\nscreenshots = /tmp\n",
         ""},
        {"the disk as an operand",
         {"--no-config", "e"},
         "[torv2util]\ndisk = " + d + "/e\n# drive.C = " + home +
             "/.local/share/torv2util/c\n# scale = fit\n"
             "# fullscreen = no\n# screenshots = " +
             home + "/.local/share/torv2util\n",
         ""},
        {"--disk wins over the operand",
         {"--no-config", "--disk", "d", "e"},
         "[torv2util]\ndisk = " + d + "/d\n# drive.C = " + home +
             "/.local/share/torv2util/c\n# scale = fit\n"
             "# fullscreen = no\n# screenshots = " +
             home + "/.local/share/torv2util\n",
         ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = c.args;
        args.push_back("--print-config");
        // The folder of the child is dir, so "D=e" and "--disk d" on the command line become dir/e
        // and dir/d in the output.
        auto r = run(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.rfind("# torv2util settings (torv2util --print-config); see torv2util(1).\n", 0), 0u) << r.out;
        // Several cases leave fileLine empty; for them the line about the settings file is not
        // checked.
        if (!c.fileLine.empty()) {
            // The line feed in front makes the text match only at the start of a line.
            EXPECT_NE(r.out.find("\n" + c.fileLine), std::string::npos) << r.out;
        }
        EXPECT_EQ(settingsPart(r.out), c.settings);
        // Read back, the file gives the same settings.
        const std::string printed = "printed" + std::to_string(++n) + ".conf";
        write(dir / printed, r.out);
        auto again = run(dir, {"--config", printed, "--print-config"});
        EXPECT_EQ(again.status, 0) << again.err;
        // The round trip compares only the part below the header, because this run names its own
        // settings file there. The commented defaults must come out as comments again, and the
        // explicit values as values.
        EXPECT_EQ(settingsPart(again.out), c.settings);
    }
    // The README's recipe: the folder first, then the file the shell has made empty is read.
    const std::string recipe = "cd '" + d + "' && env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_PICTURES_DIR HOME='" +
                               home + "' sh -c 'mkdir -p ~/.config/torv2util && " + TORV2UTIL_PATH +
                               " --print-config > ~/.config/torv2util/torv2util.conf'";
    // The shell opens the target of ">" before it starts the program, so the program finds its own
    // output file, still empty, as the default settings file and must accept it. system hands on
    // the environment of this process, not the one Spawned builds, hence the env with its removals
    // and its own HOME.
    ASSERT_EQ(::system(recipe.c_str()), 0);
    EXPECT_EQ(settingsPart(readFile(dir / "home/.config/torv2util/torv2util.conf")), "[torv2util]\n" + defaults);
}

// What start refuses, --print-config refuses with the same message; so does a run.
TEST(printConfig, refuses_what_start_refuses_with_the_same_message) {
    const fs::path dir = freshDir("");
    write(dir / "s.txt", "key esc\n");
    write(dir / "bad.img", std::string(1474560, '\0'));  // no boot sector: no FAT volume
    write(dir / "file", "not a folder\n");
    // The same bad folder is also given on the command line in another case; from a file the
    // message has the file and line in front.
    write(dir / "settings.conf", "[torv2util]\nscreenshots = /dev/zero\n");
    struct Case {
        std::vector<std::string> args;
        const char* err;  // a part of the one line
    } cases[] = {
        {{"--disk", "/nonexistent"}, "the disk directory '/nonexistent' does not exist"},
        {{"/nonexistent"}, "the disk directory '/nonexistent' does not exist"},
        {{"--drive", "D=/nonexistent"}, "the directory '/nonexistent' for drive D: does not exist"},
        {{"--drive", "D=bad.img"}, "bad.img"},
        {{"--disk", "bad.img"}, "bad.img"},
        {{"--screenshots", "/dev/zero"}, "the screenshot folder '/dev/zero' is not a directory"},
        {{"--screenshots", "file/shots"}, "the screenshot folder 'file/shots' cannot be made: '"},
        {{"--config", "settings.conf"}, "settings.conf:2: the screenshot folder '/dev/zero' is not a directory"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // --no-config keeps the default file out, but would make no sense beside --config, so the
        // case that names a file goes without it.
        if (c.args[0] != "--config") args.insert(args.begin(), "--no-config");
        // Index 1 is the case's first argument after the added --no-config, or the file name in
        // the --config case.
        SCOPED_TRACE(args[1]);
        std::vector<std::string> printing = args, running = args;
        printing.push_back("--print-config");
        // The script lets the second form be a real start, and C=none keeps the run from making a
        // default drive C: folder.
        running.insert(running.end(), {"--script", "s.txt", "--drive", "C=none"});
        // Four arguments were just added; cases about --drive give the last two back, which leaves
        // "--script s.txt" and the case's own drive.
        if (c.args[0].rfind("--drive", 0) == 0) running.resize(running.size() - 2);
        auto printed = run(dir, printing);
        auto ran = run(dir, running);
        EXPECT_EQ(printed.status, 2);
        EXPECT_EQ(printed.out, "");
        EXPECT_TRUE(oneLine(printed.err)) << printed.err;
        EXPECT_NE(printed.err.find(c.err), std::string::npos) << printed.err;
        EXPECT_EQ(ran.status, 2);
        // Compared whole, not by a part: printing and starting must refuse with the very same
        // text.
        EXPECT_EQ(ran.err, printed.err);
        EXPECT_EQ(ran.out, "");
    }
}

TEST(commandLine, follows_gnu_habits) {
    const fs::path dir = freshDir("");
    write(dir / "s.txt", "key esc\n");
    // The rows take in both forms of an option with a value, "--script s.txt" and
    // "--script=s.txt", and the end of options: after "--" the word "--help" is an operand and is
    // refused as a disk. The /dev/full row has output as well as an error, because the program
    // runs to its normal end although the trace cannot be written, and status 5 reports that.
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* out;  // the start of standard output
        const char* err;  // a part of the one line on standard error, "" for none
    } cases[] = {
        {{"-V"}, 0, "torv2util 1.10\n", ""},
        {{"--version"}, 0, "torv2util 1.10\n", ""},
        {{"-h"}, 0, "Usage: torv2util", ""},
        {{"--script=s.txt", "--drive=C=none"}, 0, "Exiting TORV2", ""},
        {{"--script", "s.txt", "--drive", "C=none", "--"}, 0, "Exiting TORV2", ""},
        {{"--script", "s.txt", "--", "--help"}, 2, "", "the disk directory '--help' does not exist"},
        {{"--script", "s.txt", "extra"}, 2, "", "the disk directory 'extra' does not exist"},
        {{"--script", "s.txt", "--drive", "C=none", "."}, 0, "Exiting TORV2", ""},
        {{"--script", "s.txt", "a", "b"}, 2, "", "unexpected argument 'b': one driver disk at most"},
        {{"-x"}, 2, "", "unknown option '-x'"},
        {{"--frob=1"}, 2, "", "unknown option '--frob'"},
        {{"--headless=yes"}, 2, "", "option '--headless' takes no value"},
        {{"--script"}, 2, "", "option '--script' needs a value"},
        {{"--headless"}, 2, "", "--headless needs --script FILE"},
        {{"--drive", "C=/tmp", "--drive", "c=/var", "--script", "s.txt"}, 2, "", "drive C: is given twice"},
        {{"--drive", "A=/tmp"}, 2, "", "drive A: is the driver disk"},
        {{"--scale=0"}, 2, "", "--scale takes a number from 1 to 8 or 'fit', not '0'"},
        {{"--disk", "/dev/zero", "--script", "s.txt"},
         2,
         "",
         "the disk '/dev/zero' is not a directory or a disk image"},
        {{"--drive", "D=/dev/null", "--script", "s.txt"}, 2, "", "for drive D: is not a directory"},
        {{"--trace", "/dev/full", "--script", "s.txt", "--drive", "C=none"},
         5,
         "Exiting TORV2",
         "cannot write the trace file '/dev/full': No space left on device"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--no-config"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = run(dir, args);
        std::string name = c.args.empty() ? "" : c.args[0];
        EXPECT_EQ(r.status, c.status) << name << " " << r.err;
        // An empty expected text is a prefix of anything, so the rows with "" leave standard
        // output unchecked.
        EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << name << ": " << r.out;
        // err is only part of the message, but oneLine makes sure that nothing else stands on a
        // second line.
        if (*c.err) {
            EXPECT_TRUE(oneLine(r.err)) << r.err;
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.err, "");
        }
    }
}

TEST(commandLine, a_fifo_as_the_disk_is_refused_without_opening_it) {
    const fs::path dir = freshDir("");
    write(dir / "s.txt", "key esc\n");
    // Opening a FIFO for reading blocks until a writer comes, and none does. If the program opened
    // it, the run would last until the limit of wait and give -1 instead of 2.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    auto r = run(dir, {"--no-config", "--disk", "fifo", "--script", "s.txt"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "torv2util: the disk 'fifo' is not a directory or a disk image\n");
}

TEST(commandLine, a_script_that_ends_first_names_its_last_line) {
    const fs::path dir = freshDir("");
    write(dir / "s.txt", "# nothing but waiting\nwait 2\n\nwait 3\n# the end\n");
    auto r = run(dir, {"--no-config", "--script", "s.txt", "--drive", "C=none"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "torv2util: s.txt:4: the script ended here while the program still ran\n");
}

TEST(defaultDriveC, is_made_only_below_a_folder_that_exists) {
    const fs::path dir = freshDir("");
    write(dir / "s.txt", "key esc\n");
    // The program may make folders below HOME but not HOME itself, so the cases that use it need
    // it to exist.
    fs::create_directories(dir / "home");
    // The rule in examples: dir/data does not exist but its parent does, so data/torv2util/c is
    // made. For dir/no/such/data the parent is missing too, so nothing is made and not even dir/no
    // may appear.
    struct Case {
        std::vector<std::string> env;
        fs::path made;     // the drive C: folder that the run makes, empty for none
        fs::path notMade;  // a folder that must not appear
        const char* err;
    } cases[] = {
        {{}, dir / "home/.local/share/torv2util/c", {}, ""},
        {{"XDG_DATA_HOME=" + (dir / "data").string()}, dir / "data/torv2util/c", {}, ""},
        {{"XDG_DATA_HOME=relative"}, dir / "home/.local/share/torv2util/c", dir / "relative", ""},
        {{"HOME=" + (dir / "nohome/x").string()}, {}, dir / "nohome", "drive C: is not mounted: the folder '"},
        {{"XDG_DATA_HOME=" + (dir / "no/such/data").string()}, {}, dir / "no", "drive C: is not mounted"},
    };
    for (const Case& c : cases) {
        // An earlier case has made this tree; without the removal a later one would pass on
        // folders that were already there.
        fs::remove_all(dir / "home/.local");
        // No drive C: is given here, since the default one is under test.
        auto r = run(dir, {"--no-config", "--script", "s.txt"}, c.env);
        const std::string what = c.env.empty() ? "HOME" : c.env[0];
        // Status 0 holds for the failing cases too: a default drive C: that cannot be made is
        // reported on one line, and the program runs without it.
        EXPECT_EQ(r.status, 0) << what << ": " << r.err;
        if (!c.made.empty()) {
            EXPECT_TRUE(fs::is_directory(c.made)) << what;
        }
        if (!c.notMade.empty()) {
            EXPECT_FALSE(fs::exists(c.notMade)) << what;
        }
        if (*c.err) {
            EXPECT_TRUE(oneLine(r.err)) << r.err;
            EXPECT_NE(r.err.find(c.err), std::string::npos) << what << ": " << r.err;
        } else {
            EXPECT_EQ(r.err, "") << what;
        }
    }
}

TEST(terminationSignal, ends_a_headless_run_on_disk_images_and_leaves_nothing_behind) {
    if (::system("command -v mformat >/dev/null 2>&1 && command -v mcopy >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "mtools is not installed";
    const fs::path dir = freshDir("");
    const fs::path image = dir / "disk.img";
    ASSERT_EQ(::system(("mformat -C -f 1440 -i '" + image.string() + "' :: >/dev/null 2>&1").c_str()), 0);
    write(dir / "README", "the image's README\r\n");
    ASSERT_EQ(::system(("mcopy -i '" + image.string() + "' '" + (dir / "README").string() + "' ::README").c_str()), 0);
    // The bytes before the runs, to show that a run ended by a signal has changed neither image.
    const std::string before = readFile(image);
    // Drive C: gets its own copy, so the driver disk and the writable drive are different files.
    const fs::path target = dir / "c.img";
    fs::copy_file(image, target);
    const std::string targetBefore = readFile(target);
    std::string script;
    // Long waits keep the script from ending before the signal arrives.
    for (int i = 0; i < 40; ++i) script += "wait 1000000\n";
    write(dir / "s.txt", script);
    for (int n : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        // Each signal has its own temporary folder and trace file, so traces of the round before
        // cannot end the wait below too early.
        const fs::path tmp = dir / ("tmp" + std::to_string(n));
        fs::create_directories(tmp);
        // Spawned is used directly rather than run, because the signal has to be sent while the
        // child is going.
        Spawned r(dir,
                  {"--no-config", "--disk", image.string(), "--script", "s.txt", "--trace",
                   "trace" + std::to_string(n) + ".txt", "--drive", "C=" + target.string()},
                  {"TMPDIR=" + tmp.string()});
        ASSERT_GT(r.pid(), 0);
        // Once the program has set its graphics mode the images are mounted and the run is going.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The trace shows how far the child is. After 30 seconds the loop gives up and the checks
        // below report what is wrong.
        while (readFile(dir / ("trace" + std::to_string(n) + ".txt")).find("mode 12h") == std::string::npos &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(fs::is_empty(tmp)) << "the image is read in place, nothing extracted";
        ASSERT_EQ(::kill(r.pid(), n), 0);
        // The expected statuses are 143 for SIGTERM, 130 for SIGINT, 129 for SIGHUP and 131 for
        // SIGQUIT.
        EXPECT_EQ(r.wait(std::chrono::seconds(20)), 128 + n) << strsignal(n) << ": " << r.err();
        EXPECT_TRUE(fs::is_empty(tmp)) << strsignal(n);
        EXPECT_EQ(readFile(image), before) << strsignal(n);
        EXPECT_EQ(readFile(target), targetBefore) << strsignal(n);
        // The lock on the writable image has gone with the program.
        const int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
        // LOCK_NB makes flock fail at once if another process still holds the lock, instead of
        // waiting. Closing fd then drops the lock taken here, so the next round's child can have
        // it.
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << strsignal(n);
        ::close(fd);
        EXPECT_EQ(r.err(), "") << strsignal(n);
    }
}

// The handlers note the first signal and stay; once a front end without a watchdog asks, each
// handler resets itself as it runs, so the second signal of that kind takes its default action.
TEST(terminationSignals, stay_until_asked_to_let_a_second_signal_end_the_run) {
    // With a null second argument sigaction changes nothing and only reports what is installed.
    auto handler = [](int n) {
        struct sigaction now = {};
        sigaction(n, nullptr, &now);
        return now.sa_handler;
    };
    // Taken before the first object exists, because what has to come back is whatever was
    // installed, not necessarily the default action.
    const auto before = handler(SIGHUP), beforeQuit = handler(SIGQUIT);
    {
        // The handlers belong to the object: they are installed by its construction and the
        // earlier ones return when the block ends, so each step has a block of its own.
        host::TerminationSignals signals;
        // raise returns only after the handler has run in this thread, so the next line can read
        // the noted signal without waiting.
        ASSERT_EQ(raise(SIGHUP), 0);
        EXPECT_EQ(host::pendingTerminationSignal(), SIGHUP);
        EXPECT_NE(handler(SIGHUP), SIG_DFL) << "the headless front end keeps its handler";
    }
    EXPECT_EQ(handler(SIGHUP), before);
    {
        host::TerminationSignals signals;
        // A new object starts with nothing pending, although SIGHUP was noted while the first one
        // lived.
        EXPECT_EQ(host::pendingTerminationSignal(), 0);
        signals.letSecondSignalEnd();
        // The process survives this first SIGQUIT because the handler is still in place when it
        // arrives; the reset takes effect for the next one.
        ASSERT_EQ(raise(SIGQUIT), 0);
        EXPECT_EQ(host::pendingTerminationSignal(), SIGQUIT);
        EXPECT_EQ(handler(SIGQUIT), SIG_DFL) << "a second SIGQUIT ends the process";
        EXPECT_NE(handler(SIGTERM), SIG_DFL) << "only the kind that came resets";
    }
    EXPECT_EQ(handler(SIGQUIT), beforeQuit) << "the handlers from before come back";
}

// The files the command line names are read with a bound: whatever is named, the run ends at
// once with status 2 and one line, and never holds much memory.
TEST(inputFiles, a_device_a_fifo_a_huge_file_or_a_long_line_is_refused_in_one_line) {
    const fs::path dir = freshDir("");
    write(dir / "s.txt", "key esc\n");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);  // no writer ever comes
    {
        // The inner block closes the stream, so all 100 MB are in the file before the first run
        // reads it.
        std::ofstream big(dir / "big.txt", std::ios::binary);
        const std::string block(1 << 20, '#');
        for (int i = 0; i < 100; ++i) big << block;  // 100 MB
    }
    write(dir / "long.txt", "# fine\nwait 1\n" + std::string(5000, 'x') + "\n");
    write(dir / "long.conf", "[torv2util]\nscreenshots = /" + std::string(5000, 'x') + "\n");
    fs::create_directories(dir / "folder");
    // Each file is given once as a script and once as a settings file, since both must be refused
    // in the same words. "is larger than " stops before the limit, which is not checked here.
    struct Case {
        const char* file;
        const char* message;  // after "torv2util: the script 'FILE' " or "the settings file 'FILE' "
    } cases[] = {
        {"/dev/zero", "is not a regular file"},
        {"fifo", "is not a regular file"},
        {"folder", "is a directory"},
        {"big.txt", "is larger than "},
    };
    // A child started from this process counts this process's memory at the start as its own
    // (the spawn shares it until the program is loaded): the bound is above that.
    struct rusage self {};
    ::getrusage(RUSAGE_SELF, &self);
    // 90 x 1024 KB is 90 MB above this process's own peak, and the file has 100 MB, so a child
    // that held it whole would go over the bound.
    const long bound = self.ru_maxrss + 90 * 1024;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto script = run(dir, {"--no-config", "--script", c.file, "--drive", "C=none"});
        EXPECT_EQ(script.status, 2);
        EXPECT_EQ(script.err.rfind("torv2util: the script '" + std::string(c.file) + "' " + c.message, 0), 0u)
            << script.err;
        EXPECT_TRUE(oneLine(script.err)) << script.err;
        // Neither the 100 MB file nor the endless device was read into memory.
        EXPECT_LT(script.maxResidentKb, bound);
        auto settings = run(dir, {"--config", c.file, "--print-config"});
        EXPECT_EQ(settings.status, 2);
        EXPECT_EQ(settings.err.rfind("torv2util: the settings file '" + std::string(c.file) + "' " + c.message, 0), 0u)
            << settings.err;
        EXPECT_TRUE(oneLine(settings.err)) << settings.err;
        EXPECT_EQ(settings.out, "");
        EXPECT_LT(settings.maxResidentKb, bound);
    }
    auto longLine = run(dir, {"--no-config", "--script", "long.txt"});
    EXPECT_EQ(longLine.status, 2);
    // A script that could be read but has a bad line is named by line number alone, while the
    // settings file below is named with its path.
    EXPECT_EQ(longLine.err, "torv2util: script line 3: the line is longer than 4096 bytes\n");
    auto longSetting = run(dir, {"--config", "long.conf", "--print-config"});
    EXPECT_EQ(longSetting.status, 2);
    EXPECT_EQ(longSetting.err, "torv2util: long.conf:2: the line is longer than 4096 bytes\n");
}

// A control byte never gets into a setting, and no message shows one raw.
TEST(userInput, control_bytes_are_refused_in_settings_and_escaped_in_every_message) {
    const fs::path dir = freshDir("");
    write(dir / "s.txt", "key esc\n");
    // The explicit length is needed because the text holds a NUL byte, at which a string made from
    // the bare literal would end.
    write(dir / "nul.conf", std::string("[torv2util]\nscreenshots = /tmp/a\0b\n", 33));
    write(dir / "esc.conf", "[torv2util]\ndisk = /tmp/\x1b]0;title\x07\n");
    // Keys are put in lower case before the message is made, so the "J" of this sequence is
    // expected as "j". The unknown option below keeps its case.
    write(dir / "key.conf", "[torv2util]\nsc\x1b[2Jale = 2\n");
    write(dir / "bell.txt", "key esc\x07\n");
    // Each control byte appears in the message as a backslash, "x" and two hex digits. The value
    // with C2 9B is a control character of two bytes in UTF-8, and both are escaped. Its literal
    // is split in two because a hex escape takes in all hex digits that follow, and "31" would
    // become part of it.
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--config", "nul.conf", "--print-config"}, "nul.conf:2: a control byte in the value of 'screenshots'"},
        {{"--config", "esc.conf", "--print-config"}, "esc.conf:2: a control byte in the value of 'disk'"},
        {{"--config", "key.conf", "--print-config"}, "key.conf:2: a control byte in the key 'sc\\x1B[2jale'"},
        {{"--no-config", "--frob\x1b[31m"}, "unknown option '--frob\\x1B[31m' (see --help)"},
        {{"--no-config", "--machine", "mouse=\x07"}, "bad value '\\x07' for machine key 'mouse'"},
        {{"--no-config", "--script", "s.txt", "--disk", "/no\x1b]2;x\x07"},
         "the disk directory '/no\\x1B]2;x\\x07' does not exist"},
        {{"--no-config", "--script", "s.txt", "--disk",
          "/no\xc2\x9b"
          "31m"},
         "the disk directory '/no\\xC2\\x9B31m' does not exist"},
        {{"--no-config", "--script", "bell.txt"}, "script line 1: unknown key 'esc\\x07'"},
        {{"--no-config", "--script", "s.txt", "--drive", "D=/x\ny"},
         "the directory '/x\\x0Ay' for drive D: does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        auto r = run(dir, c.args);
        EXPECT_EQ(r.status, 2);
        // The whole text is compared, so a raw byte anywhere in the message would fail.
        EXPECT_EQ(r.err, "torv2util: " + c.err + "\n");
        EXPECT_EQ(r.out, "");
    }
    // A letter outside ASCII passes unchanged and so does a single backslash, but a tab is escaped
    // like other control bytes.
    EXPECT_EQ(host::printable("plain C:\\WORD, ä and \t"), "plain C:\\WORD, ä and \\x09");
}

// A script whose program ends first says which command never ran, and ends with status 6; a
// script that ran to its end while the program still runs is status 3.
TEST(scriptRun, a_script_that_outlives_its_program_names_the_first_command_not_run) {
    const fs::path dir = freshDir("");
    struct Case {
        const char* script;
        std::vector<std::string> extra;
        int status;
        const char* err;
    } cases[] = {
        {"key esc\n", {}, 0, ""},
        {"key esc\n# a comment after the end\n\n", {}, 0, ""},
        {"key esc\nsnap after.png\n", {}, 6, "s.txt:2: the program ended before this command ran: snap after.png\n"},
        {"key esc\n  dump after.pgm  \nkey esc\n",
         {},
         6,
         "s.txt:2: the program ended before this command ran: dump after.pgm\n"},
        {"key esc esc\n", {}, 6, "s.txt:1: the program ended before this command ran: key esc esc\n"},
        {"key esc\nwait 1\n", {}, 6, "s.txt:2: the program ended before this command ran: wait 1\n"},
        {"wait 1\n", {}, 3, "s.txt:1: the script ended here while the program still ran\n"},
        // A start-up refusal keeps its own status, and still says what did not run.
        {"key esc\n",
         {"--machine", "signature=none"},
         1,
         "s.txt:1: the program ended before this command ran: key esc\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        write(dir / "s.txt", c.script);
        // Removed before each run, so a picture found afterwards could only come from that run.
        fs::remove(dir / "after.png");
        std::vector<std::string> args = {"--no-config", "--script", "s.txt", "--drive", "C=none"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        auto r = run(dir, args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, *c.err ? "torv2util: " + std::string(c.err) : std::string());
        // The snap command in the third case comes after the program's end and must not leave a
        // file.
        EXPECT_FALSE(fs::exists(dir / "after.png"));
    }
}

// The handlers come first in main: a signal at any moment of the first 100 ms, while a long
// command line is read, the settings and drives are set up or the program runs, ends the run
// with 128 + N, never by the signal's default action (no core). Only the dynamic loader's
// start, before main, is out of reach: the moments count from when the handlers show in /proc.
TEST(terminationSignals, a_signal_in_the_first_100_ms_always_ends_with_128_plus_n) {
    const fs::path dir = freshDir("");
    std::string script;
    for (int i = 0; i < 40; ++i) script += "wait 1000000\n";
    write(dir / "s.txt", script);
    fs::create_directories(dir / "c");
    std::vector<std::string> args = {"--no-config", "--script", "s.txt", "--drive", "C=c"};
    // 2000 options of two arguments each make reading the command line take noticeable time, so
    // that some signals fall into it.
    for (int i = 0; i < 2000; ++i)
        args.insert(args.end(), {"--machine", "rom_text=D000:0000:decoy" + std::to_string(i)});
    // A fixed seed gives the same series of delays each time with the same library, so a failure
    // can be repeated.
    std::mt19937 random(20261225);
    const int signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
    for (int round = 0; round < 100; ++round) {
        // Over 100 rounds the four signals take turns, 25 rounds each, with a delay from 0 to
        // 100000 microseconds.
        const int n = signals[round % 4];
        const auto delay = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 100'000)(random));
        Spawned r(dir, args);
        ASSERT_GT(r.pid(), 0);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Before the handlers are installed a signal would take its default action, so the delay
        // may start only now. Yielding instead of sleeping keeps the start of the delay close to
        // that moment.
        while (!catchesTerminationSignals(r.pid()) && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        std::this_thread::sleep_for(delay);
        ASSERT_EQ(::kill(r.pid(), n), 0);
        EXPECT_EQ(r.wait(std::chrono::seconds(30)), 128 + n)
            << strsignal(n) << " after " << delay.count() << " us: " << r.err();
        // The status alone cannot prove this, because wait also gives 128 + n for a child killed
        // by the signal.
        EXPECT_FALSE(r.killed()) << strsignal(n) << " after " << delay.count() << " us took its default action";
    }
}

// Every machine key sets its own part of the configuration; a bad value changes nothing and
// names the key.
TEST(applyMachineSetting, every_key_sets_its_field_and_a_bad_value_changes_nothing) {
    using Config = pc::MachineConfig;
    // holds is a plain function pointer, which a lambda without captures converts to. The rows
    // also fix the number bases: "sr09=1F", "display=68,10" and "ems=status=84" are hexadecimal,
    // "ems=100" and the memory sizes decimal. The clock row's 695476800 is 8049 days of 86400
    // seconds plus 43200 for noon, counted from the Unix epoch without a time zone shift.
    struct Case {
        const char* setting;
        bool (*holds)(const Config& c);
    } accepted[] = {
        {"signature=E000:0100",
         [](const Config& c) {
             return c.signaturePresent && c.signatureSegment == 0xE000 && c.signatureOffset == 0x100;
         }},
        {"signature=none", [](const Config& c) { return !c.signaturePresent; }},
        {"display=cga", [](const Config& c) { return c.display == pc::Display::Cga; }},
        {"display=68,10",
         [](const Config& c) {
             return c.display == pc::Display::Raw && c.displayBytes[0] == 0x68 && c.displayBytes[1] == 0x10;
         }},
        {"rom_text=C000:0010:TORV",
         [](const Config& c) {
             return c.romTexts.size() == 1 && c.romTexts[0].offset == 0x10 && c.romTexts[0].text == "TORV";
         }},
        {"mouse=no", [](const Config& c) { return !c.mouse; }},
        {"fpu=yes", [](const Config& c) { return c.fpu; }},
        {"video_memory=256", [](const Config& c) { return c.videoMemoryKb == 256; }},
        {"base_memory=512", [](const Config& c) { return c.baseMemoryKb == 512; }},
        {"extended_memory=65535", [](const Config& c) { return c.extendedMemoryKb == 65535; }},
        {"ems=100", [](const Config& c) { return c.emsPresent && c.emsPages == 100 && c.emsStatus == 0; }},
        {"ems=status=84", [](const Config& c) { return c.emsPresent && c.emsStatus == 0x84 && c.emsPages == 0; }},
        {"sr09=1F", [](const Config& c) { return c.sr09 == 0x1F; }},
        {"sr0a=ff", [](const Config& c) { return c.sr0a == 0xFF; }},
        {"sr0f=03", [](const Config& c) { return c.sr0f == 3; }},
        {"dcc=04,08", [](const Config& c) { return c.dccPrimary == 4 && c.dccSecondary == 8; }},
        {"bios_segment=E000", [](const Config& c) { return c.biosSegment == 0xE000; }},
        {"clock=1992-01-15T12:00:00", [](const Config& c) { return c.clockStart == 695476800; }},
    };
    for (const Case& c : accepted) {
        // A new configuration for each setting, so a field set by an earlier row cannot make a
        // later one pass.
        Config config;
        // An empty string means the setting was accepted; otherwise the result is the message.
        EXPECT_EQ(pc::applyMachineSetting(config, c.setting), "") << c.setting;
        EXPECT_TRUE(c.holds(config)) << c.setting;
    }
    // Several entries lie just outside a range: 100 hexadecimal is one more than a byte holds, and
    // 65536 is one more than 16 bits hold. Others have a missing part, an unknown word or a day
    // that the calendar does not have.
    const char* refused[] = {"signature=C000",
                             "signature=10000:0",
                             "display=ega",
                             "display=100,10",
                             "rom_text=C000:0010:",
                             "mouse=maybe",
                             "video_memory=1024",
                             "base_memory=65536",
                             "base_memory=-1",
                             "ems=status=100",
                             "sr09=100",
                             "sr0f=",
                             "dcc=04",
                             "bios_segment=G000",
                             "clock=2026-02-29T00:00:00",
                             "clock=1979-12-31T23:59:59"};
    for (const char* setting : refused) {
        Config config;
        // The key is the text before the first equals sign, so "ems=status=100" gives "ems". Each
        // entry of the list must have the sign, as strchr would otherwise give null.
        const std::string key(setting, std::strchr(setting, '=') - setting);
        const std::string message = pc::applyMachineSetting(config, setting);
        EXPECT_NE(message.find("for machine key '" + key + "'"), std::string::npos) << setting << ": " << message;
        // A default configuration to compare with. base_memory and rom_text both have refused
        // entries above, and their fields are the two that are checked.
        Config plain;
        EXPECT_EQ(config.baseMemoryKb, plain.baseMemoryKb);
        EXPECT_EQ(config.romTexts.size(), 0u) << setting;
    }
    Config config;
    EXPECT_EQ(pc::applyMachineSetting(config, "colour=blue"), "unknown machine key 'colour'");
    EXPECT_EQ(pc::applyMachineSetting(config, "mouse"), "machine setting 'mouse' is not KEY=VALUE");
}

// The Pictures folder as the desktop defines it: the environment first, then user-dirs.dirs as
// xdg-user-dir reads it; a folder that does not exist or is the home folder itself counts for none.
TEST(desktopPicturesFolder, follows_the_environment_then_user_dirs) {
    const fs::path dir = freshDir("");
    const fs::path home = dir / "home";
    // home/Photos is left out on purpose: one case points to it to show that a folder that does
    // not exist counts for none.
    for (const char* sub : {"home/.config", "home/Bilder", "home/Images", "xdg", "elsewhere/Pics"})
        fs::create_directories(dir / sub);
    // An empty environment or configHome leaves the variable unset, and an empty userDirs or
    // xdgUserDirs means there is no such file. With an empty folder the screenshots fall back to
    // the data folder below home.
    struct Case {
        const char* what;
        std::string environment;  // XDG_PICTURES_DIR
        std::string configHome;   // XDG_CONFIG_HOME
        std::string userDirs;     // home/.config/user-dirs.dirs
        std::string xdgUserDirs;  // xdg/user-dirs.dirs
        fs::path folder;          // what it gives; empty for none
        fs::path screenshots;     // where the screenshots then go
    } cases[] = {
        {"the environment", (dir / "elsewhere/Pics").string(), "", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "",
         dir / "elsewhere/Pics", dir / "elsewhere/Pics/torv2util"},
        {"user-dirs.dirs under $HOME", "", "",
         "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "", home / "Bilder",
         home / "Bilder/torv2util"},
        {"an absolute path", "", "", "XDG_PICTURES_DIR=\"" + (dir / "elsewhere/Pics").string() + "\"\n", "",
         dir / "elsewhere/Pics", dir / "elsewhere/Pics/torv2util"},
        {"XDG_CONFIG_HOME's file", "", (dir / "xdg").string(), "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
         "XDG_PICTURES_DIR=\"$HOME/Images\"\n", home / "Images", home / "Images/torv2util"},
        {"a relative environment is ignored", "Pics", "", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "", home / "Bilder",
         home / "Bilder/torv2util"},
        {"switched off: the home folder",
         "",
         "",
         "XDG_PICTURES_DIR=\"$HOME/\"\n",
         "",
         {},
         home / ".local/share/torv2util"},
        {"a folder that does not exist",
         "",
         "",
         "XDG_PICTURES_DIR=\"$HOME/Photos\"\n",
         "",
         {},
         home / ".local/share/torv2util"},
        {"a value without quotes", "", "", "XDG_PICTURES_DIR=$HOME/Bilder\n", "", {}, home / ".local/share/torv2util"},
        {"a control byte",
         "",
         "",
         "XDG_PICTURES_DIR=\"$HOME/Bil\x1b"
         "der\"\n",
         "",
         {},
         home / ".local/share/torv2util"},
        {"no file", "", "", "", "", {}, home / ".local/share/torv2util"},
    };
    // These functions read the environment of the test process itself, so the four variables are
    // saved here and put back at the end.
    const char* names[] = {"HOME", "XDG_PICTURES_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME"};
    std::map<std::string, std::string> saved;
    // Only variables that exist are stored; a name missing from saved is one that has to be unset
    // again.
    for (const char* name : names)
        if (const char* value = std::getenv(name)) saved[name] = value;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::setenv("HOME", home.c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");
        c.environment.empty() ? ::unsetenv("XDG_PICTURES_DIR") : ::setenv("XDG_PICTURES_DIR", c.environment.c_str(), 1);
        c.configHome.empty() ? ::unsetenv("XDG_CONFIG_HOME") : ::setenv("XDG_CONFIG_HOME", c.configHome.c_str(), 1);
        // The files of the case before are removed first, as a case without a file would otherwise
        // still find them.
        fs::remove(home / ".config/user-dirs.dirs");
        fs::remove(dir / "xdg/user-dirs.dirs");
        if (!c.userDirs.empty()) write(home / ".config/user-dirs.dirs", c.userDirs);
        if (!c.xdgUserDirs.empty()) write(dir / "xdg/user-dirs.dirs", c.xdgUserDirs);
        EXPECT_EQ(host::desktopPicturesFolder(), c.folder);
        // The Pictures folder itself is not used for the pictures: a torv2util folder below it is.
        EXPECT_EQ(host::defaultScreenshotFolder(), c.screenshots);
    }
    // The checks in the loop above are EXPECT rather than ASSERT, so a failed one does not skip
    // this restoring.
    for (const char* name : names) {
        if (saved.count(name))
            ::setenv(name, saved[name].c_str(), 1);
        else
            ::unsetenv(name);
    }
}

TEST(checkFolderToMake, a_folder_or_one_that_can_be_made_is_fine) {
    const fs::path dir = freshDir("");
    fs::create_directories(dir / "folder");
    write(dir / "file", "x");
    // A folder may lack several levels, as "folder/new/deeper" does, as long as the nearest
    // existing one is a folder. For "file/below/more" the message names "file", the part that
    // stands in the way, and not the missing "file/below".
    struct Case {
        fs::path folder;
        std::string problem;  // its start; "" for none
    } cases[] = {
        {dir / "folder", ""},
        {dir / "folder/new/deeper", ""},
        {dir / "file", "is not a directory"},
        {dir / "file/below", "cannot be made: '" + (dir / "file").string() + "' is not a directory"},
        {"/dev/zero", "is not a directory"},
        {dir / "file/below/more", "cannot be made: '" + (dir / "file").string() + "' is not a directory"},
    };
    for (const Case& c : cases) {
        const std::string problem = host::checkFolderToMake(c.folder);
        // Only the start is compared, and for an expected "" this holds whatever came back.
        EXPECT_EQ(problem.substr(0, c.problem.size()), c.problem) << c.folder;
        // This settles the cases without a problem: the result must be empty exactly when none is
        // expected.
        EXPECT_EQ(problem.empty(), c.problem.empty()) << c.folder << ": " << problem;
    }
}
