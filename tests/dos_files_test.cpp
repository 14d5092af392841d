// Text files read line by line with positions, the handle table, and find first / find next.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/dos_fixture.h"

namespace fs = std::filesystem;

// Drives the text file and directory search calls of the DOS layer with files written into the
// fixture's host folders. readAll opens a file, reads it to the end and notes after each line
// where tell stands, so text and raw position are checked together. names runs a whole search the
// same way, through one FindRecord that findFirst fills and findNext carries on from. Both also
// check that a further call after the end still finds nothing.
class dosFiles : public DosMachine {
protected:
    struct Line {
        std::string text;
        int32_t tellAfter;
    };
    // Every line of a file as readLine gives it with a buffer of size bytes.
    std::vector<Line> readAll(const std::string& dosPath, int size) {
        std::vector<Line> lines;
        int h = dos().openText(dosPath.c_str());
        EXPECT_GE(h, 0);
        if (h < 0) return lines;
        std::vector<char> buffer(static_cast<size_t>(size));
        while (dos().readLine(h, buffer.data(), size)) {
            EXPECT_LT(std::strlen(buffer.data()), static_cast<size_t>(size));
            lines.push_back({buffer.data(), dos().tell(h)});
        }
        EXPECT_EQ(dos().readLine(h, buffer.data(), size), 0);  // stays at the end
        dos().close(h);
        return lines;
    }
    std::vector<std::string> names(const char* pattern, uint8_t attributes,
                                   std::vector<uint8_t>* attributesFound = nullptr) {
        std::vector<std::string> found;
        FindRecord record{};
        for (int r = dos().findFirst(pattern, attributes, &record); r == 0; r = dos().findNext(&record)) {
            // The longest DOS name is 8 + 1 + 3 = 12 characters.
            EXPECT_LE(std::strlen(record.name), 12u);
            found.push_back(record.name);
            if (attributesFound) attributesFound->push_back(record.attribute);
        }
        EXPECT_NE(dos().findNext(&record), 0);
        return found;
    }
};

TEST_F(dosFiles, lines_are_read_with_fgets_limits_and_raw_positions) {
    struct Case {
        const char* name;
        std::string bytes;
        int size;
        std::vector<Line> lines;
    } cases[] = {
        {"crlf", "ab\r\ncd\r\n", 100, {{"ab\n", 4}, {"cd\n", 8}}},
        {"no final line end", "ab\r\ncd", 100, {{"ab\n", 4}, {"cd", 6}}},
        {"control z ends the text",
         "ab\r\ncd\x1A"
         "ef\r\n",
         100,
         {{"ab\n", 4}, {"cd", 6}}},
        {"control z at a line start", "ab\r\n\x1A\r\nmore\r\n", 100, {{"ab\n", 4}}},
        {"long line in pieces", "0123456789\r\nx\r\n", 5, {{"0123", 4}, {"4567", 8}, {"89\n", 12}, {"x\n", 15}}},
        {"cr lf just past the limit", "abc\r\nd\r\n", 4, {{"abc", 3}, {"\n", 5}, {"d\n", 8}}},
        {"lone cr and lf kept", "a\rb\nc\r\n", 100, {{"a\rb\n", 4}, {"c\n", 7}}},
        {"empty file", "", 100, {}},
        {"tab and cp437 bytes", "\t\xAE x \xAF\r\n", 100, {{"\t\xAE x \xAF\n", 8}}},
    };
    // The position counts bytes of the file, not characters returned: "ab\r\n" comes back as three
    // characters but moves it by 4. A buffer of 5 holds four characters and the closing zero, so
    // "0123456789\r\n" arrives as "0123", "4567" and "89\n" at 4, 8 and 12. With a buffer of 4,
    // "abc" fills it and the CR LF follows as a line of its own at 5. Ctrl-Z is not passed over:
    // "cd" before it leaves the position at 6.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write("a/T.TXT", c.bytes);
        std::vector<Line> lines = readAll("T.TXT", c.size);
        ASSERT_EQ(lines.size(), c.lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].text, c.lines[i].text) << "line " << i;
            EXPECT_EQ(lines[i].tellAfter, c.lines[i].tellAfter) << "line " << i;
        }
    }
    EXPECT_EQ(dos().openFileCount(), 0);
}

TEST_F(dosFiles, seek_to_a_told_position_reads_the_same_line_again) {
    // Lines of varying length, with a CR LF pair straddling the 64 KB read buffer.
    std::string bytes(65535, 'x');
    // The CR falls at offset 65535, the last byte of the first 64 KB, and the LF at 65536, the
    // first byte of the next.
    bytes += "\r\n";
    for (int i = 0; i < 3000; ++i) bytes += "line " + std::to_string(i) + std::string(i % 80, '.') + "\r\n";
    write("a/BIG.TXT", bytes);

    int h = dos().openText("BIG.TXT");
    ASSERT_GE(h, 0);
    std::vector<int32_t> starts;
    std::vector<std::string> lines;
    char buffer[100];
    for (;;) {
        starts.push_back(dos().tell(h));
        if (!dos().readLine(h, buffer, sizeof buffer)) break;
        lines.push_back(buffer);
        EXPECT_EQ(lines.back().find('\r'), std::string::npos);
    }
    // The last entry is the position at the end of the file, where no line was read; without it
    // starts and lines match index by index.
    starts.pop_back();
    // The buffer takes 99 characters at a time, so the 65535 x's give 661 full pieces and one of
    // 96 with the line end: 662 lines. The longest numbered line has 88 characters and stays
    // whole, which makes 3662 in all.
    ASSERT_EQ(lines.size(), 65535 / 99 + 1 + 3000);
    EXPECT_EQ(lines[65535 / 99], std::string(65535 % 99, 'x') + "\n");
    for (size_t i : {size_t{3000}, size_t{0}, size_t{662}, size_t{1234}, lines.size() - 1, size_t{5}}) {
        // The loop above ran into the end of the file, so seek must also lift that state. The
        // indices jump backwards and forwards, and 662 is the first line after the straddling
        // pair.
        dos().seek(h, starts[i]);
        ASSERT_EQ(dos().readLine(h, buffer, sizeof buffer), 1);
        EXPECT_EQ(buffer, lines[i]) << "line " << i;
    }
    dos().close(h);
}

TEST_F(dosFiles, the_handle_table_is_bounded_and_open_refuses_directories_and_missing_files) {
    write("a/F.TXT", "x\r\n");
    fs::create_directories(root / "a/DIR");
    EXPECT_EQ(dos().openText("DIR"), -1);
    EXPECT_EQ(dos().openText("NOSUCH.TXT"), -1);
    EXPECT_EQ(dos().openText("\\"), -1);
    std::vector<int> handles;
    // The limit of 100 ends the loop if the table should turn out to have no bound.
    for (int h; (h = dos().openText("F.TXT")) >= 0 && handles.size() < 100;) handles.push_back(h);
    EXPECT_EQ(handles.size(), 15u);
    EXPECT_EQ(dos().openFileCount(), 15);
    dos().close(handles[3]);
    EXPECT_EQ(dos().openFileCount(), 14);
    int again = dos().openText("F.TXT");
    // Only one slot is free at this point, so the new handle must carry the number just given up.
    EXPECT_EQ(again, handles[3]);
    handles[3] = again;
    for (int h : handles) dos().close(h);
    EXPECT_EQ(dos().openFileCount(), 0);
    char buffer[8];
    EXPECT_EQ(dos().readLine(handles[0], buffer, sizeof buffer), 0);  // closed
}

TEST_F(dosFiles, find_lists_entries_by_attribute_mask_in_a_fixed_order) {
    write("a/SUB/b.txt", "12345");
    write("a/SUB/A.TXT", "1");
    write("a/SUB/.hidden", "h");
    write("a/SUB/README", "r");
    fs::create_directories(root / "a/SUB/DIR2");
    write("a/TOP.TXT", "t");

    std::vector<uint8_t> attributes;
    // Entries come in order of their DOS names after . and .., whatever the case on the host. The
    // dot file gets a short name and 0x22, archive 0x20 plus hidden 0x02. A mask of 0x00 drops
    // hidden files and directories but keeps archive files, and 0x10 adds the directories.
    EXPECT_EQ(names("SUB\\*.*", 0xFF, &attributes),
              (std::vector<std::string>{".", "..", "A.TXT", "B.TXT", "DIR2", "HIDDEN~1", "README"}));
    EXPECT_EQ(attributes, (std::vector<uint8_t>{0x10, 0x10, 0x20, 0x20, 0x10, 0x22, 0x20}));
    EXPECT_EQ(names("SUB\\*.*", 0x00), (std::vector<std::string>{"A.TXT", "B.TXT", "README"}));
    EXPECT_EQ(names("SUB\\*.*", 0x10), (std::vector<std::string>{".", "..", "A.TXT", "B.TXT", "DIR2", "README"}));
    EXPECT_EQ(names("a:/sub/?.txt", 0xFF), (std::vector<std::string>{"A.TXT", "B.TXT"}));
    EXPECT_EQ(names("SUB\\README", 0x00), (std::vector<std::string>{"README"}));
    EXPECT_EQ(names("*.*", 0xFF), (std::vector<std::string>{"SUB", "TOP.TXT"}));  // no . and .. at a root

    FindRecord record{};
    ASSERT_EQ(dos().findFirst("SUB\\B.TXT", 0, &record), 0);
    EXPECT_EQ(record.size, 5u);
    EXPECT_NE(dos().findFirst("SUB\\*.DOC", 0xFF, &record), 0);
    EXPECT_NE(dos().findFirst("NOSUCH\\*.*", 0xFF, &record), 0);
    EXPECT_NE(dos().findFirst("C:\\*.*", 0xFF, &record), 0);  // an empty root
}

TEST_F(dosFiles, two_searches_keep_their_own_place) {
    write("a/ONE/X1", "");
    write("a/ONE/X2", "");
    write("a/TWO/Y1", "");
    FindRecord one{}, two{};
    ASSERT_EQ(dos().findFirst("ONE\\X*", 0, &one), 0);
    // The second search starts while the first is still open. Each place belongs to its own
    // FindRecord, so the first goes on to X2 afterwards.
    ASSERT_EQ(dos().findFirst("TWO\\*", 0, &two), 0);
    EXPECT_STREQ(one.name, "X1");
    EXPECT_STREQ(two.name, "Y1");
    ASSERT_EQ(dos().findNext(&one), 0);
    EXPECT_STREQ(one.name, "X2");
    EXPECT_NE(dos().findNext(&two), 0);
    EXPECT_NE(dos().findNext(&one), 0);
}
