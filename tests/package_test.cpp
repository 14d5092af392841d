// Installing: cmake --install into a staging prefix gives a program that runs on its installed
// sample disk, with the manual page and the documents beside it; the manual page and --help
// name every option and machine key.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/host/cli.h"
#include "support/run.h"

// Installs the built program into a scratch prefix, then inspects and runs what landed there.
// Child processes whose output matters go through runIn, which leaves their output in files that
// the tests read back. The prefix comes from stagedPrefix: whichever test asks first performs the
// install, and later ones in the same process share the tree, so a test must undo what it adds
// there. The manual page check needs no install, as it compares the built-in help text with the
// page's source.
extern char** environ;

namespace fs = std::filesystem;
using testing_support::freshDir;
using testing_support::loadDump;
using testing_support::readFile;

namespace {

// Runs a program with standard output and error into files of dir; its exit status.
int runIn(const fs::path& dir, std::vector<std::string> args) {
    // The pointers lead into the strings of args, a by-value copy that stays unchanged until the
    // child is started. The closing null marks the end of the list.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string out = (dir / "stdout.txt").string(), err = (dir / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A child that reads standard input gets end of file at once instead of waiting on the
    // terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> env;
    // An inherited XDG_DATA_HOME is dropped, not just followed by a second one, because a lookup
    // may return the first of two entries. rfind with position 0 matches only at the start of the
    // entry.
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("XDG_DATA_HOME=", 0) != 0) env.emplace_back(*e);
    env.push_back("XDG_DATA_HOME=" + (dir / "data").string());
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    // A bare name such as cmake is searched for in PATH, while a name with a slash is used as a
    // path. Failure comes back as the return value.
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, which no real exit status (0 to 255) can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The relative paths of the regular files below a folder.
std::set<std::string> filesBelow(const fs::path& folder) {
    std::set<std::string> files;
    // Folders themselves are not listed, so an empty one leaves no trace in the set. A missing
    // folder makes the iterator throw, which fails the calling test.
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files.insert(e.path().lexically_relative(folder).generic_string());
    return files;
}

// The source tree: the sample disk's parent.
fs::path sourceDir() { return testing_support::sampleDisk().parent_path(); }

// The staging prefix, installed once for the tests of this file.
const fs::path& stagedPrefix() {
    static fs::path prefix;
    if (prefix.empty()) {
        fs::path dir = freshDir("-staging");
        // The folder that holds the program is handed to cmake as the build tree, so
        // TORV2UTIL_PATH must lie directly in its top folder.
        fs::path build = fs::path(TORV2UTIL_PATH).parent_path();
        EXPECT_EQ(runIn(dir, {"cmake", "--install", build.string(), "--prefix", (dir / "prefix").string()}), 0)
            << readFile(dir / "stderr.txt");
        // Set even when the install failed, since EXPECT_EQ does not return: the failure is
        // reported once and not retried by each caller.
        prefix = dir / "prefix";
    }
    return prefix;
}

// The manual page's source with its escapes for '-' undone.
std::string manualPage() {
    // The page writes an option as \-\-script; after the replacement it reads --script and can be
    // found as the help spells it.
    std::string page = readFile(sourceDir() / "docs" / "torv2util.1");
    return std::regex_replace(page, std::regex(R"(\\-)"), "-");
}

}  // namespace

TEST(install, puts_program_disk_manual_and_documents_in_place) {
    const fs::path& prefix = stagedPrefix();
    struct stat st {};
    ASSERT_EQ(::stat((prefix / "bin/torv2util").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IXUSR, 0u);
    // Compares names only, in both directions: a missing file and a stray one both fail. Contents
    // are compared for README alone.
    EXPECT_EQ(filesBelow(prefix / "share/torv2util/disk"), filesBelow(testing_support::sampleDisk()));
    EXPECT_EQ(readFile(prefix / "share/torv2util/disk/README"), readFile(testing_support::sampleDisk() / "README"));
    EXPECT_TRUE(fs::is_regular_file(prefix / "share/man/man1/torv2util.1.gz"));
    EXPECT_EQ(readFile(prefix / "share/doc/torv2util/FONT-LICENSE"),
              readFile(sourceDir() / "src/platform/pc/FONT-LICENSE"));
    // The README compressed, as Debian installs documents larger than 4 KB.
    const fs::path readme = prefix / "share/doc/torv2util/README.md.gz";
    EXPECT_FALSE(fs::exists(prefix / "share/doc/torv2util/README.md"));
    ASSERT_TRUE(fs::is_regular_file(readme));
    // Unpacked beside the prefix, not inside it, so the installed tree stays as cmake left it.
    const fs::path unpacked = stagedPrefix().parent_path() / "README.md";
    ASSERT_EQ(std::system(("gzip -dc '" + readme.string() + "' > '" + unpacked.string() + "'").c_str()), 0);
    EXPECT_EQ(readFile(unpacked), readFile(sourceDir() / "README.md"));
}

TEST(install, the_installed_program_runs_on_its_installed_disk) {
    const fs::path& prefix = stagedPrefix();
    // A file that only the installed disk holds: the viewer opens it, so that disk is drive A:.
    fs::path marker = prefix / "share/torv2util/disk/STAGED.TXT";
    std::ofstream(marker) << "only on the installed disk\r\n";
    const fs::path dir = freshDir("-run");
    // The menu opens on item 1, so five Downs reach item 6, FILE, whose prompt takes the name.
    std::ofstream(dir / "script.txt") << "key alt+v\nkey down\nkey down\nkey down\nkey down\nkey down\nkey enter\n"
                                         "type STAGED.TXT\nkey enter\ndump "
                                      << (dir / "view.pgm").string() << "\nkey esc\nkey esc\n";
    // No disk is named on the command line, so the program has to find the installed one by
    // itself.
    int status = runIn(
        dir, {(prefix / "bin/torv2util").string(), "--script", (dir / "script.txt").string(), "--drive", "C=none"});
    // Removed before the first check, because a failing ASSERT returns early and would leave the
    // marker in the shared prefix, where the file list comparison would trip over it.
    fs::remove(marker);
    EXPECT_EQ(status, 0) << readFile(dir / "stderr.txt");
    EXPECT_EQ(readFile(dir / "stdout.txt"), "Exiting TORV2 DRIVERS UTILITY  v.1.10\n");
    const auto view = loadDump(dir / "view.pgm");
    ASSERT_TRUE(view.valid());
    EXPECT_EQ(view.at(20, 100), 0) << "the viewer's black work area, not the missing-file box";
    EXPECT_GT(view.count(24, 80, 615, 95, 15), 20) << "the file's line in row 6";
}

TEST(manualPage, names_every_option_and_machine_key_of_the_help) {
    const std::string help = host::USAGE_TEXT;
    const std::string page = manualPage();
    std::set<std::string> options, keys;
    // Both patterns need names of their own, as the iterators below keep pointers to them. The key
    // pattern takes the word right before an equals sign: clock=... yields clock.
    const std::regex option(R"(--[a-z][a-z-]*)"), key(R"(([a-z_0-9]+)=)");
    for (std::sregex_iterator m(help.begin(), help.end(), option), end; m != end; ++m) options.insert(m->str());
    size_t machine = help.find("Machine keys:");
    ASSERT_NE(machine, std::string::npos);
    // Cut at the first blank line, so an equals sign further down in the help is not taken for a
    // machine key.
    std::string keyText = help.substr(machine, help.find("\n\n", machine) - machine);
    for (std::sregex_iterator m(keyText.begin(), keyText.end(), key), end; m != end; ++m) keys.insert((*m)[1].str());
    // The lower bounds catch a pattern that finds nothing; with empty sets the loops below would
    // pass without checking anything.
    EXPECT_GE(options.size(), 10u);
    EXPECT_GE(keys.size(), 14u);
    for (const auto& o : options) EXPECT_NE(page.find(o), std::string::npos) << o;
    for (const auto& k : keys) EXPECT_NE(page.find(k + "="), std::string::npos) << k;
    // Without that heading find gives npos and substr throws, which fails the test.
    const std::string scripts = page.substr(page.find(".SH SCRIPTS"));
    for (const char* command : {"key", "type", "code", "move", "press", "release", "click", "wait", "snap", "dump"})
        EXPECT_NE(scripts.find(command), std::string::npos) << command;
}
