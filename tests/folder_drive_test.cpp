// The host file system under the drives: no command reaches out of its drive while another
// process swaps a folder for a link, a copy cut short at any moment leaves the old file or the
// complete new one, and the temporaries an earlier crash left are removed at the next write.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <random>
#include <thread>

#include "platform/dos/drive_backend.h"
#include "support/dos_fixture.h"

namespace fs = std::filesystem;

namespace {

// Every entry below folder (links not followed) with its content; directories as "<dir>",
// links as "-> target".
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        std::string name = it->path().lexically_relative(folder).generic_string();
        if (it->is_symlink())
            entries[name] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            entries[name] = "<dir>";
        else
            entries[name] = testing_support::readFile(it->path());
    }
    return entries;
}

// An SZDD file of literals only (a control byte 0xFF before each eight bytes).
std::string szdd(const std::string& data, char missing) {
    std::string out("SZDD\x88\xF0\x27\x33", 8);
    out += 'A';
    out += missing;
    auto length = static_cast<uint32_t>(data.size());
    for (int i = 0; i < 4; ++i) out += static_cast<char>((length >> (8 * i)) & 0xFF);
    for (size_t i = 0; i < data.size(); i += 8) out += '\xFF' + data.substr(i, 8);
    return out;
}

}  // namespace

class folderDriveFiles : public DosMachine {
protected:
    // One command line as the program runs it, then the program waits: its files land then.
    int runLine(const std::string& line) {
        int status = dos().runCommandLine(line);
        dos().settle();
        return status;
    }
};

TEST_F(folderDriveFiles, commands_stay_inside_the_drive_while_a_folder_is_swapped_for_a_link) {
    write("a/X.TXT", "copied in");
    write("a/README._", szdd("expanded text", 'E'));
    write("a/SUB/KEEP.TXT", "inside");
    fs::create_directories(root / "a/SUB/EMPTY");
    write("outside/Y.TXT", "outside y");
    write("outside/README", "outside readme");
    write("outside/KEEP.TXT", "outside keep");
    fs::create_directories(root / "outside/EMPTY");
    const auto outsideBefore = snapshot(root / "outside");

    // Another process: SUB moves aside and a link to the outside folder takes its name, and back.
    std::atomic<bool> done{false};
    std::thread swapper([&] {
        const fs::path sub = root / "a/SUB", aside = root / "a/.aside";
        for (int i = 0; i < 300; ++i) {
            fs::rename(sub, aside);
            fs::create_directory_symlink(root / "outside", sub);
            std::this_thread::sleep_for(std::chrono::microseconds(150));
            fs::remove(sub);
            fs::rename(aside, sub);
            std::this_thread::sleep_for(std::chrono::microseconds(150));
        }
        done = true;
    });
    const char* lines[] = {
        "COPY A:\\X.TXT A:\\SUB\\Y.TXT",
        "EXPAND A:\\README._ A:\\SUB\\README",
        "RD A:\\SUB\\EMPTY",
        "MD A:\\SUB\\EMPTY",
        "DEL A:\\SUB\\Y.TXT",
        "DEL A:\\SUB\\README",
        "COPY A:\\X.TXT A:\\SUB\\NEW.TXT",
        "DEL A:\\SUB\\KEEP.TXT",
        "COPY A:\\X.TXT A:\\SUB\\KEEP.TXT",
        "MD A:\\SUB\\MADE",
        "RD A:\\SUB\\MADE",
        "DEL A:\\SUB\\NEW.TXT",
    };
    int rounds = 0;
    while (!done) {
        for (const char* line : lines) command(line);
        ++rounds;
    }
    swapper.join();
    EXPECT_GT(rounds, 10);
    EXPECT_EQ(snapshot(root / "outside"), outsideBefore);
}

TEST_F(folderDriveFiles, a_copy_killed_at_any_moment_leaves_the_old_file_or_the_complete_new_one) {
    std::string big(24 << 20, '\0');
    std::mt19937 generator(7);
    for (auto& c : big) c = static_cast<char>(generator());
    write("a/BIG.BIN", big);
    const std::string old = "the old target";
    // How long one whole copy takes, so that the kills fall anywhere inside one.
    write("c/TARGET.BIN", old);
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(runLine("COPY A:\\BIG.BIN C:\\TARGET.BIN"), 0);
    auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    ASSERT_EQ(read("c/TARGET.BIN"), big);

    std::uniform_int_distribution<long> moment(0, whole.count() * 3 / 2 + 1);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        write("c/TARGET.BIN", old);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) _exit(runLine("COPY A:\\BIG.BIN C:\\TARGET.BIN"));
        std::this_thread::sleep_for(std::chrono::microseconds(moment(generator)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(fs::exists(root / "c/TARGET.BIN"));
        for (const auto& [name, bytes] : snapshot(root / "c")) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(bytes == old || bytes == big) << bytes.size() << " bytes";
        }
    }
    // Whatever an interrupted copy may still have left under a working name goes at the next one.
    ASSERT_EQ(runLine("COPY A:\\BIG.BIN C:\\TARGET.BIN"), 0);
    auto after = snapshot(root / "c");
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after.begin()->first, "TARGET.BIN");
    EXPECT_EQ(after.begin()->second, big);
}

TEST_F(folderDriveFiles, temporaries_left_by_a_crash_go_when_their_folder_is_next_written) {
    write("a/X.TXT", "x");
    write("a/SUB/Y.TXT", "y");
    struct Case {
        const char* name;
        bool removed;
    } cases[] = {
        {".copy-Ab3xYz", true},     {".expand-Q1w2E3", true}, {".copy-short", false},
        {".copy-notes.txt", false}, {"copy-Ab3xYz", false},   {".copy-AB3XY", false},
    };
    for (const auto& c : cases) {
        write(std::string("c/") + c.name, "half a file");
        write(std::string("c/OTHER/") + c.name, "half a file");
    }
    // A temporary still being written (its writer holds the lock) stays.
    write("c/.copy-InUse1", "being written");
    int busy = ::open((root / "c/.copy-InUse1").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);

    const char* writes[] = {"COPY A:\\X.TXT C:\\", "MD C:\\NEWDIR", "DEL C:\\X.TXT", "EXPAND A:\\NOSUCH._ C:\\"};
    for (const char* line : writes) {
        SCOPED_TRACE(line);
        for (const auto& c : cases) write(std::string("c/") + c.name, "half a file");
        command(line);
        if (std::string(line).rfind("EXPAND", 0) == 0) {
            // A command that fails before it writes anything leaves the folder alone.
            for (const auto& c : cases) EXPECT_TRUE(exists(std::string("c/") + c.name)) << c.name;
            continue;
        }
        for (const auto& c : cases) EXPECT_EQ(exists(std::string("c/") + c.name), !c.removed) << c.name;
        EXPECT_TRUE(exists("c/.copy-InUse1"));
    }
    for (const auto& c : cases) EXPECT_TRUE(exists(std::string("c/OTHER/") + c.name)) << c.name;
    ::close(busy);
    EXPECT_EQ(runLine("COPY A:\\X.TXT C:\\"), 0);
    EXPECT_FALSE(exists("c/.copy-InUse1"));
}

TEST_F(folderDriveFiles, links_inside_the_drive_still_lead_where_they_point) {
    write("a/X.TXT", "x");
    write("a/UTIL/TOOL.EXE", "tool");
    fs::create_directories(root / "a/DEEP/EMPTY");
    fs::create_directory_symlink("UTIL", root / "a/IN");
    fs::create_directory_symlink("../DEEP/EMPTY", root / "a/UTIL/BACK");
    fs::create_directory_symlink(fs::canonical(root / "a/DEEP"), root / "a/ABS");
    struct Case {
        const char* line;
        int status;
        const char* created;  // relative to the test folder; "" for none
    } cases[] = {
        {"COPY A:\\X.TXT A:\\IN\\", 0, "a/UTIL/X.TXT"},
        {"COPY A:\\X.TXT A:\\IN\\BACK\\Y.TXT", 0, "a/DEEP/EMPTY/Y.TXT"},
        {"MD A:\\ABS\\MADE", 0, "a/DEEP/MADE"},
        {"DEL A:\\IN\\BACK\\Y.TXT", 0, ""},
        {"RD A:\\IN\\BACK", 0, ""},  // the link to an empty directory goes, the directory stays
        {"RD A:\\IN", 1, ""},        // leads to a directory that is not empty
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        int status = -1;
        command(c.line, &status);
        EXPECT_EQ(status, c.status) << out;
        if (*c.created) {
            EXPECT_TRUE(exists(c.created));
        }
    }
    EXPECT_FALSE(exists("a/DEEP/EMPTY/Y.TXT"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "a/UTIL/BACK")));
    EXPECT_TRUE(fs::is_directory(root / "a/DEEP/EMPTY"));
    EXPECT_TRUE(fs::is_symlink(root / "a/IN"));
    EXPECT_EQ(command("TYPE A:\\IN\\TOOL.EXE"), "tool");
}

TEST_F(folderDriveFiles, a_copy_of_many_files_killed_at_any_moment_leaves_the_old_set_or_the_new_and_nothing_else) {
    // More files than one batch holds, half of them replacing older ones.
    constexpr int FILES = 600;
    auto name = [](int i) { return "F" + std::to_string(1000 + i) + ".DAT"; };
    auto bytes = [](int i) { return std::string(3000 + i, static_cast<char>('a' + i % 26)); };
    for (int i = 0; i < FILES; ++i) write("a/" + name(i), bytes(i));
    const std::string old = "old";
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(runLine("COPY A:\\*.* C:\\"), 0);
    auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    auto copied = snapshot(root / "c");
    ASSERT_EQ(copied.size(), static_cast<size_t>(FILES));
    for (int i = 0; i < FILES; ++i) EXPECT_EQ(copied[name(i)], bytes(i)) << i;
    // DOS keeps the source's modification time on each copy.
    EXPECT_EQ(fs::last_write_time(root / "c" / name(FILES - 1)), fs::last_write_time(root / "a" / name(FILES - 1)));

    std::mt19937 generator(11);
    std::uniform_int_distribution<long> moment(0, whole.count() + 1);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        fs::remove_all(root / "c");
        fs::create_directories(root / "c");
        for (int i = 0; i < FILES; i += 2) write("c/" + name(i), old);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) _exit(runLine("COPY A:\\*.* C:\\"));
        std::this_thread::sleep_for(std::chrono::microseconds(moment(generator)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The next start opens the drive, which finishes or takes back a set cut short.
        std::string error;
        ASSERT_TRUE(dos::openFolderDrive(root / "c", false, error)) << error;
        auto left = snapshot(root / "c");
        bool allOld = true, allNew = true;
        for (int i = 0; i < FILES; ++i) {
            auto it = left.find(name(i));
            std::string now = it == left.end() ? std::string("<none>") : it->second;
            allOld = allOld && now == (i % 2 == 0 ? old : std::string("<none>"));
            allNew = allNew && now == bytes(i);
        }
        EXPECT_TRUE(allOld || allNew) << "a mixed set";
        for (int i = 0; i < FILES; ++i) {
            auto it = left.find(name(i));
            if (i % 2 == 0) {
                ASSERT_NE(it, left.end()) << name(i) << " lost";
            }
            if (it == left.end()) continue;
            EXPECT_TRUE(it->second == bytes(i) || (i % 2 == 0 && it->second == old)) << name(i);
            left.erase(it);
        }
        EXPECT_TRUE(left.empty()) << left.begin()->first << " left behind";
    }
}

// A run killed while a set of files took their names leaves a journal at the drive's root; the
// drive's next opening finishes the set when the journal was confirmed, takes it back when it
// was not, and follows no record out of the drive.
TEST(folderDrive, opening_finishes_a_confirmed_set_and_takes_back_an_unconfirmed_one) {
    auto record = [](const std::string& folder, const std::string& hidden, const std::string& name) {
        return folder + '\0' + hidden + '\0' + name + '\0';
    };
    struct Case {
        const char* journal;
        bool finished;  // the new set, else the old one
    } cases[] = {{".copy-set", true}, {".copy-set-new", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.journal);
        fs::path folder = testing_support::freshDir("");
        fs::path outside = testing_support::freshDir("-outside");
        std::ofstream(outside / ".copy-DDDDDD") << "outside";
        fs::create_directory_symlink(outside, folder / "LINK");
        fs::create_directories(folder / "SUB");
        std::ofstream(folder / "SUB/.copy-AAAAAA") << "new one";
        std::ofstream(folder / "SUB/.copy-BBBBBB") << "new old";
        std::ofstream(folder / "SUB/OLD.TXT") << "old";
        std::ofstream(folder / "SUB/DONE.TXT") << "renamed before the end";
        std::ofstream(folder / ".copy-EEEEEE") << "at the root";
        std::ofstream(folder / c.journal, std::ios::binary)
            << record("SUB", ".copy-AAAAAA", "NEW.TXT") << record("SUB", ".copy-BBBBBB", "OLD.TXT")
            << record("SUB", ".copy-CCCCCC", "DONE.TXT")
            << record("", ".copy-EEEEEE", "ROOT.TXT")
            // Records that would lead out of the drive or make what a set never makes.
            << record("LINK", ".copy-DDDDDD", "ESCAPED") << record("..", ".copy-DDDDDD", "ESCAPED")
            << record("SUB", "plain.txt", "X") << record("SUB", ".copy-AAAAAA", "../UP")
            << record("SUB", ".copy-BBBBBB", "NUL");
        std::string error;
        ASSERT_TRUE(dos::openFolderDrive(folder, false, error)) << error;
        std::map<std::string, std::string> expected = {
            {"LINK", "-> " + outside.string()}, {"SUB", "<dir>"}, {"SUB/DONE.TXT", "renamed before the end"}};
        if (c.finished) {
            expected["SUB/NEW.TXT"] = "new one";
            expected["SUB/OLD.TXT"] = "new old";
            expected["ROOT.TXT"] = "at the root";
        } else {
            expected["SUB/OLD.TXT"] = "old";
        }
        auto left = snapshot(folder);
        left.erase("LINK/.copy-DDDDDD");  // seen through the link by the walk
        EXPECT_EQ(left, expected);
        EXPECT_EQ(snapshot(outside), (std::map<std::string, std::string>{{".copy-DDDDDD", "outside"}}));
    }
}

TEST(folderDrive, a_batch_commits_in_order_up_to_the_first_file_that_fails) {
    fs::path folder = testing_support::freshDir("");
    fs::create_directories(folder / "TAKEN");
    std::ofstream(folder / "OLD.TXT") << "old";
    std::string error;
    auto drive = dos::openFolderDrive(folder, false, error);
    ASSERT_TRUE(drive) << error;
    struct Case {
        const char* name;
        const char* result;  // "ok", "fails" or "left" (uncommitted)
    } cases[] = {{"ONE.TXT", "ok"}, {"OLD.TXT", "ok"}, {"TAKEN", "fails"}, {"AFTER.TXT", "left"}};
    std::vector<dos::PendingFile> batch;
    for (const auto& c : cases) {
        dos::PendingFile p;
        p.file = drive->createFile({});
        ASSERT_TRUE(p.file);
        std::string text = std::string("new ") + c.name;
        ASSERT_EQ(::write(p.file->fd(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
        p.name = c.name;
        batch.push_back(std::move(p));
    }
    drive->commitAll(batch);
    for (size_t i = 0; i < batch.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        std::string expected = cases[i].result;
        int result = batch[i].result;
        EXPECT_EQ(result == 0 ? "ok" : result == ECANCELED ? "left" : "fails", expected) << result;
    }
    batch.clear();
    auto left = snapshot(folder);
    std::map<std::string, std::string> expected = {
        {"ONE.TXT", "new ONE.TXT"}, {"OLD.TXT", "new OLD.TXT"}, {"TAKEN", "<dir>"}};
    EXPECT_EQ(left, expected);
}
