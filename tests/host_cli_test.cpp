// The host program's command line, settings file, refusals and termination signals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "platform/host/cli.h"
#include "platform/host/settings.h"
#include "platform/host/signals.h"
#include "support/run.h"

extern char** environ;

namespace fs = std::filesystem;
using testing_support::freshDir;
using testing_support::readFile;

namespace {

// One run of the program in dir with the environment changed by env ("NAME=value" sets,
// "NAME=" with nothing after the sign removes).
class Spawned {
public:
    Spawned(const fs::path& dir, std::vector<std::string> args, std::vector<std::string> env = {}) : dir_(dir) {
        args.insert(args.begin(), TORV2UTIL_PATH);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            bool replaced = false;
            for (const auto& change : env) replaced = replaced || entry.rfind(change.substr(0, change.find('=') + 1), 0) == 0;
            // The user's own settings and data never reach a test.
            for (const char* own : {"XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "HOME="})
                replaced = replaced || entry.rfind(own, 0) == 0;
            if (!replaced) environment.push_back(entry);
        }
        std::map<std::string, std::string> defaults = {{"HOME", (dir / "home").string()}, {"XDG_CONFIG_HOME", ""},
                                                       {"XDG_DATA_HOME", ""}};
        for (const auto& change : env) defaults[change.substr(0, change.find('='))] = change.substr(change.find('=') + 1);
        for (const auto& [name, value] : defaults)
            if (!value.empty()) environment.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (auto& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string out = (dir / "stdout.txt").string(), err = (dir / "stderr.txt").string();
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const fs::path cwd = fs::current_path();
        fs::current_path(dir);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        fs::current_path(cwd);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Spawned() {
        if (pid_ > 0 && status_ < 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }
    // The exit status (128 + N when killed by signal N), -1 when it did not end in time.
    int wait(std::chrono::seconds limit = std::chrono::seconds(60)) {
        if (status_ >= 0 || pid_ <= 0) return status_;
        const auto until = std::chrono::steady_clock::now() + limit;
        int raw = 0;
        while (::waitpid(pid_, &raw, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        return status_;
    }
    std::string out() const { return readFile(dir_ / "stdout.txt"); }
    std::string err() const { return readFile(dir_ / "stderr.txt"); }

private:
    fs::path dir_;
    pid_t pid_ = -1;
    int status_ = -1;
};

struct Result {
    int status;
    std::string out, err;
};
Result run(const fs::path& dir, std::vector<std::string> args, std::vector<std::string> env = {}) {
    Spawned r(dir, std::move(args), std::move(env));
    int status = r.wait();
    return {status, r.out(), r.err()};
}

void write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

bool oneLine(const std::string& s) { return !s.empty() && s.find('\n') == s.size() - 1; }

}  // namespace

TEST(readSettings, reads_every_key) {
    const fs::path dir = freshDir("");
    const fs::path file = dir / "torv2util.conf";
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
    ASSERT_TRUE(host::readSettings(text, file, o, error)) << error;
    EXPECT_EQ(o.disk, "/srv/torv2.img");
    EXPECT_EQ(o.diskOrigin, file.string() + ":5");
    ASSERT_EQ(o.drives.size(), 3u);
    EXPECT_EQ(o.drives[0].letter, 'C');
    EXPECT_EQ(o.drives[0].directory, "/home/me/dosc");
    EXPECT_EQ(o.drives[1].letter, 'D');
    EXPECT_EQ(o.drives[1].directory, "none");
    EXPECT_EQ(o.drives[2].letter, 'E');
    EXPECT_EQ(o.drives[2].directory, (dir / "sub" / "dir").string()) << "relative to the file's folder";
    EXPECT_EQ(o.drives[2].origin, file.string() + ":8");
    EXPECT_TRUE(o.scaleFit);
    EXPECT_TRUE(o.fullscreen);
    EXPECT_EQ(o.screenshots, "/home/me/shots");

    host::Options n;
    ASSERT_TRUE(host::readSettings("[torv2util]\nscale = 3\nfullscreen = no\n", file, n, error)) << error;
    EXPECT_EQ(n.scale, 3);
    EXPECT_FALSE(n.scaleFit);
    EXPECT_FALSE(n.fullscreen);
}

TEST(readSettings, a_bad_line_is_named_with_its_file_and_number) {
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
    const fs::path file = "/etc/torv2util.conf";
    for (const Case& c : cases) {
        host::Options o;
        std::string error;
        EXPECT_FALSE(host::readSettings(c.text, file, o, error)) << c.text;
        EXPECT_EQ(error.rfind("/etc/torv2util.conf:" + std::string(c.message), 0), 0u) << error;
    }
}

TEST(settingsFile, a_bad_line_stops_the_program_with_status_2) {
    const fs::path dir = freshDir("");
    fs::create_directories(dir / "home/.config/torv2util");
    const fs::path file = dir / "home/.config/torv2util/torv2util.conf";
    write(file, "[torv2util]\nscale = 2\nzoom = 3\n");
    // The default file under HOME, and under an absolute XDG_CONFIG_HOME; a relative one is ignored.
    fs::create_directories(dir / "xdg/torv2util");
    write(dir / "xdg/torv2util/torv2util.conf", "[torv2util]\nfullscreen = often\n");
    struct Case {
        std::vector<std::string> env;
        std::string message;
    } cases[] = {
        {{}, "torv2util: " + file.string() + ":3: unknown key 'zoom'\n"},
        {{"XDG_CONFIG_HOME=" + (dir / "xdg").string()},
         "torv2util: " + (dir / "xdg/torv2util/torv2util.conf").string() + ":2: 'fullscreen' takes yes or no, not 'often'\n"},
        {{"XDG_CONFIG_HOME=xdg"}, "torv2util: " + file.string() + ":3: unknown key 'zoom'\n"},
    };
    for (const Case& c : cases) {
        auto r = run(dir, {"--print-config"}, c.env);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "");
    }
    // --no-config reads none; --config names another, which must exist.
    EXPECT_EQ(run(dir, {"--no-config", "--print-config"}).status, 0);
    auto missing = run(dir, {"--config", "nosuch.conf", "--print-config"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "torv2util: cannot read the settings file 'nosuch.conf'\n");
    // A directory in the file that does not exist is named with the file's line.
    write(dir / "drive.conf", "[torv2util]\ndrive.D = /no/such/dir\n");
    write(dir / "s.txt", "key esc\n");
    auto drive = run(dir, {"--config", "drive.conf", "--script", "s.txt"});
    EXPECT_EQ(drive.status, 2);
    EXPECT_EQ(drive.err, "torv2util: drive.conf:2: the directory '/no/such/dir' for drive D: does not exist\n");
}

TEST(settingsFile, the_command_line_wins_and_print_config_reads_back_equal) {
    const fs::path dir = freshDir("");
    fs::create_directories(dir / "c");
    fs::create_directories(dir / "d");
    fs::create_directories(dir / "e");
    fs::create_directories(dir / "home");
    write(dir / "my.conf",
          "[torv2util]\ndisk = " + (dir / "c").string() + "\ndrive.C = c\ndrive.D = d\nscale = fit\n"
          "fullscreen = yes\nscreenshots = shots\n");
    auto fileOnly = run(dir, {"--config", "my.conf", "--print-config"});
    ASSERT_EQ(fileOnly.status, 0) << fileOnly.err;
    const std::string d = dir.string();
    EXPECT_EQ(fileOnly.out, "# torv2util settings (torv2util --print-config); see torv2util(1).\n[torv2util]\n"
                            "disk = " + d + "/c\ndrive.C = " + d + "/c\ndrive.D = " + d + "/d\n"
                            "scale = fit\nfullscreen = yes\nscreenshots = " + d + "/shots\n");
    auto overridden = run(dir, {"--config=my.conf", "--print-config", "--scale", "3", "--no-fullscreen", "--drive",
                                "D=e", "--drive=F=none", "--screenshots=/tmp", "--disk", "d"});
    ASSERT_EQ(overridden.status, 0) << overridden.err;
    EXPECT_EQ(overridden.out, "# torv2util settings (torv2util --print-config); see torv2util(1).\n[torv2util]\n"
                              "disk = " + d + "/d\ndrive.C = " + d + "/c\ndrive.D = " + d + "/e\ndrive.F = none\n"
                              "scale = 3\nfullscreen = no\nscreenshots = /tmp\n");
    // What --print-config writes is a settings file that gives the same settings again.
    write(dir / "printed.conf", overridden.out);
    auto again = run(dir, {"--config", "printed.conf", "--print-config"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, overridden.out);
    // Defaults print as comments, and read back as defaults.
    auto defaults = run(dir, {"--no-config", "--print-config"});
    ASSERT_EQ(defaults.status, 0);
    EXPECT_NE(defaults.out.find("\n# disk = "), std::string::npos) << defaults.out;
    EXPECT_NE(defaults.out.find("\n# drive.C = " + d + "/home/.local/share/torv2util/c\n"), std::string::npos)
        << defaults.out;
    EXPECT_NE(defaults.out.find("\nscale = 2\nfullscreen = no\n# screenshots = " + d + "/home/.local/share/torv2util\n"),
              std::string::npos)
        << defaults.out;
    write(dir / "defaults.conf", defaults.out);
    EXPECT_EQ(run(dir, {"--config", "defaults.conf", "--print-config"}).out, defaults.out);
}

TEST(commandLine, follows_gnu_habits) {
    const fs::path dir = freshDir("");
    write(dir / "s.txt", "key esc\n");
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
        {{"--script", "s.txt", "--", "--help"}, 2, "", "unexpected argument '--help'"},
        {{"--script", "s.txt", "extra"}, 2, "", "unexpected argument 'extra'"},
        {{"-x"}, 2, "", "unknown option '-x'"},
        {{"--frob=1"}, 2, "", "unknown option '--frob'"},
        {{"--headless=yes"}, 2, "", "option '--headless' takes no value"},
        {{"--script"}, 2, "", "option '--script' needs a value"},
        {{"--headless"}, 2, "", "--headless needs --script FILE"},
        {{"--drive", "C=/tmp", "--drive", "c=/var", "--script", "s.txt"}, 2, "", "drive C: is given twice"},
        {{"--drive", "A=/tmp"}, 2, "", "drive A: is the driver disk"},
        {{"--scale=0"}, 2, "", "--scale takes a number from 1 to 8 or 'fit', not '0'"},
        {{"--disk", "/dev/zero", "--script", "s.txt"}, 2, "", "the disk '/dev/zero' is not a directory or a disk image"},
        {{"--drive", "D=/dev/null", "--script", "s.txt"}, 2, "", "for drive D: is not a directory"},
        {{"--trace", "/dev/full", "--script", "s.txt", "--drive", "C=none"}, 5, "Exiting TORV2",
         "cannot write the trace file '/dev/full': No space left on device"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--no-config"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = run(dir, args);
        std::string name = c.args.empty() ? "" : c.args[0];
        EXPECT_EQ(r.status, c.status) << name << " " << r.err;
        EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << name << ": " << r.out;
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
    fs::create_directories(dir / "home");
    struct Case {
        std::vector<std::string> env;
        fs::path made;     // the drive C: folder that the run makes, empty for none
        fs::path notMade;  // a folder that must not appear
        const char* err;
    } cases[] = {
        {{}, dir / "home/.local/share/torv2util/c", {}, ""},
        {{"XDG_DATA_HOME=" + (dir / "data").string()}, dir / "data/torv2util/c", {}, ""},
        {{"XDG_DATA_HOME=relative"}, dir / "home/.local/share/torv2util/c", dir / "relative", ""},
        {{"HOME=" + (dir / "nohome/x").string()}, {}, dir / "nohome",
         "drive C: is not mounted: the folder '"},
        {{"XDG_DATA_HOME=" + (dir / "no/such/data").string()}, {}, dir / "no", "drive C: is not mounted"},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir / "home/.local");
        auto r = run(dir, {"--no-config", "--script", "s.txt"}, c.env);
        const std::string what = c.env.empty() ? "HOME" : c.env[0];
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
    const std::string before = readFile(image);
    const fs::path target = dir / "c.img";
    fs::copy_file(image, target);
    const std::string targetBefore = readFile(target);
    std::string script;
    for (int i = 0; i < 40; ++i) script += "wait 1000000\n";
    write(dir / "s.txt", script);
    for (int n : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        const fs::path tmp = dir / ("tmp" + std::to_string(n));
        fs::create_directories(tmp);
        Spawned r(dir, {"--no-config", "--disk", image.string(), "--script", "s.txt", "--trace",
                    "trace" + std::to_string(n) + ".txt", "--drive", "C=" + target.string()},
              {"TMPDIR=" + tmp.string()});
        ASSERT_GT(r.pid(), 0);
        // Once the program has set its graphics mode the images are mounted and the run is going.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (readFile(dir / ("trace" + std::to_string(n) + ".txt")).find("mode 12h") == std::string::npos &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(fs::is_empty(tmp)) << "the image is read in place, nothing extracted";
        ASSERT_EQ(::kill(r.pid(), n), 0);
        EXPECT_EQ(r.wait(std::chrono::seconds(20)), 128 + n) << strsignal(n) << ": " << r.err();
        EXPECT_TRUE(fs::is_empty(tmp)) << strsignal(n);
        EXPECT_EQ(readFile(image), before) << strsignal(n);
        EXPECT_EQ(readFile(target), targetBefore) << strsignal(n);
        // The lock on the writable image has gone with the program.
        const int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << strsignal(n);
        ::close(fd);
        EXPECT_EQ(r.err(), "") << strsignal(n);
    }
}

// The handlers note the first signal and stay; once a front end without a watchdog asks, each
// handler resets itself as it runs, so the second signal of that kind takes its default action.
TEST(terminationSignals, stay_until_asked_to_let_a_second_signal_end_the_run) {
    auto handler = [](int n) {
        struct sigaction now = {};
        sigaction(n, nullptr, &now);
        return now.sa_handler;
    };
    const auto before = handler(SIGHUP), beforeQuit = handler(SIGQUIT);
    {
        host::TerminationSignals signals;
        ASSERT_EQ(raise(SIGHUP), 0);
        EXPECT_EQ(host::pendingTerminationSignal(), SIGHUP);
        EXPECT_NE(handler(SIGHUP), SIG_DFL) << "the headless front end keeps its handler";
    }
    EXPECT_EQ(handler(SIGHUP), before);
    {
        host::TerminationSignals signals;
        EXPECT_EQ(host::pendingTerminationSignal(), 0);
        signals.letSecondSignalEnd();
        ASSERT_EQ(raise(SIGQUIT), 0);
        EXPECT_EQ(host::pendingTerminationSignal(), SIGQUIT);
        EXPECT_EQ(handler(SIGQUIT), SIG_DFL) << "a second SIGQUIT ends the process";
        EXPECT_NE(handler(SIGTERM), SIG_DFL) << "only the kind that came resets";
    }
    EXPECT_EQ(handler(SIGQUIT), beforeQuit) << "the handlers from before come back";
}
