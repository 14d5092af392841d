// The command interpreter: COPY, PRINT, the other commands, and the programs it will and
// will not run. Typed text is data: no host shell ever sees it.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos/image_drive.h"
#include "support/dos_fixture.h"
#include "support/images.h"

namespace fs = std::filesystem;

class dosInterpreter : public DosMachine {
protected:
    // The tests count these entries: DIR of A: expects README, WP and BIN.DAT as three, and DIR of
    // WP expects its three files plus "." and "..". A file added here changes those totals.
    void SetUp() override {
        DosMachine::SetUp();
        write("a/README", "readme\r\n");
        write("a/WP/T1.WPD", "one");
        write("a/WP/T2.WPD", "two");
        write("a/WP/X.VRS", "vrs");
        // The length is given because the first byte is zero and would otherwise end the string.
        // Ctrl-Z, a CR LF pair, 0xFF and a lone CR follow, so a copy that treats the data as text
        // is noticed.
        write("a/BIN.DAT", std::string("\x00\x1A\r\n\xFF\r", 6));
        fs::create_directories(root / "c/WORD");
        write("c/FILE.TXT", "keep");
    }
    // Every host name below a folder (dot-files included), relative to it.
    std::set<std::string> tree(const std::string& relative) {
        // A set makes the comparison independent of the order in which the host lists a folder.
        std::set<std::string> names;
        // Folders are listed as well as files, so an expected set must name WORD itself besides
        // WORD/T1.WPD.
        for (const auto& e : fs::recursive_directory_iterator(root / relative))
            names.insert(e.path().lexically_relative(root / relative).generic_string());
        return names;
    }
};

TEST_F(dosInterpreter, copy_copies_files_byte_for_byte_or_fails_with_a_message) {
    struct Case {
        std::string line;
        int status;                                              // 0 success, 1 failure
        std::string message;                                     // a line the command prints
        // Host names are given in capitals because a new file gets its DOS name: notes.txt typed
        // in lower case arrives as NOTES.TXT.
        std::vector<std::pair<std::string, std::string>> files;  // host file -> content afterwards
    } cases[] = {
        {"copy wp\\*.wpd C:\\WORD",
         0,
         "        2 file(s) copied",
         {{"c/WORD/T1.WPD", "one"}, {"c/WORD/T2.WPD", "two"}}},
        {"COPY A:\\readme c:\\word\\notes.txt", 0, "        1 file(s) copied", {{"c/WORD/NOTES.TXT", "readme\r\n"}}},
        {"copy bin.dat c:", 0, "        1 file(s) copied", {{"c/BIN.DAT", std::string("\x00\x1A\r\n\xFF\r", 6)}}},
        {"copy wp c:\\word\\", 0, "        3 file(s) copied", {{"c/WORD/X.VRS", "vrs"}}},
        {"copy wp\\*.wpd c:\\word\\*.bak", 0, "        2 file(s) copied", {{"c/WORD/T2.BAK", "two"}}},
        {"copy readme c:\\file.txt", 0, "        1 file(s) copied", {{"c/FILE.TXT", "readme\r\n"}}},
        {"copy readme", 1, "File cannot be copied onto itself", {{"a/README", "readme\r\n"}}},
        {"copy wp\\t1.wpd a:\\wp", 1, "File cannot be copied onto itself", {{"a/WP/T1.WPD", "one"}}},
        {"copy nosuch.txt c:\\", 1, "File not found - nosuch.txt", {}},
        {"copy wp\\*.doc c:\\", 1, "File not found - wp\\*.doc", {}},
        {"copy nodir\\x.txt c:\\", 1, "Path not found", {}},
        {"copy readme c:\\nodir\\", 1, "Invalid directory", {}},
        {"copy readme c:\\nodir\\x.txt", 1, "Invalid directory", {}},
        {"copy readme c:\\file.txt\\", 1, "Invalid directory", {{"c/FILE.TXT", "readme\r\n"}}},
        // Several files into one file are joined, as text: each up to its Ctrl-Z, one Ctrl-Z after them.
        {"copy wp\\*.wpd c:\\file.txt", 0, "        1 file(s) copied", {{"c/FILE.TXT", "onetwo\x1A"}}},
        {"copy readme b:\\", 1, "Invalid drive specification", {}},
        {"copy", 1, "Required parameter missing", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Starting at -1 makes a row that expects success fail if the command never sets the
        // status.
        int status = -1;
        std::string printed = command(c.line, &status);
        EXPECT_EQ(status != 0, c.status != 0);
        // The message is searched for, not compared with the whole output, since a wildcard copy
        // also prints the name of each file. The added line end keeps a longer message from
        // matching.
        EXPECT_NE(printed.find(c.message + "\n"), std::string::npos) << printed;
        // A refused copy still ends with its count of zero. The bare "copy" is exempt: it names no
        // file to copy, and just its parameter message is checked.
        if (c.status != 0 && c.message.find("file(s)") == std::string::npos && c.line != "copy") {
            EXPECT_NE(printed.find("        0 file(s) copied\n"), std::string::npos) << printed;
        }
        for (const auto& [file, content] : c.files) EXPECT_EQ(read(file), content) << file;
    }
    // The trace keeps the line exactly as typed, with its mixed case, behind the word "command".
    EXPECT_EQ(trace.front(), "command copy wp\\*.wpd C:\\WORD");
    // Nothing but the copies themselves was left in the target folders.
    EXPECT_EQ(tree("c"), (std::set<std::string>{"BIN.DAT", "FILE.TXT", "WORD", "WORD/NOTES.TXT", "WORD/T1.BAK",
                                                "WORD/T1.WPD", "WORD/T2.BAK", "WORD/T2.WPD", "WORD/X.VRS"}));
}

// Covers two sources of refusal: a host folder without write permission on a writable drive, and a
// writable host folder mounted as a read-only drive.
TEST_F(dosInterpreter, copy_into_a_read_only_directory_fails_and_leaves_nothing) {
    fs::create_directories(root / "c/RO");
    ::chmod((root / "c/RO").c_str(), 0555);
    fs::create_directories(root / "d");
    // The last argument makes the drive read-only; mount answers with an empty string on success
    // and a message otherwise.
    ASSERT_EQ(dos().mount('D', root / "d", true), "");
    for (const char* line : {"copy wp\\*.wpd c:\\ro", "copy readme d:\\"}) {
        SCOPED_TRACE(line);
        int status = 0;
        std::string printed = command(line, &status);
        EXPECT_NE(status, 0);
        EXPECT_NE(printed.find("Access denied\n"), std::string::npos) << printed;
        EXPECT_NE(printed.find("        0 file(s) copied\n"), std::string::npos) << printed;
    }
    ::chmod((root / "c/RO").c_str(), 0755);
    // The listing includes dot-files, so a half-written or temporary file would be found here too.
    EXPECT_TRUE(tree("c/RO").empty());
    EXPECT_TRUE(tree("d").empty());
}

// An alias is worked out per drive, so equal aliases on A: and C: can stand for different host
// files. Writing to DRIVER~1.DRV on C: would overwrite the user's long-named file, and the copy
// has to be refused instead.
TEST_F(dosInterpreter, copy_never_replaces_a_host_file_through_its_alias) {
    // Both long names show as DRIVER~1.DRV on their drives; the one on C: is another file.
    write("a/driverfile_long.drv", "disk driver");
    // The alias takes the first six letters and a number: driverfile_long.drv and
    // driver_config_important.drv both begin with "driver" and so both become DRIVER~1.DRV.
    write("c/driver_config_important.drv", "the user's configuration");
    write("c/notes.txt", "old notes");
    struct Case {
        const char* line;
        int status;
        const char* message;
    } cases[] = {
        {"copy *.drv c:\\", 1, "Access denied"},
        {"copy a:\\driver~1.drv c:\\", 1, "Access denied"},
        {"copy readme c:\\driver~1.drv", 1, "Access denied"},
        {"copy a:\\*.drv c:\\*.drv", 1, "Access denied"},
        // A host file whose name is the DOS name, in any case, is replaced as before.
        {"copy readme c:\\NOTES.TXT", 0, "        1 file(s) copied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        int status = -1;
        std::string printed = command(c.line, &status);
        EXPECT_EQ(status, c.status);
        EXPECT_NE(printed.find(std::string(c.message) + "\n"), std::string::npos) << printed;
        if (c.status != 0) {
            EXPECT_NE(printed.find("        0 file(s) copied\n"), std::string::npos) << printed;
        }
        // Checked after each row, so that the trace names the command that damaged the file.
        EXPECT_EQ(read("c/driver_config_important.drv"), "the user's configuration");
    }
    EXPECT_EQ(read("c/notes.txt"), "readme\r\n");
    // notes.txt keeps its lower-case host name and no NOTES.TXT appears beside it: the copy went
    // into the existing file.
    EXPECT_EQ(tree("c"), (std::set<std::string>{"FILE.TXT", "WORD", "driver_config_important.drv", "notes.txt"}));
}

TEST_F(dosInterpreter, unreadable_files_and_folders_are_refused_as_dos_refuses_them) {
    write("a/SECRET.TXT", "secret");
    write("a/LOCKED/INSIDE.TXT", "inside");
    // Declared before the restoring object below, so it is destroyed after it and is still in
    // place while the modes are put back.
    PermissionsEnforced enforced;
    ::chmod((root / "a/SECRET.TXT").c_str(), 0);
    ::chmod((root / "a/LOCKED").c_str(), 0);
    // The destructor gives the modes back on every way out of the test, including the skip below
    // and a failed assertion. A folder left with mode 0 could not be listed by an ordinary user
    // afterwards.
    struct Restore {
        fs::path root;
        ~Restore() {
            ::chmod((root / "a/SECRET.TXT").c_str(), 0644);
            ::chmod((root / "a/LOCKED").c_str(), 0755);
        }
    } restore{root};
    // A privileged process can read a file of mode 0, and then none of the refusals below would
    // happen. The probe tries the real file and skips the test in that case.
    if (!PermissionsEnforced::refused(root / "a/SECRET.TXT")) GTEST_SKIP() << "permissions are not enforced here";
    struct Case {
        const char* line;
        // The whole output. A wildcard copy prints the file's name before the refusal, a copy of a
        // plain name does not.
        std::string printed;
    } cases[] = {
        {"type secret.txt", "Access denied - secret.txt\n"},
        {"copy secret.txt c:\\", "Access denied\n        0 file(s) copied\n"},
        {"copy a:\\*.txt c:\\", "A:\\SECRET.TXT\nAccess denied\n        0 file(s) copied\n"},
        // A folder that cannot be read lists nothing, not even "." and "..", and is not called empty.
        {"dir locked", "\n Volume in drive A has no label\n Directory of A:\\LOCKED\n\nAccess denied\n"},
        {"dir locked\\*.txt", "\n Volume in drive A has no label\n Directory of A:\\LOCKED\n\nAccess denied\n"},
        {"type locked\\inside.txt", "File not found - locked\\inside.txt\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        int status = 0;
        std::string printed = command(c.line, &status);
        EXPECT_NE(status, 0);
        EXPECT_EQ(printed, c.printed);
    }
    // The source has to be opened before the target is made, or a refused copy would leave an
    // empty file here.
    EXPECT_FALSE(exists("c/SECRET.TXT"));
}

TEST_F(dosInterpreter, shell_characters_are_ordinary_characters_of_a_command) {
    int status = 0;
    // The text comes back unchanged: no pipe, redirection or command separator is acted on in this
    // line.
    EXPECT_EQ(command("echo a|b>c&d;e<f", &status), "a|b>c&d;e<f\n");
    EXPECT_EQ(status, 0);
    // A single message is the entire output, so neither the touch commands nor the echo ran as
    // commands of their own.
    EXPECT_EQ(command("nosuch | touch x; touch y & echo > z", &status), "Bad command or file name\n");
    EXPECT_NE(status, 0);
    EXPECT_EQ(command("utility\\setmode.exe", &status), "Bad command or file name\n");
    // Position 0 means that the output begins with this message; further lines may follow it.
    EXPECT_EQ(command("copy readme c:\\x>y", &status).find("Invalid filename - c:\\x>y"), 0u);
    EXPECT_NE(status, 0);
    // These are the files a shell would have made from the lines above, such as c from "b>c", z
    // from "echo > z" and y from "x>y".
    for (const char* stray : {"a/c", "a/z", "a/x", "a/y", "c/y", "c/X"}) EXPECT_FALSE(exists(stray)) << stray;
    // Relative names refer to the test process's own working directory, where commands started by
    // a host shell would have left their files.
    EXPECT_FALSE(fs::exists("x") || fs::exists("y") || fs::exists("z"));
}

// One long session: the directory changes on A:, the switch to C: and the life of the folder NEW
// each depend on the steps before them.
TEST_F(dosInterpreter, directory_commands_work_like_dos) {
    int status = 0;
    std::string listing = command("DIR", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(listing.find(" Directory of A:\\\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("\nWP           <DIR>     "), std::string::npos) << listing;
    // Sizes are right-aligned to end in column 22: README takes 6 columns, 15 blanks follow, and
    // the 8 stands for six letters plus CR LF.
    EXPECT_NE(listing.find("\nREADME" + std::string(15, ' ') + "8 "), std::string::npos) << listing;
    EXPECT_NE(listing.find("\nBIN      DAT         6 "), std::string::npos) << listing;
    // The folder WP is counted along with the two files.
    EXPECT_NE(listing.find("        3 file(s)"), std::string::npos) << listing;

    EXPECT_EQ(command("cd wp", &status), "");
    EXPECT_EQ(command("CD"), "A:\\WP\n");
    EXPECT_NE(command("dir").find("        5 file(s)"), std::string::npos);  // . and .. as well
    // A failed change leaves the directory at WP, which is why the "cd.." below still has a parent
    // to go to.
    EXPECT_EQ(command("cd nosuch", &status), "Invalid directory\n");
    EXPECT_NE(status, 0);
    EXPECT_EQ(command("cd.."), "");
    EXPECT_EQ(command("c:"), "");
    // Drives are numbered from 0 for A:, so C: is 2.
    EXPECT_EQ(dos().currentDrive(), 2);
    // The refusal has to leave C: current, because "md new" below is expected to create its folder
    // there.
    EXPECT_EQ(command("q:", &status), "Invalid drive specification\n");
    EXPECT_NE(status, 0);

    EXPECT_EQ(command("md new", &status), "");
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(fs::is_directory(root / "c/NEW"));
    EXPECT_EQ(command("md new", &status), "Unable to create directory\n");
    // The copied names come first, with the full path of their source; the relative target "new"
    // is taken from the current directory of C:.
    EXPECT_EQ(command("copy a:\\wp\\*.wpd new", &status).find("A:\\WP\\T1.WPD\nA:\\WP\\T2.WPD\n"), 0u);
    EXPECT_NE(command("rd new", &status).find("not empty"), std::string::npos);
    // The pattern covers T1.WPD and T2.WPD. That "rd new" succeeds afterwards shows that both are
    // gone, since it was refused while they were there.
    EXPECT_EQ(command("del new\\t?.wpd", &status), "");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(command("rd new", &status), "");
    EXPECT_FALSE(exists("c/NEW"));
    EXPECT_EQ(command("del nosuch.txt", &status), "File not found\n");

    // The file holds CR LF, but the captured output has a bare line feed.
    EXPECT_EQ(command("type a:\\readme"), "readme\n");
    EXPECT_EQ(command("type nosuch"), "File not found - nosuch\n");
}

// Types keys one at a time whenever the machine waits for input; leaves when they run out.
struct Typist : pc::Harness {
    pc::Machine& machine;
    std::string keys;
    // Index of the next key to type; it equals keys.size() once the script is used up.
    size_t next = 0;
    Typist(pc::Machine& m, std::string k) : machine(m), keys(std::move(k)) {}
    void idle() override {
        // Without this exception a shell that did not leave on "exit" would go on waiting for keys
        // and the test would hang.
        if (next == keys.size()) throw pc::QuitRequest{};
        // One key per call, so the shell has to come back and wait before it gets another.
        machine.pushKey(static_cast<uint8_t>(keys[next++]), 0);
    }
};

TEST_F(dosInterpreter, the_interactive_shell_runs_until_exit) {
    // The script types "wx", takes the x back with a backspace and types p, so the command that
    // runs is "cd wp".
    Typist typist(machine(), "cd wx\bp\rcd\rcopy \\readme c:\\word\rc:\rexit\r");
    machine().setHarness(&typist);
    EXPECT_EQ(dos().spawn("C:\\COMMAND.COM", "command"), 0);
    EXPECT_EQ(trace.back(), "run C:\\COMMAND.COM");
    // A backspace is echoed as back, blank, back, which wipes the wrong letter from the screen.
    EXPECT_NE(out.find("A:\\>cd wx\b \bp\n"), std::string::npos) << out;
    EXPECT_NE(out.find("A:\\WP>cd\nA:\\WP\n"), std::string::npos) << out;
    EXPECT_NE(out.find("A:\\WP>copy \\readme c:\\word\n        1 file(s) copied\n"), std::string::npos) << out;
    EXPECT_NE(out.find("A:\\WP>c:\n\nC:\\>exit\n"), std::string::npos) << out;
    // The shell's changes of drive and directory end with it.
    EXPECT_EQ(dos().currentDrive(), 0);
    // The script left A: in WP and made C: current; spawn has put back both the drive and the root
    // directory.
    EXPECT_EQ(currentDirectory(), "");
    EXPECT_EQ(read("c/WORD/README"), "readme\r\n");
    // All keys were taken, so the shell ended at the final "exit" and not at an earlier line.
    EXPECT_EQ(typist.next, typist.keys.size());
    // The harness is a local object and the machine outlives it, so it is detached before it goes
    // out of scope.
    machine().setHarness(nullptr);

    // A program other than the shell is turned down with -1 through spawn and exec alike, yet the
    // attempt is still traced, as "run" or "exec".
    EXPECT_EQ(dos().spawn("utility\\setmode.exe", "setmode.exe"), -1);
    EXPECT_EQ(trace.back(), "run utility\\setmode.exe");
    EXPECT_EQ(dos().exec("utility\\setmode.exe", "setmode.exe"), -1);
    EXPECT_EQ(trace.back(), "exec utility\\setmode.exe");
}

// A machine with drive A alone.
using dosSpawn = MachineFixture;

TEST_F(dosSpawn, the_shell_needs_drive_c) {
    fs::path disk = testing_support::freshDir("disk");
    ASSERT_EQ(machine().dos().mount('A', disk), "");
    // COMMAND.COM is refused when no C: is mounted, even though A: is there and the shell needs no
    // host file of that name in the test above.
    EXPECT_EQ(machine().dos().spawn("c:\\command.com", "command"), -1);
    EXPECT_EQ(trace, (std::vector<std::string>{"run c:\\command.com"}));
}

// PRINT hands the file to the host's spooler, found on PATH: the file the drive opened, on the
// spooler's standard input, and no path at all.
class dosPrint : public dosInterpreter {
protected:
    void SetUp() override {
        dosInterpreter::SetUp();
        const char* path = std::getenv("PATH");
        // getenv returns null when PATH is not set, and a string must not be built from null.
        savedPath = path ? path : "";
        bin = root / "bin";
        fs::create_directories(bin);
        // Both paths are written into the script below, so they have to be set before it is
        // created. The script overwrites the log on each run but appends to the printed pages.
        log = root / "lp.log";
        printed = root / "printed";
        // A stand-in spooler that records its arguments, one a line, and adds what it reads
        // to the printed pages.
        write("bin/lp", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + log.string() +
                            "'\n/bin/cat >> '" + printed.string() + "'\necho request accepted\n");
        ::chmod((bin / "lp").c_str(), 0755);
        // The spooler is looked for on PATH: the stand-in first, then the host's own tools.
        ::setenv("PATH", (bin.string() + ":" + savedPath).c_str(), 1);
    }
    // PATH belongs to the whole process, so a changed value would reach the tests that run after
    // this one.
    void TearDown() override { ::setenv("PATH", savedPath.c_str(), 1); }

    std::string savedPath;
    fs::path bin, log, printed;
};

TEST_F(dosPrint, the_whole_rest_of_the_line_is_one_file_name) {
    write("a/WP/a|b&c>d;e.txt", "print me\r\n");
    int status = -1;
    // The blanks before and after the name are dropped, while the characters inside it stay part
    // of the name.
    std::string shown = command("PRINT   wp\\a|b&c>d;e.txt  ", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(shown.find("request accepted\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("queued"), std::string::npos) << shown;
    EXPECT_EQ(testing_support::readFile(log), "");  // no argument: the file comes on standard input
    EXPECT_EQ(testing_support::readFile(printed), "print me\r\n");
    // No temporary copy of the page is left beside the original.
    EXPECT_EQ(tree("a/WP"), (std::set<std::string>{"T1.WPD", "T2.WPD", "X.VRS", "a|b&c>d;e.txt"}));
}

TEST_F(dosPrint, prints_the_drives_file_while_its_folder_is_swapped_for_a_link_to_the_outside) {
    write("a/SUB/PAGE.TXT", "inside page\r\n");
    write("outside/PAGE.TXT", "OUTSIDE SECRET\r\n");
    // Atomic because the main thread sets it while the swapper reads it.
    std::atomic<bool> done{false};
    std::thread swapper([&] {
        const fs::path sub = root / "a/SUB", aside = root / "a/.aside";
        // The flag is tested between full rounds, so the thread ends with the real folder back in
        // its place.
        while (!done) {
            // For a moment neither the folder nor the link bears the name SUB; a PRINT that falls
            // there finds nothing and is not counted.
            fs::rename(sub, aside);
            fs::create_directory_symlink(root / "outside", sub);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            fs::remove(sub);
            fs::rename(aside, sub);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    // Most attempts meet the link and are refused; go on until enough have been queued.
    int queued = 0;
    // Ends after 200 successful prints, or after 100,000 attempts so that a drive that refuses
    // everything cannot loop forever.
    for (int attempt = 0; attempt < 100000 && queued < 200; ++attempt) {
        int status = 1;
        command("PRINT A:\\SUB\\PAGE.TXT", &status);
        queued += status == 0;
    }
    // Must come before the join, which would otherwise wait for a loop that never ends.
    done = true;
    swapper.join();
    const std::string pages = testing_support::readFile(printed);
    EXPECT_EQ(pages.find("OUTSIDE"), std::string::npos);
    std::string expected;
    // One 13-byte page for each success: 200 prints make 2,600 bytes, and a partial or uncounted
    // page breaks the match.
    for (int i = 0; i < queued; ++i) expected += "inside page\r\n";
    EXPECT_EQ(pages, expected);  // each queued print is the whole inside file, and only those printed
    EXPECT_EQ(queued, 200) << out;
}

TEST_F(dosPrint, prints_a_file_of_an_image_drive) {
    SKIP_WITHOUT_IMAGE_TOOLS();
    const test_images::Image image = test_images::floppy(testing_support::freshDir("-floppy"));
    dos::ImageName wanted;
    ASSERT_TRUE(dos::parseImageName(image.driveArgument, wanted));
    ASSERT_EQ(dos().mountImage('D', wanted), "");
    // Thirteen letters and blanks, CR LF, Ctrl-Z and 0xFF make 17 bytes. The byte after Ctrl-Z
    // shows whether copying or printing stops at the end-of-text mark.
    const std::string page = std::string("on the floppy\r\n\x1A\xFF", 17);
    write("c/FLOPPY.TXT", page);
    int status = 1;
    // The page is put on the image by the interpreter's own COPY, as the image is not a host
    // folder the test could write into.
    command("COPY C:\\FLOPPY.TXT D:\\", &status);
    ASSERT_EQ(status, 0) << out;
    std::string shown = command("PRINT D:\\FLOPPY.TXT", &status);
    EXPECT_EQ(status, 0) << shown;
    EXPECT_NE(shown.find("D:\\FLOPPY.TXT has been queued for printing"), std::string::npos) << shown;
    EXPECT_EQ(testing_support::readFile(printed), page);
}

// Everything after PRINT is one name, so "nosuch | rm x" is reported whole and nothing is piped. A
// folder such as wp cannot be printed and gets the same message as a missing file.
TEST_F(dosPrint, a_missing_file_or_spooler_is_reported) {
    struct Case {
        std::string line;
        std::string message;
        bool withSpooler;
    } cases[] = {
        {"print nosuch | rm x", "Cannot open file - nosuch | rm x\n"},
        {"print wp", "Cannot open file - wp\n"},
        {"PRINT ", "Required parameter missing\n"},
        {"print readme", "No printer is available on this system\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ::setenv("PATH", c.withSpooler ? bin.c_str() : (root / "c").c_str(), 1);
        int status = 0;
        EXPECT_EQ(command(c.line, &status), c.message);
        EXPECT_NE(status, 0);
    }
    EXPECT_FALSE(fs::exists(log));
    EXPECT_FALSE(fs::exists(printed));
}
