// The DOS shell as a DOS user meets it, typed key by key: devices, DIR's switches, SET, REN,
// MORE, DATE, TIME, VOL, redirections and pipes, the template keys and the history, Ctrl-C.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/devices.h"
#include "platform/dos/drive_backend.h"
#include "support/dos_fixture.h"
#include "support/images.h"

namespace fs = std::filesystem;

namespace {

// One key as the BIOS buffer holds it: a character code and a scan code. Keys without a character,
// such as F1 or Up, carry 0 in character, so the shell can tell them apart only by scan.
struct Key {
    uint8_t character;
    uint8_t scan;
};
constexpr Key ENTER{13, 0x1C}, ESC{27, 0x01}, F1{0, 0x3B}, F3{0, 0x3D}, F6{0, 0x40}, UP{0, 0x48}, DOWN{0, 0x50};
// Ctrl-Break is the pair 0, 0 and so differs from Ctrl-C, which has character 3. The shell has to
// end a command on either one. Ctrl-Z carries 0x1A itself, while F6 has no character and must be
// turned into the same byte by the reader.
constexpr Key CTRL_C{3, 0x2E}, CTRL_BREAK{0, 0}, CTRL_Z{0x1A, 0x2C};

// Keys for the shell: text as typed, '\r' as Enter.
std::vector<Key> typed(const std::string& text) {
    std::vector<Key> keys;
    // Ordinary characters get scan code 0, so the tests rely on the character alone for them.
    // Control bytes pass through as well: "\x03" in a text becomes character 3, which the shell
    // takes as Ctrl-C.
    for (char c : text) keys.push_back(c == '\r' ? ENTER : Key{static_cast<uint8_t>(c), 0});
    return keys;
}

// The keys of text, then one more (a break typed ahead of the command's end).
std::vector<Key> typedThen(const std::string& text, Key last) {
    // The break lands in the same group as the command and its Enter, so it can already be queued
    // when the command starts, instead of coming at the next wait.
    std::vector<Key> keys = typed(text);
    keys.push_back(last);
    return keys;
}

// Hands the machine one group of keys whenever it waits for input (as many as the BIOS buffer
// takes, the rest at the next wait), so the keys of a group are typed ahead of what the shell
// does with them; leaves when the groups run out.
struct Keyboard : pc::Harness {
    // A reference, so the machine must outlive this object. The machine in turn is given a plain
    // pointer to it, which has to be cleared before the object goes away.
    platform::System& machine;
    std::vector<std::vector<Key>> groups;
    // next is the index of the group being handed over and inGroup the first key of it not yet
    // pushed. next therefore counts the groups that were pushed in full, which is what session
    // checks at its end.
    size_t next = 0, inGroup = 0;
    Keyboard(platform::System& m, std::vector<std::vector<Key>> g) : machine(m), groups(std::move(g)) {}
    void idle() override {
        // With no keys left, waiting would go on for ever, so the wait is ended by an exception. A
        // session that reads its EXIT finishes without coming here again.
        if (next == groups.size()) throw pc::QuitRequest{};
        const auto& group = groups[next];
        // The full queue stops the loop, not the end of the group. If there is room for 15 keys
        // and the group has 20, inGroup stays at 15 and the next wait starts with the sixteenth
        // key.
        while (inGroup < group.size() && machine.keysQueued() < pc::KeyboardBios::BUFFER_KEYS) {
            machine.pushKey(group[inGroup].character, group[inGroup].scan);
            ++inGroup;
        }
        // Only one group is finished per wait, even when the queue has room for more. This is what
        // lets a test place an answer in its own group and have it arrive at the question, not
        // before it.
        if (inGroup == group.size()) {
            ++next;
            inGroup = 0;
        }
    }
};

}  // namespace

class dosShell : public DosMachine {
protected:
    void SetUp() override {
        DosMachine::SetUp();
        // Nine bytes with the line end: seven characters, then CR and LF. The redirection test
        // finds this 9 in the size column of DIR.
        write("a/KEEP.TXT", "keep me\r\n");
        write("a/WP/T1.WPD", "one");
        fs::create_directories(root / "c/WORD");
        // A stand-in spooler that keeps what it is given on its standard input.
        const char* path = std::getenv("PATH");
        // getenv gives null when the variable is not set, and a std::string must not be built from
        // null.
        savedPath = path ? path : "";
        // The script appends, so several jobs add up in one file until a test removes it. It calls
        // cat by its full path because PATH is about to hold nothing but this bin folder.
        write("bin/lp", "#!/bin/sh\nexec /bin/cat >> '" + (root / "printed").string() + "'\n");
        ::chmod((root / "bin/lp").c_str(), 0755);
        ::setenv("PATH", (root / "bin").c_str(), 1);
    }
    // The environment belongs to the whole process, so the changed PATH would otherwise reach the
    // tests that run after this one.
    void TearDown() override { ::setenv("PATH", savedPath.c_str(), 1); }

    // Types the groups of keys into the shell (each group one line unless it says otherwise),
    // then EXIT; returns what the screen was given.
    std::string session(std::vector<std::vector<Key>> groups) {
        // EXIT is a group of its own, so it is handed over only at a wait after the test's last
        // group is used up. It also shows on the screen after the final prompt, and several tests
        // look for that.
        groups.push_back(typed("exit\r"));
        Keyboard keyboard(machine(), std::move(groups));
        machine().setHarness(&keyboard);
        // Drops what earlier commands of the same test put on the screen, so the returned text
        // covers this session alone.
        out.clear();
        EXPECT_EQ(dos().spawn("C:\\COMMAND.COM", "command"), 0);
        // A smaller next means that the shell ended before it asked for all the groups, for
        // example because a question the test wanted to answer never came.
        EXPECT_EQ(keyboard.next, keyboard.groups.size()) << out;
        // keyboard is a local object, so the machine must let go of the pointer before this method
        // returns.
        machine().setHarness(nullptr);
        return out;
    }
    std::string session(const std::vector<std::string>& lines) {
        std::vector<std::vector<Key>> groups;
        for (const auto& l : lines) groups.push_back(typed(l));
        // Each string becomes one group, so the strings arrive one per wait. The call goes to the
        // overload that takes groups, which adds the EXIT.
        return session(std::move(groups));
    }
    // Every host name below the test's folder, relative to it.
    std::set<std::string> tree() {
        // Folders are listed as well as files, with forward slashes, and the set makes the
        // comparison independent of the order in which the host lists them.
        std::set<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(root))
            names.insert(e.path().lexically_relative(root).generic_string());
        return names;
    }
    static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

    std::string savedPath;
};

TEST_F(dosShell, device_names_are_devices_in_every_form_and_never_files) {
    std::set<std::string> before = tree();
    // shown need only occur somewhere on the screen, but printed must match the spooler's file
    // exactly. For TYPE NUL the text runs on to the next prompt, which proves that nothing was
    // shown in between.
    struct Case {
        std::string line;
        std::string shown;    // a line the screen shows
        std::string printed;  // what reached the printer spooler
    } cases[] = {
        {"copy keep.txt con", "keep me\n        1 file(s) copied", ""},
        {"COPY KEEP.TXT NUL", "        1 file(s) copied", ""},
        {"copy keep.txt c:\\nul", "        1 file(s) copied", ""},
        {"copy keep.txt c:\\word\\Nul.Txt", "        1 file(s) copied", ""},
        {"copy keep.txt nul.", "        1 file(s) copied", ""},
        {"copy keep.txt prn", "        1 file(s) copied", "keep me\r\n"},
        {"copy keep.txt a:\\PRN", "        1 file(s) copied", "keep me\r\n"},
        {"copy keep.txt c:\\word\\lpt1.doc", "        1 file(s) copied", "keep me\r\n"},
        {"copy nul c:\\empty.txt", "        1 file(s) copied", ""},
        {"type nul", "A:\\>type nul\n\nA:\\>", ""},
        {"del nul", "Access denied", ""},
        {"del c:\\con.txt", "Access denied", ""},
        {"md c:\\con", "Unable to create directory", ""},
        {"md lpt2.x", "Unable to create directory", ""},
        {"cd nul", "Invalid directory", ""},
        {"rd c:\\aux", "Invalid path, not directory", ""},
        {"ren keep.txt com1", "Duplicate file name or file not found", ""},
        {"dir nul", "File not found", ""},
        {"print con", "Cannot open file - con", ""},
        {"expand nul c:\\x", "File not found - nul", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The spooler appends, so without this the second printer case would read "keep me" twice.
        fs::remove(root / "printed");
        std::string shown = session({c.line + "\r"});
        EXPECT_TRUE(has(shown, c.shown)) << shown;
        // A missing file counts as empty text, so the cases with an empty printed also prove that
        // nothing was sent to the printer.
        EXPECT_EQ(exists("printed") ? read("printed") : "", c.printed);
    }
    // COPY NUL made the one new file; no device name ever became a host name.
    std::set<std::string> after = tree();
    // The copy from NUL and the spooler leave these two names behind. They are taken out so that
    // everything else must equal the snapshot made before the first case.
    after.erase("c/EMPTY.TXT");
    after.erase("printed");
    EXPECT_EQ(after, before);
    EXPECT_EQ(read("c/EMPTY.TXT"), "");
}

TEST_F(dosShell, serial_devices_answer_with_dos_device_errors) {
    struct Case {
        // The answer to the device error stands in a later group, so it comes when the question
        // waits. In "xa" the x is passed over without being shown, and the a is taken and shown as
        // a capital A.
        std::vector<std::vector<Key>> keys;
        std::vector<std::string> shown;
        bool counted;  // the command went on to its "file(s) copied" line
    } cases[] = {
        {{typed("copy keep.txt aux\r"), typed("f")},
         {"Write fault error writing device AUX\nAbort, Retry, Fail?F\n        0 file(s) copied\n"},
         true},
        {{typed("copy keep.txt COM3.TXT\r"), typed("r"), typed("F")},
         {"Write fault error writing device COM3\nAbort, Retry, Fail?R\nWrite fault error writing device COM3\n"
          "Abort, Retry, Fail?F\n"},
         true},
        {{typed("copy keep.txt c:\\com1\r"), typed("xa")},
         {"Write fault error writing device COM1\nAbort, Retry, Fail?A\n"},
         false},
        {{typed("type aux\r"), typed("f")}, {"Read fault error reading device AUX\nAbort, Retry, Fail?F\n"}, false},
        {{typed("copy aux c:\\in.txt\r"), typed("f")},
         {"Read fault error reading device AUX\nAbort, Retry, Fail?F\n        0 file(s) copied\n"},
         true},
    };
    for (const auto& c : cases) {
        std::string shown = session(c.keys);
        SCOPED_TRACE(shown);
        for (const auto& s : c.shown) EXPECT_TRUE(has(shown, s));
        // Tests both directions. Fail lets COPY go on to its count of 0 files, while Abort ends
        // the command before that line. TYPE has no such line at all.
        EXPECT_EQ(has(shown, "file(s) copied"), c.counted);
    }
    EXPECT_FALSE(exists("c/IN.TXT"));
    EXPECT_FALSE(exists("c/COM1"));
}

TEST_F(dosShell, the_host_file_layer_refuses_device_names) {
    std::string error;
    auto files = dos::openFolderDrive(root / "c", false, error);
    ASSERT_TRUE(files) << error;
    for (const char* name : {"CON", "nul.txt", "Lpt3", "COM4.DAT", "aux"}) {
        SCOPED_TRACE(name);
        // Creating the file succeeds because it has no name yet. The refusal can come only at
        // commit, where the name is given.
        auto file = files->createFile({});
        ASSERT_TRUE(file);
        EXPECT_EQ(file->commit(name, 0644), EACCES);
        EXPECT_EQ(files->makeDirectory({}, name), EACCES);
        // SetUp puts no FILE.TXT into this folder, so EACCES has to come from the new name and not
        // from the state of the old file.
        EXPECT_EQ(files->renameEntry({}, "FILE.TXT", name), EACCES);
    }
    // Names that come close to a device without being one: a longer base name, a port number
    // beyond LPT3, COM without a number, or the device word as the extension. In NUL.TXT it is the
    // part before the dot that counts.
    for (const char* name : {"CONFIG.SYS", "NULL", "LPT4", "COM", "AUX1.TXT", "X.CON"})
        EXPECT_FALSE(dos::isDeviceName(name)) << name;
    EXPECT_EQ(tree().count("c/WORD"), 1u);
    // These are the eight names made by SetUp. Files that were created but refused at commit must
    // not leave a temporary name behind, as it would raise the count.
    EXPECT_EQ(tree().size(),
              std::set<std::string>({"a", "a/KEEP.TXT", "a/WP", "a/WP/T1.WPD", "bin", "bin/lp", "c", "c/WORD"}).size());
}

TEST_F(dosShell, copy_con_takes_the_typed_lines_until_ctrl_z_or_f6) {
    std::string shown =
        session({typed("copy con c:\\word\\notes.txt\r"), typed("first line\r"), {Key{'x', 0}, CTRL_Z, ENTER}});
    EXPECT_TRUE(has(shown, "first line\nx^Z\n        1 file(s) copied\n")) << shown;
    // The Ctrl-Z is written to the file as its last byte, but the Enter that sent the line is not,
    // so there is no CR LF after the x.
    EXPECT_EQ(read("c/WORD/NOTES.TXT"), "first line\r\nx\x1A");

    // F6 has character 0, yet it must show as ^Z and end the file with the byte 0x1A, just as the
    // typed Ctrl-Z does.
    shown = session({typed("copy con c:\\f6.txt\r"), typed("a\r"), {F6, ENTER}});
    EXPECT_TRUE(has(shown, "a\n^Z\n        1 file(s) copied\n")) << shown;
    EXPECT_EQ(read("c/F6.TXT"), "a\r\n\x1A");

    // Ctrl-C while typing: no file.
    shown = session({typed("copy con c:\\broken.txt\r"), typed("half"), {CTRL_C}});
    EXPECT_TRUE(has(shown, "half^C\n")) << shown;
    EXPECT_FALSE(exists("c/BROKEN.TXT"));
}

TEST_F(dosShell, the_program_reads_nul_as_empty_and_cannot_enter_a_device) {
    int handle = dos().openText("C:\\WORD\\NUL.TXT");
    ASSERT_GE(handle, 0);
    char line[100];
    // The first read already returns 0, the end of the file, although opening the name gave a
    // valid handle.
    EXPECT_EQ(dos().readLine(handle, line, sizeof line), 0);
    dos().close(handle);
    EXPECT_EQ(dos().openText("aux"), -1);
    EXPECT_NE(dos().changeDirectory("CON"), 0);
    EXPECT_NE(dos().changeDirectory("c:\\word\\con"), 0);
    // A device has no place on the host, so the path comes back empty and no caller can open a
    // host file by that name.
    EXPECT_TRUE(dos().hostPath("c:\\prn").empty());
    FindRecord record{};
    // A search for a device finds one entry with the bare device name, without drive or folder,
    // and the search then ends at once.
    EXPECT_EQ(dos().findFirst("C:\\NUL", 0, &record), 0);
    EXPECT_STREQ(record.name, "NUL");
    EXPECT_NE(dos().findNext(&record), 0);

    // CON reads what is typed.
    Keyboard keyboard(machine(), {typed("typed line\r"), {CTRL_Z, ENTER}});
    machine().setHarness(&keyboard);
    // The keyboard is attached for this call only, so the open itself must take all lines up to
    // Ctrl-Z. The readLine below works on text already gathered and finds Enter turned into a
    // single newline.
    handle = dos().openText("con");
    machine().setHarness(nullptr);
    ASSERT_GE(handle, 0);
    ASSERT_EQ(dos().readLine(handle, line, sizeof line), 1);
    EXPECT_STREQ(line, "typed line\n");
    dos().close(handle);
}

class dosShellDir : public dosShell {
protected:
    void SetUp() override {
        dosShell::SetUp();
        write("c/B.TXT", "12345");
        write("c/A.DAT", "1234567890");
        write("c/C.TXT", "1");
        write("c/.SECRET", "hidden");
        write("c/WORD/D.DOC", "xx");
        write("c/WORD/E.TXT", "xyz");
        // The ages are a day or more apart, so the order by date is certain: C.TXT at 72 hours,
        // then B.TXT at 48, A.DAT at 24, and .SECRET, just written, as the newest. Mode 0444 makes
        // C.TXT the one entry that /A:R lists.
        auto stamp = fs::file_time_type::clock::now();
        fs::last_write_time(root / "c/B.TXT", stamp - std::chrono::hours(48));
        fs::last_write_time(root / "c/A.DAT", stamp - std::chrono::hours(24));
        fs::last_write_time(root / "c/C.TXT", stamp - std::chrono::hours(72));
        ::chmod((root / "c/C.TXT").c_str(), 0444);
    }
    // The names a bare listing gave, in order.
    std::vector<std::string> names(const std::string& line) {
        std::string shown = command(line);
        // This local list hides the fixture's out, which holds the screen text. The loop reads
        // from shown and does not need the other.
        std::vector<std::string> out;
        size_t start = 0;
        while (start < shown.size()) {
            size_t end = shown.find('\n', start);
            if (end == std::string::npos) end = shown.size();
            // Empty lines are dropped, so a test compares names alone. An error message comes back
            // as a list with one element, which lets the table hold refused switches too.
            if (end > start) out.push_back(shown.substr(start, end - start));
            start = end + 1;
        }
        return out;
    }
};

TEST_F(dosShellDir, dir_switches_select_order_and_shape_the_listing) {
    // Drives count from 0 for A, so 2 is C, the drive that holds the files made in SetUp.
    dos().selectDrive(2);
    // Sizes decide the /OS rows: WORD comes before C.TXT with 1 byte, B.TXT with 5 and A.DAT with
    // 10. Plain /O puts folders first, while /O-N is purely by name, and WORD leads there only
    // because W sorts last. /A without letters adds the hidden SECRET~1.
    struct Case {
        std::string line;
        std::vector<std::string> names;
    } cases[] = {
        {"dir /b", {"A.DAT", "B.TXT", "C.TXT", "WORD"}},
        {"dir/b/a", {"A.DAT", "B.TXT", "C.TXT", "SECRET~1", "WORD"}},
        {"dir /b /ah", {"SECRET~1"}},
        {"dir /b /a-d", {"A.DAT", "B.TXT", "C.TXT", "SECRET~1"}},
        {"dir /b /ad", {"WORD"}},
        {"dir /b /a:r", {"C.TXT"}},
        {"dir /b /o-n", {"WORD", "C.TXT", "B.TXT", "A.DAT"}},
        {"dir /b /o", {"WORD", "A.DAT", "B.TXT", "C.TXT"}},
        {"dir /b /os", {"WORD", "C.TXT", "B.TXT", "A.DAT"}},
        {"dir /b /o-s", {"A.DAT", "B.TXT", "C.TXT", "WORD"}},
        {"dir /b /oe", {"WORD", "A.DAT", "B.TXT", "C.TXT"}},
        {"dir /b /a-d /od", {"C.TXT", "B.TXT", "A.DAT", "SECRET~1"}},
        {"dir *.txt /b", {"B.TXT", "C.TXT"}},
        {"dir /s /b *.txt", {"C:\\B.TXT", "C:\\C.TXT", "C:\\WORD\\E.TXT"}},
        {"dir word /b", {"D.DOC", "E.TXT"}},
        {"dir /x", {"Invalid switch - /x"}},
        {"dir /oq", {"Parameter format not correct - q"}},
        {"dir a b", {"Too many parameters - b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(names(c.line), c.names) << c.line;

    std::string wide = command("dir /w");
    EXPECT_TRUE(has(wide, "\nA.DAT           B.TXT           C.TXT           [WORD]\n")) << wide;
    // The folder counts as a file but adds no bytes: A.DAT, B.TXT, C.TXT and WORD make 4, and 10 +
    // 5 + 1 makes 16.
    EXPECT_TRUE(has(wide, "        4 file(s)             16 bytes\n")) << wide;

    std::string all = command("dir /s");
    EXPECT_TRUE(has(all, " Directory of C:\\WORD\n\n.            <DIR>")) << all;
    // The root gives 4 entries and 16 bytes. WORD gives the two dot entries, D.DOC with 2 bytes
    // and E.TXT with 3. That is 8 entries and 21 bytes, with the hidden file left out of both.
    EXPECT_TRUE(has(all, "Total files listed:\n        8 file(s)             21 bytes\n")) << all;

    // DIRCMD's switches come first; the command's own win.
    EXPECT_EQ(command("set DIRCMD=/B /O-N"), "");
    EXPECT_EQ(names("dir"), (std::vector<std::string>{"WORD", "C.TXT", "B.TXT", "A.DAT"}));
    // Only the order is overridden. The /B from DIRCMD still holds, otherwise the headings would
    // turn up among the names.
    EXPECT_EQ(names("dir /on"), (std::vector<std::string>{"A.DAT", "B.TXT", "C.TXT", "WORD"}));
    EXPECT_TRUE(has(command("dir /-b"), " Directory of C:\\"));
    EXPECT_EQ(command("set dircmd="), "");
    // Setting the variable to nothing removes its effect, so the full form with separate columns
    // for name, extension and size returns.
    EXPECT_TRUE(has(command("dir"), "A        DAT        10 "));
}

TEST_F(dosShellDir, dir_p_pauses_after_each_screenful) {
    // With the two dot entries this makes 42, the number in the closing line, and enough for two
    // pauses. Each pause gets a space in a group of its own.
    for (int i = 0; i < 40; ++i) write("c/MANY/F" + std::to_string(i) + ".TXT", "x");
    std::string shown = session({typed("dir c:\\many /p\r"), typed(" "), typed(" ")});
    size_t first = shown.find("Press any key to continue . . .");
    ASSERT_NE(first, std::string::npos) << shown;
    EXPECT_NE(shown.find("Press any key to continue . . .", first + 1), std::string::npos) << shown;
    EXPECT_TRUE(has(shown, "\n(continuing C:\\MANY)\n")) << shown;
    // The first pause comes after 23 lines of the listing.
    std::string before =
        shown.substr(shown.find("A:\\>dir c:\\many /p\n") + 19, first - shown.find("A:\\>dir c:\\many /p\n") - 19);
    // The 19 characters cut off at the front are the echoed command line with its newline, so the
    // count covers the listing alone, up to the pause text.
    EXPECT_EQ(std::count(before.begin(), before.end(), '\n'), 23) << before;
    EXPECT_TRUE(has(shown, "       42 file(s)")) << shown;

    // Ctrl-C at the pause ends the listing.
    shown = session({typed("dir c:\\many /p\r"), {CTRL_C}});
    EXPECT_TRUE(has(shown, "Press any key to continue . . .^C\n")) << shown;
    EXPECT_FALSE(has(shown, "file(s)")) << shown;
}

TEST_F(dosShell, set_ren_type_date_time_and_vol) {
    write("c/ONE.TXT", "1\r\n");
    write("c/TWO.TXT", "2\r\n");
    EXPECT_EQ(command("set"), "COMSPEC=C:\\COMMAND.COM\n");
    EXPECT_EQ(command("set greeting=Hello there"), "");
    // The variable outlives the command that set it, and later commands see it. Its name is stored
    // in capitals, but its value keeps the case in which it was typed.
    EXPECT_EQ(command("set"), "COMSPEC=C:\\COMMAND.COM\nGREETING=Hello there\n");
    EXPECT_EQ(command("set novalue"), "Syntax error\n");

    EXPECT_EQ(command("type c:\\one.txt c:\\two.txt"), "1\n2\n");
    EXPECT_EQ(command("type c:\\*.txt"), "1\n2\n");
    // The files before the missing one are still shown, and the error names the argument as it was
    // typed.
    EXPECT_EQ(command("type c:\\one.txt nosuch"), "1\nFile not found - nosuch\n");

    EXPECT_EQ(command("ren c:\\one.txt first.txt"), "");
    EXPECT_EQ(read("c/FIRST.TXT"), "1\r\n");
    EXPECT_FALSE(exists("c/ONE.TXT"));
    EXPECT_EQ(command("ren c:\\*.txt *.bak"), "");
    EXPECT_TRUE(exists("c/FIRST.BAK") && exists("c/TWO.BAK"));
    // One message serves two failures: here the new name is taken, and in the next line the old
    // one does not exist.
    EXPECT_EQ(command("ren c:\\first.bak two.bak"), "Duplicate file name or file not found\n");
    EXPECT_EQ(command("ren c:\\nosuch.bak x.bak"), "Duplicate file name or file not found\n");
    // The new name may not carry a drive or folder, so REN cannot move a file. The check further
    // down shows that the file kept its old name.
    EXPECT_EQ(command("ren c:\\first.bak c:\\word\\x.bak"), "Invalid parameter - c:\\word\\x.bak\n");
    EXPECT_TRUE(exists("c/FIRST.BAK"));

    EXPECT_EQ(command("vol"), "\n Volume in drive A has no label\n");
    EXPECT_EQ(command("vol c:"), "\n Volume in drive C has no label\n");
    EXPECT_EQ(command("vol q:"), "Invalid drive specification\n");

    // DATE and TIME show the machine's clock; a date typed is checked and the clock left alone.
    std::string shown = session({typed("date\r"), typed("13-45-99\r"), typed("12-31-99\r"), typed("time\r"),
                                 typed("\r"), typed("date 2-30-1994\r"), typed("time 25:00\r"), typed("time 1:02p\r")});
    EXPECT_TRUE(has(shown, "Current date is ")) << shown;
    EXPECT_TRUE(has(shown,
                    "Enter new date (mm-dd-yy): 13-45-99\nInvalid date\nEnter new date (mm-dd-yy): 12-31-99\n"
                    "The clock of this PC follows the host's clock; it stays as it is\n"))
        << shown;
    EXPECT_TRUE(has(shown, "Current time is ")) << shown;
    EXPECT_TRUE(has(shown, "Enter new time: \n")) << shown;
    EXPECT_TRUE(has(shown, "date 2-30-1994\nInvalid date\n")) << shown;
    EXPECT_TRUE(has(shown, "time 25:00\nInvalid time\n")) << shown;
    EXPECT_TRUE(has(shown, "time 1:02p\nThe clock of this PC follows")) << shown;
}

TEST_F(dosShell, redirection_and_pipes_work_as_in_dos_and_stay_on_their_drives) {
    std::string text;
    // Thirty lines are more than the 24 that MORE shows at a time, so each run of MORE on this
    // file waits once, with six lines left.
    for (int i = 1; i <= 30; ++i) text += "line " + std::to_string(i) + "\r\n";
    write("a/LONG.TXT", text);
    fs::create_directories(root / "ro");
    write("ro/OLD.TXT", "old");
    ASSERT_EQ(dos().mount('D', root / "ro", true), "");

    // The single space and the Ctrl-C are not commands. They answer the two waits of MORE and must
    // stay directly behind the lines that cause them.
    std::string shown = session({typed("dir > c:\\list.txt\r"),
                                 typed("echo more>>c:\\list.txt\r"),
                                 typed("type c:\\list.txt | more > c:\\paged.txt\r"),
                                 typed("echo x>nul\r"),
                                 typed("more < long.txt\r"),
                                 typed(" "),
                                 typed("type long.txt|more\r"),
                                 {CTRL_C},
                                 typed("dir > d:\\list.txt\r"),
                                 typed("echo new >> d:\\old.txt\r"),
                                 typed("dir > q:\\list.txt\r"),
                                 typed("dir > c:\\nodir\\list.txt\r"),
                                 typed("echo up > ..\\..\\..\\up.txt\r"),
                                 typed("type < nosuch\r"),
                                 typed("dir >\r")});
    std::string list = read("c/LIST.TXT");
    // A redirected listing is written with CR LF line ends, whereas the text collected from the
    // screen has only newlines.
    EXPECT_TRUE(has(list, " Directory of A:\\\r\n\r\nKEEP     TXT         9 ")) << list;
    EXPECT_TRUE(has(list, "bytes free\r\nmore\r\n")) << list;
    // The list passes through TYPE, the pipe and MORE and must come out unchanged byte for byte,
    // line ends included.
    EXPECT_EQ(read("c/PAGED.TXT"), list);
    EXPECT_FALSE(has(shown, "A:\\>echo x>nul\nx\n")) << shown;

    // MORE stops after 24 lines and waits; Ctrl-C at the wait ends it.
    size_t more = shown.find("A:\\>more < long.txt\n");
    ASSERT_NE(more, std::string::npos) << shown;
    EXPECT_EQ(shown.substr(more, 140).find("line 24\n-- More --\nline 25\n"), std::string::npos);
    EXPECT_TRUE(has(shown, "line 23\nline 24\n-- More --\nline 25\n")) << shown;
    EXPECT_TRUE(has(shown, "line 30\n\nA:\\>type long.txt|more\nline 1\n")) << shown;
    EXPECT_TRUE(has(shown, "line 24\n-- More --^C\n\nA:\\>dir > d:\\list.txt\n")) << shown;

    // Into a read-only drive: DOS's answer and nothing written; the command does not run.
    EXPECT_TRUE(has(shown, "A:\\>dir > d:\\list.txt\nAccess denied\n\nA:\\>")) << shown;
    EXPECT_TRUE(has(shown, "A:\\>echo new >> d:\\old.txt\nAccess denied\n")) << shown;
    EXPECT_EQ(read("ro/OLD.TXT"), "old");
    EXPECT_TRUE(has(shown, "A:\\>dir > q:\\list.txt\nInvalid drive specification\n")) << shown;
    EXPECT_TRUE(has(shown, "A:\\>dir > c:\\nodir\\list.txt\nPath not found\n")) << shown;
    EXPECT_TRUE(has(shown, "A:\\>type < nosuch\nFile not found\n")) << shown;
    EXPECT_TRUE(has(shown, "A:\\>dir >\nSyntax error\n")) << shown;
    // ".." above the root leads nowhere: nothing is written, on the drive or beside it.
    EXPECT_TRUE(has(shown, "A:\\>echo up > ..\\..\\..\\up.txt\nPath not found\n")) << shown;
    // Both spellings are tried, because the shell stores names in capitals but an escaped path
    // might reach the host as typed.
    EXPECT_FALSE(fs::exists(root.parent_path() / "UP.TXT") || fs::exists(root.parent_path() / "up.txt"));
    EXPECT_FALSE(exists("UP.TXT") || exists("a/UP.TXT"));
    EXPECT_EQ(tree().count("ro/LIST.TXT") + tree().count("c/NODIR"), 0u);
}

TEST_F(dosShell, the_prompt_keeps_a_template_and_a_history) {
    // F3 brings back the whole previous line. Five times F1 copies "echo " from it one character
    // at a time, and the typed X then ends the line, so the rest of the old line is not used.
    std::string shown = session({typed("echo first\r"),
                                 {F3, ENTER},
                                 {F1, F1, F1, F1, F1, Key{'X', 0}, ENTER},
                                 typed("echo second\r"),
                                 {UP, UP, ENTER},
                                 {UP, UP, DOWN, ENTER},
                                 {Key{'z', 0}, Key{'z', 0}, ESC, Key{'v', 0}, Key{'e', 0}, Key{'r', 0}, ENTER}});
    EXPECT_TRUE(has(shown, "A:\\>echo first\nfirst\n\nA:\\>echo first\nfirst\n")) << shown;
    EXPECT_TRUE(has(shown, "A:\\>echo X\nX\n")) << shown;
    // Up twice from "echo second" gives back "echo X"; Up Up Down the line after it.
    EXPECT_TRUE(has(shown, "\b \b\b \b\b \b\b \b\b \b\b \becho X\nX\n")) << shown;
    EXPECT_TRUE(has(shown, "echo X\nX\n\nA:\\>echo second")) << shown;
    // Esc does not wipe what was typed. It shows a backslash and goes on in a new line without a
    // prompt, and the two z are no part of the command that runs.
    EXPECT_TRUE(has(shown, "A:\\>zz\\\nver\n\nDOS command interpreter")) << shown;
}

TEST_F(dosShell, ctrl_c_and_ctrl_break_end_type_dir_copy_and_more) {
    std::string text;
    for (int i = 1; i <= 200; ++i) text += "line " + std::to_string(i) + "\r\n";
    write("a/LONG.TXT", text);
    for (int i = 0; i < 5; ++i) write("a/MANY/F" + std::to_string(i) + ".TXT", "x");
    struct Case {
        // Everything stands in one group, so the break is typed ahead and the command has to
        // notice it while it works, not at a question.
        std::vector<Key> keys;  // typed ahead: the command, Enter and the break
        std::string notShown;   // what the command would have shown had it run on
    } cases[] = {
        {typedThen("type long.txt\r", CTRL_C), "line 200"},
        {typedThen("type long.txt\r", CTRL_BREAK), "line 200"},
        {typedThen("dir many\r", CTRL_C), "file(s)"},
        {typedThen("copy many c:\\\r", CTRL_C), "file(s) copied"},
    };
    for (const auto& c : cases) {
        std::string shown = session({c.keys});
        SCOPED_TRACE(shown);
        // The shell itself must survive the break: it shows ^C, gives a new prompt and still takes
        // the EXIT.
        EXPECT_TRUE(has(shown, "^C\n\nA:\\>exit"));
        EXPECT_FALSE(has(shown, c.notShown));
    }
    EXPECT_FALSE(exists("c/F0.TXT"));
}

TEST_F(dosShell, help_lists_every_command_and_slash_question_shows_its_usage) {
    std::string help = command("help");
    // The first command listed has no newline in front of it, so a name is also accepted at the
    // very start of the text.
    for (const char* name : {"CD", "CLS",  "COPY",  "DATE", "DEL", "DIR", "ECHO", "EXIT", "EXPAND", "HELP",
                             "MD", "MORE", "PRINT", "RD",   "REN", "SET", "TIME", "TYPE", "VER",    "VOL"})
        EXPECT_TRUE(has(help, std::string("\n") + name + " ") || help.rfind(name, 0) == 0) << name;
    EXPECT_TRUE(has(help, "/W /P /A /O /S /B")) << help;
    size_t start = 0;
    while (start < help.size()) {
        size_t end = help.find('\n', start);
        // At most 79 characters, so that no line fills the 80 columns of the screen and wraps.
        EXPECT_LT(end - start, 80u) << help.substr(start, end - start);
        start = end + 1;
    }
    std::string dirUsage = command("dir /?");
    for (const char* part : {"/P", "/W", "/A", "/O", "/S", "/B", "DIRCMD"}) EXPECT_TRUE(has(dirUsage, part)) << part;
    EXPECT_EQ(command("help dir"), dirUsage);
    EXPECT_TRUE(has(command("ren /?"), "REN [drive:][path]filename newname"));
    EXPECT_TRUE(has(command("more /?"), "command | MORE"));
    EXPECT_TRUE(has(command("echo /?"), "ECHO [ON | OFF]"));
}

TEST_F(dosShell, echo_off_hides_the_prompt_and_echo_on_shows_it_again) {
    std::string shown = session({"echo\r", "echo off\r", "echo\r", "ver\r", "@echo on\r", "echo\r"});
    // The prompt stands before the lines typed while ECHO is on, and before none typed after OFF.
    EXPECT_TRUE(has(shown, "A:\\>echo\nECHO is on\n\nA:\\>echo off\necho\nECHO is off\nver\n")) << shown;
    EXPECT_TRUE(has(shown, "version 1.10\n@echo on\n\nA:\\>echo\nECHO is on\n")) << shown;
    // ECHO's other texts are shown as typed; @ before a command runs it.
    struct Case {
        // The rows run in order and share the ECHO state: the one after "ECHO OFF" reports off,
        // and the last reports on. OFF counts as a switch only when it stands alone, so "off now"
        // is printed as text.
        std::string line, printed;
    } cases[] = {
        {"echo off now", "off now\n"}, {"echo.", "\n"}, {"echo  on", ""},
        {"@echo hello", "hello\n"},    {"@", ""},       {"ECHO OFF", ""},
        {"echo", "ECHO is off\n"},     {"echo ON", ""}, {"echo", "ECHO is on\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(command(c.line), c.printed) << c.line;
}

TEST_F(dosShell, path_and_prompt_live_in_the_environment_set_shows) {
    struct Case {
        // Each row builds on the ones before it. PATH is stored in capitals, while PROMPT keeps
        // its text as typed. A lone semicolon removes PATH and PROMPT without text removes its
        // variable, so SET no longer lists them.
        std::string line, printed;
    } cases[] = {
        {"path", "No Path\n"},
        {"path c:\\dos;a:\\wp", ""},
        {"path", "PATH=C:\\DOS;A:\\WP\n"},
        {"set", "COMSPEC=C:\\COMMAND.COM\nPATH=C:\\DOS;A:\\WP\n"},
        {"path=a:\\", ""},
        {"path", "PATH=A:\\\n"},
        {"path ;", ""},
        {"path", "No Path\n"},
        {"prompt $n$g", ""},
        {"set", "COMSPEC=C:\\COMMAND.COM\nPROMPT=$n$g\n"},
        {"prompt", ""},
        {"set", "COMSPEC=C:\\COMMAND.COM\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(command(c.line), c.printed) << c.line;
}

TEST_F(dosShell, prompt_codes_make_the_prompt_as_dos_does) {
    struct Case {
        // $H takes back one character: "abc" loses two and gains the d, giving "ad". An unknown
        // code such as $Y yields nothing, and a $ at the very end stays. The escape character
        // shows as the left arrow of the PC's character set.
        std::string form, shown;  // PROMPT's text; what stands before the typed EXIT
    } cases[] = {
        {"$p$g", "A:\\WP>"},        {"$n$g", "A>"},
        {"$P$G", "A:\\WP>"},        {"$q$$$b$l$g", "=$|<>"},
        {"abc$h$hd", "ad"},         {"$p$_$g", "A:\\WP\n>"},
        {"[$e[1m]", "[\u2190[1m]"}, {"x$y$g", "x>"},
        {"$v$g", "version 1.10>"},  {"$", "$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        std::string shown = session({"cd wp\r", "prompt " + c.form + "\r"});
        // EXIT is echoed right behind the last prompt, so the expected text joined to it must be
        // the end of that prompt.
        EXPECT_TRUE(has(shown, c.shown + "exit\n")) << shown;
    }
    // The date and time codes show the machine's clock as DATE and TIME do.
    std::string shown = session({"prompt [$d][$t]$g\r"});
    size_t at = shown.rfind("exit\n");
    ASSERT_NE(at, std::string::npos);
    // Takes the text between the last newline before the echoed EXIT and the EXIT itself, which is
    // the whole one-line prompt.
    const std::string prompt = shown.substr(shown.rfind('\n', at - 1) + 1, at - shown.rfind('\n', at - 1) - 1);
    // The clock's value is not known, so only the form is tested: the length against a sample of
    // 30 characters, then the separators. In the sample the date has its space at 4 and dashes at
    // 7 and 10, and the time its colons at 19 and 22 and its point at 25.
    ASSERT_EQ(prompt.size(), std::string("[Fri 12-25-1992][13:45:02.17]>").size()) << prompt;
    EXPECT_EQ(prompt.substr(4, 1) + prompt.substr(7, 1) + prompt.substr(10, 1), " --") << prompt;
    EXPECT_EQ(prompt.substr(19, 1) + prompt.substr(22, 1) + prompt.substr(25, 1), "::.") << prompt;
}

TEST_F(dosShell, a_program_on_the_path_is_named_but_never_run) {
    write("a/UTIL/SETUP.EXE", "MZ not to be run");
    write("c/TOOLS/FIX.BAT", "@echo never");
    // The order matters, as PATH changes between the rows. "setup" fails while UTIL is not on it
    // and is found afterwards. A typed extension must match, so "setup.com" does not find
    // SETUP.EXE.
    struct Case {
        std::string line, printed;
    } cases[] = {
        {"setup", "Bad command or file name\n"},
        {"util\\setup", "DOS programs cannot run on this system - A:\\UTIL\\SETUP.EXE\n"},
        {"path c:\\tools;a:\\util", ""},
        {"setup", "DOS programs cannot run on this system - A:\\UTIL\\SETUP.EXE\n"},
        {"SETUP.EXE /x", "DOS programs cannot run on this system - A:\\UTIL\\SETUP.EXE\n"},
        {"fix", "DOS programs cannot run on this system - C:\\TOOLS\\FIX.BAT\n"},
        {"setup.com", "Bad command or file name\n"},
        {"nosuch", "Bad command or file name\n"},
        {"path ;", ""},
        {"fix", "Bad command or file name\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(command(c.line), c.printed) << c.line;
}

TEST_F(dosShell, del_star_dot_star_reads_its_answer_as_a_line) {
    struct Case {
        // Every string is one line, given at its own wait. An empty line and "maybe" bring the
        // question again, and "Yes" is taken like "y". A folder name alone means all files in it.
        // The last answer is Ctrl-C, sent as character 3.
        std::vector<std::string> lines;
        std::string shown;
        bool deleted;
    } cases[] = {
        {{"del c:\\word\\*.*\r", "y\r"}, "Are you sure (Y/N)?y\n\nA:\\>exit", true},
        {{"del c:\\word\\*.*\r", "n\r"}, "Are you sure (Y/N)?n\n\nA:\\>exit", false},
        {{"del c:\\word\r", "\r", "maybe\r", "Yes\r"},
         "Are you sure (Y/N)?\nAre you sure (Y/N)?maybe\nAre you sure (Y/N)?Yes\n\nA:\\>exit",
         true},
        {{"del c:\\word\\*.*\r", "\x03"}, "Are you sure (Y/N)?^C\n\nA:\\>exit", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines[0]);
        // Written anew for each case, since a case that deletes leaves the folder without them.
        write("c/WORD/ONE.DOC", "1");
        write("c/WORD/TWO.DOC", "2");
        std::string shown = session(c.lines);
        EXPECT_TRUE(has(shown, "All files in directory will be deleted!\n" + c.shown)) << shown;
        EXPECT_EQ(exists("c/WORD/ONE.DOC"), !c.deleted);
        EXPECT_EQ(exists("c/WORD/TWO.DOC"), !c.deleted);
    }
    // From a file: the first line answers.
    write("c/ANSWER.TXT", "y\r\n");
    write("c/WORD/ONE.DOC", "1");
    // The answer read from the file is shown as if it had been typed. The redirection ends with
    // the command, so the EXIT comes from the keyboard again.
    EXPECT_TRUE(has(session({"del c:\\word\\*.* < c:\\answer.txt\r"}),
                    "All files in directory will be deleted!\nAre you sure (Y/N)?y\n\nA:\\>exit"));
    EXPECT_FALSE(exists("c/WORD/ONE.DOC"));
}

TEST_F(dosShell, a_printer_that_is_not_ready_offers_abort_retry_ignore_fail) {
    ::setenv("PATH", (root / "nothing").c_str(), 1);  // no lp: no printer answers
    write("a/ZTEXT.TXT", "text\r\n");
    struct Case {
        // Ignore and Fail differ in the count: after Ignore the copy is reported as 1 file
        // although the data is dropped, after Fail as 0. Retry tries the device again and, with
        // the printer still missing, asks once more.
        std::vector<std::vector<Key>> keys;
        std::string shown;
    } cases[] = {
        // Ignore drops the data and the command goes on.
        {{typed("echo hi > prn\r"), typed("i")},
         "A:\\>echo hi > prn\nNot ready error writing device PRN\n"
         "Abort, Retry, Ignore, Fail?I\n\nA:\\>"},
        {{typed("copy ztext.txt lpt1\r"), typed("i")},
         "Not ready error writing device LPT1\nAbort, Retry, Ignore, Fail?I\n        1 file(s) copied\n"},
        {{typed("copy ztext.txt prn\r"), typed("r"), typed("f")},
         "Not ready error writing device PRN\nAbort, Retry, Ignore, Fail?R\nNot ready error writing device PRN\n"
         "Abort, Retry, Ignore, Fail?F\n        0 file(s) copied\n"},
        {{typed("copy ztext.txt prn\r"), typed("xa")},
         "Not ready error writing device PRN\nAbort, Retry, Ignore, Fail?A\n\nA:\\>"},
        // A serial port has no Ignore: the I is not taken.
        {{typed("copy ztext.txt aux\r"), typed("if")},
         "Write fault error writing device AUX\nAbort, Retry, Fail?F\n        0 file(s) copied\n"},
    };
    for (const Case& c : cases) {
        std::string shown = session(c.keys);
        EXPECT_TRUE(has(shown, c.shown)) << shown;
    }
}

TEST_F(dosShell, every_command_answers_slash_question_with_its_usage) {
    for (const char* name : {"CD",     "CHDIR", "CLS",    "COPY",  "DATE", "DEL",  "ERASE",  "DIR",   "ECHO", "EXIT",
                             "EXPAND", "HELP",  "MD",     "MKDIR", "MORE", "PATH", "PROMPT", "PRINT", "RD",   "RMDIR",
                             "REM",    "REN",   "RENAME", "SET",   "TIME", "TYPE", "VER",    "VOL"}) {
        SCOPED_TRACE(name);
        // Starts at -1 so that the test fails if command does not store a status.
        int status = -1;
        std::string usage = command(std::string(name) + " /?", &status);
        EXPECT_EQ(status, 0);
        // The usage names the command's own form, and the command did not run.
        EXPECT_TRUE(has(usage, std::string("\n") + name) || has(usage, std::string(name) + " ") ||
                    has(usage, std::string(name) + "\n"))
            << usage;
        EXPECT_FALSE(has(usage, "Bad command")) << usage;
        // VOL and DIR would show this text if they ran in place of giving their usage.
        EXPECT_FALSE(has(usage, "Volume in drive")) << usage;
    }
    // Here /? is not the first thing after the command, so ECHO prints it as part of its text.
    EXPECT_EQ(command("echo off /?"), "off /?\n");
    // Run for its effect: the current folder becomes WP, and the last check of this test reads it
    // back.
    EXPECT_TRUE(has(command("cd wp"), ""));
    EXPECT_EQ(command("exit /?").find("EXIT"), command("help exit").find("EXIT"));
    EXPECT_EQ(currentDirectory(), "WP");
}

// The same answers on a disk image: Y deletes every file of the folder, N and Ctrl-C none.
TEST_F(dosShell, del_star_dot_star_on_a_disk_image_reads_its_answer_as_a_line) {
    SKIP_WITHOUT_IMAGE_TOOLS();
    ::setenv("PATH", savedPath.c_str(), 1);  // the image tools, not the stand-in spooler
    const test_images::Image image = test_images::floppy(testing_support::freshDir("-img"));
    dos::ImageName name;
    ASSERT_TRUE(dos::parseImageName(image.driveArgument, name));
    // An empty string means that the mount succeeded; otherwise the returned text shows in the
    // failure.
    ASSERT_EQ(dos().mountImage('D', name), "");
    ASSERT_EQ(command("md d:\\word"), "");
    struct Case {
        std::vector<std::vector<Key>> keys;
        std::string shown;
        bool deleted;
    } cases[] = {
        {{typed("del d:\\word\\*.*\r"), typed("n\r")}, "Are you sure (Y/N)?n\n\nA:\\>exit", false},
        {{typed("del d:\\word\\*.*\r"), {CTRL_C}}, "Are you sure (Y/N)?^C\n\nA:\\>exit", false},
        {{typed("del d:\\word\r"), typed("\r"), typed("y\r")},
         "Are you sure (Y/N)?\nAre you sure (Y/N)?y\n\nA:\\>exit",
         true},
    };
    for (const Case& c : cases) {
        // After a case that kept the files, the copies go over the old ones without a question, so
        // each round begins with the same two files.
        ASSERT_EQ(command("copy keep.txt d:\\word\\one.doc"), "        1 file(s) copied\n");
        ASSERT_EQ(command("copy keep.txt d:\\word\\two.doc"), "        1 file(s) copied\n");
        std::string shown = session(c.keys);
        EXPECT_TRUE(has(shown, "All files in directory will be deleted!\n" + c.shown)) << shown;
        // The folder is read from the image by the test's own helper and not through the shell, so
        // the deletion is proved on the disk itself.
        EXPECT_EQ(test_images::mdirNames(image, "WORD").empty(), c.deleted) << shown;
    }
    EXPECT_EQ(test_images::fsckProblems(image), "");
}

// PATH searches an image drive too, and what it finds there is named, not run.
TEST_F(dosShell, a_program_on_an_image_drive_on_the_path_is_named_but_never_run) {
    SKIP_WITHOUT_IMAGE_TOOLS();
    ::setenv("PATH", savedPath.c_str(), 1);  // the image tools, not the stand-in spooler
    const test_images::Image image = test_images::floppy(testing_support::freshDir("-img"));
    dos::ImageName name;
    ASSERT_TRUE(dos::parseImageName(image.driveArgument, name));
    ASSERT_EQ(dos().mountImage('D', name), "");
    ASSERT_EQ(command("md d:\\tools"), "");
    // The file holds plain text, so the answer below can rest only on its name and extension, not
    // on its contents.
    ASSERT_EQ(command("copy keep.txt d:\\tools\\fix.com"), "        1 file(s) copied\n");
    EXPECT_EQ(command("fix"), "Bad command or file name\n");
    EXPECT_EQ(command("path d:\\tools"), "");
    EXPECT_EQ(command("fix"), "DOS programs cannot run on this system - D:\\TOOLS\\FIX.COM\n");
    EXPECT_EQ(command("fix.exe"), "Bad command or file name\n");
}

// Devices in a join: the files joined onto a printer, the typed lines joined with a file.
TEST_F(dosShell, a_join_reaches_devices_and_takes_typed_lines) {
    std::string shown = session({"copy keep.txt+keep.txt prn\r"});
    EXPECT_TRUE(has(shown, "KEEP.TXT\nKEEP.TXT\n        1 file(s) copied\n")) << shown;
    // Both parts arrive in order, and COPY counts the join as one file even though it names each
    // source.
    EXPECT_EQ(read("printed"), "keep me\r\nkeep me\r\n");
    shown = session({typed("copy con+keep.txt c:\\both.txt\r"), typed("hi\r"), {CTRL_Z, ENTER}});
    EXPECT_TRUE(has(shown, "CON\nhi\n^Z\nKEEP.TXT\n        1 file(s) copied\n")) << shown;
    // The Ctrl-Z that ended the typed lines does not stay between the two parts. A single 0x1A
    // stands at the end of the joined file.
    EXPECT_EQ(read("c/BOTH.TXT"), "hi\r\nkeep me\r\n\x1A");
    // Ctrl-C while typed lines are taken leaves no file.
    shown = session({typed("copy keep.txt+con c:\\none.txt\r"), typed("lost\r"), {CTRL_C}});
    EXPECT_TRUE(has(shown, "KEEP.TXT\nCON\nlost\n^C\n")) << shown;
    EXPECT_FALSE(exists("c/NONE.TXT"));
    // Looks at the host names directly, so a half-written file left under a name that begins with
    // a dot would be noticed even though NONE.TXT does not exist.
    for (const auto& e : fs::directory_iterator(root / "c")) EXPECT_NE(e.path().filename().string()[0], '.');
}
