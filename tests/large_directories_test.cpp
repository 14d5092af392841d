// Directories with many entries: searches that end and page through every entry past 65,535,
// aliases of thousands of names sharing a prefix, and COPY of many files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos/names.h"
#include "support/dos_fixture.h"
#include "support/screens_support.h"

namespace fs = std::filesystem;
using namespace screens_test;
using testing_support::Dump;
using testing_support::loadDump;

namespace {

// count empty files F0000000.TXT ... in folder.
void makeEmptyFiles(const fs::path& folder, int count, int first = 0) {
    fs::create_directories(folder);
    char name[24];
    for (int i = first; i < first + count; ++i) {
        std::snprintf(name, sizeof name, "F%07d.TXT", i);
        int fd = ::open((folder / name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
}

std::string fileName(int i) {
    char name[24];
    std::snprintf(name, sizeof name, "F%07d.TXT", i);
    return name;
}

int slotX(int k) { return 45 + 112 * (k % 5); }
int slotY(int k) { return 66 + 12 * (k / 5); }

std::vector<std::string> namesShown(const Dump& dump) {
    std::vector<std::string> names;
    for (int k = 0; k < 110 && dump.valid(); ++k) {
        std::string name = readText(dump, slotY(k), slotX(k), 12, 15, WORK_GREEN);
        if (name.empty()) break;
        names.push_back(name);
    }
    return names;
}

// The DIRECTORY screen on the root of a C: folder of count files: the first page, then every
// page turned with a key, the last one dumped.
struct Paged {
    Dump first, last;
    int status;
};
Paged pageThrough(const fs::path& folder, int pageKeys) {
    testing_support::RunOptions options;
    options.args = {"--drive", "C=" + folder.string()};
    std::string script = "key f1\ntype C:\\\nkey enter\ndump first.pgm\n";
    for (int i = 0; i < pageKeys; ++i) script += "key space\n";
    script += "dump last.pgm\nkey esc\n";
    const auto run = testing_support::runProgram(script, options);
    return {loadDump(run.dir / "first.pgm"), loadDump(run.dir / "last.pgm"), run.status};
}

}  // namespace

TEST(showDirectory, pages_through_every_entry_of_a_folder_past_65535) {
    struct Case {
        int files;
    } cases[] = {{40000}, {65600}};
    for (const Case& c : cases) {
        const fs::path folder = testing_support::freshDir("-" + std::to_string(c.files));
        makeEmptyFiles(folder, c.files);
        const int fullPages = c.files / 110;
        const Paged run = pageThrough(folder, fullPages);
        EXPECT_EQ(run.status, 0) << c.files;

        std::vector<std::string> want;
        for (int i = 0; i < 110; ++i) want.push_back(fileName(i));
        EXPECT_EQ(namesShown(run.first), want) << c.files << ": the first page is full";
        EXPECT_EQ(textAt(run.first, 338, 157, "PRESS ANY KEY FOR MORE DIRECTORY ENTRIES", 14, WORK_GREEN, 1, 8), "");

        want.clear();
        for (int i = fullPages * 110; i < c.files; ++i) want.push_back(fileName(i));
        EXPECT_EQ(namesShown(run.last), want) << c.files << ": the last page holds the rest, and the listing ended";
    }
}

TEST(dosNames, aliases_of_thousands_of_names_sharing_a_prefix_are_the_smallest_free_ones) {
    std::vector<std::string> hosts;
    for (int i = 0; i < 10000; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "Long shared prefix %05d.text", i);
        hosts.push_back(name);
    }
    // An 8.3 name that takes one of the aliases: the alias after it moves on.
    hosts.push_back("longsh~3.tex");
    std::sort(hosts.begin(), hosts.end());
    const std::vector<std::string> names = dos::assignDosNames(hosts);
    const std::set<std::string> distinct(names.begin(), names.end());
    EXPECT_EQ(distinct.size(), names.size());
    EXPECT_EQ(names.back(), "LONGSH~3.TEX");
    auto alias = [](int n) {
        std::string tail = "~" + std::to_string(n);
        return std::string("LONGSHAR").substr(0, 8 - tail.size()) + tail + ".TEX";
    };
    EXPECT_EQ(names[0], alias(1));
    EXPECT_EQ(names[1], alias(2));
    EXPECT_EQ(names[2], alias(4));
    EXPECT_EQ(names[9999], alias(10001));
    for (int i = 2; i < 10000; ++i) ASSERT_EQ(names[static_cast<size_t>(i)], alias(i + 2)) << i;
    EXPECT_EQ(dos::assignDosNames(hosts), names) << "the same names every time";
}

class largeDirectories : public DosMachine {};

TEST_F(largeDirectories, find_next_ends_after_every_entry_past_65535) {
    makeEmptyFiles(root / "c" / "BIG", 65600);
    FindRecord record{};
    int found = 0;
    std::string last;
    for (int r = dos().findFirst("C:\\BIG\\*.*", 0xFF, &record); r == 0 && found <= 70000;
         r = dos().findNext(&record)) {
        ++found;
        last = record.name;
    }
    EXPECT_EQ(found, 65600 + 2) << "with . and ..";
    EXPECT_EQ(last, fileName(65599));
    EXPECT_NE(dos().findNext(&record), 0) << "and stays ended";
    // A search that is found again after the folder changed sees the change.
    makeEmptyFiles(root / "c" / "BIG", 1, 65600);
    found = 0;
    for (int r = dos().findFirst("C:\\BIG\\F00656*.TXT", 0, &record); r == 0; r = dos().findNext(&record)) ++found;
    EXPECT_EQ(found, 1);
}

TEST_F(largeDirectories, copy_of_many_files_copies_each_once_into_the_names_there) {
    constexpr int FILES = 1200;
    makeEmptyFiles(root / "a" / "SRC", FILES);
    write("a/SRC/" + fileName(7), "seven");
    // The target already holds two of them, one under a lower-case host name.
    write("c/" + fileName(1), "old");
    write("c/f0000002.txt", "old");
    int status = -1;
    std::string out = command("copy a:\\src\\*.* c:\\", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("     1200 file(s) copied"), std::string::npos) << out.substr(out.size() - 200);
    size_t count = 0;
    for (const auto& e : fs::directory_iterator(root / "c")) {
        (void)e;
        ++count;
    }
    EXPECT_EQ(count, static_cast<size_t>(FILES)) << "no second copy beside an existing name";
    EXPECT_EQ(read("c/" + fileName(7)), "seven");
    EXPECT_EQ(read("c/" + fileName(1)), "");
    EXPECT_EQ(read("c/f0000002.txt"), "");
    // A second COPY over the same names replaces them in place.
    out = command("copy a:\\src\\*.* c:\\", &status);
    EXPECT_EQ(status, 0);
    count = 0;
    for (const auto& e : fs::directory_iterator(root / "c")) {
        (void)e;
        ++count;
    }
    EXPECT_EQ(count, static_cast<size_t>(FILES));
}

TEST_F(largeDirectories, every_search_record_carries_its_files_own_size_date_and_read_only_flag) {
    // Enough files that their details are read ahead while the search goes on, each with its
    // own size, time and permission; one changed in place later (its folder's time unchanged).
    constexpr int FILES = 5000;
    fs::create_directories(root / "c" / "MANY");
    auto timeOf = [](int i) { return static_cast<time_t>(946684800 + 86400 * (i % 3000) + 2 * (i % 7)); };
    for (int i = 0; i < FILES; ++i) {
        fs::path file = root / "c" / "MANY" / fileName(i);
        std::ofstream(file, std::ios::binary) << std::string(static_cast<size_t>(i % 977), 'x');
        if (i % 5 == 0) fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
        struct timespec times[2] = {{timeOf(i), 0}, {timeOf(i), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    }
    auto check = [&](int changed, size_t changedSize) {
        FindRecord record{};
        int found = 0;
        for (int r = dos().findFirst("C:\\MANY\\*.*", 0, &record); r == 0; r = dos().findNext(&record), ++found) {
            const int i = std::atoi(record.name + 1);
            SCOPED_TRACE(record.name);
            ASSERT_EQ(record.name, fileName(i));
            struct tm tm {};
            const time_t t = timeOf(i);
            ::localtime_r(&t, &tm);
            EXPECT_EQ(record.size, i == changed ? changedSize : static_cast<uint32_t>(i % 977));
            EXPECT_EQ(record.date, ((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
            EXPECT_EQ(record.time, (tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
            EXPECT_EQ((record.attribute & 0x01) != 0, i % 5 == 0);
        }
        EXPECT_EQ(found, FILES);
    };
    check(-1, 0);
    check(-1, 0);  // the details kept with the listing, the same values
    // Another program appends to a file; the folder's time stays, and a later search sees it.
    const fs::path grown = root / "c" / "MANY" / fileName(7);
    std::ofstream(grown, std::ios::app) << std::string(5000, 'y');
    struct timespec times[2] = {{timeOf(7), 0}, {timeOf(7), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, grown.c_str(), times, 0), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    check(7, 7 % 977 + 5000);
}
