// The six copy procedures, run from the main screen through the COPY menu: what lands in the
// target folder, what the command interpreter is handed, and what the work area shows.
#include <gtest/gtest.h>

#include "support/install_fixture.h"

namespace {

using namespace install_fixture;
using testing_support::loadDump;
using testing_support::runProgram;

// The escaped backslash reaches the script as a single one, so the program reads C:\T. The tests
// find the same folder on the host as T under the target drive's root.
constexpr char TYPE_TARGET[] = "type C:\\T\nkey enter\n";
constexpr char COPY_ERROR1[] = "ERROR: The driver files could not be copied.  Please check";
// The seven leading blanks are as wide as "ERROR: ", so this line starts under the first word
// after it. They are part of the text that is compared.
constexpr char COPY_ERROR2[] = "       the target directory and disk space, and retry.";

// The disk holds the files of all procedures at once, so a pattern that is too wide shows up as a
// surplus file. For example, wp\*.wpd must bring T28X6GR.WPD and T2800GR.WPD but neither of the
// .VRS files beside them.
TEST(copyProcedures, each_copies_exactly_its_files_and_reports_success) {
    struct Case {
        Procedure procedure;
        // Paths on the disk; copiesOf turns them into what the target folder should hold.
        std::vector<std::string> copied;
        // The exact command lines in the order they must be run. A procedure with several file
        // kinds, such as Lotus 3.0, needs one command for each kind.
        std::vector<std::string> commands;
        const char* success1;
        const char* success2;
    } cases[] = {
        {WORD,
         {"WORD50/SCREEN.VID"},
         {"copy word50\\screen.vid C:\\T"},
         "The WORD50 driver was sucessfully copied.  Please review the",
         "WORD50 Readme for further installation instructions."},
        {WORDPERFECT_50,
         {"WP/T28X6GR.WPD", "WP/T2800GR.WPD"},
         {"copy wp\\*.wpd C:\\T"},
         "WordPerfect driver files were sucessfully copied.  Please review the",
         "WordPerfect Readme for further installation instructions."},
        {WORDPERFECT_51,
         {"WP/T21024GR.VRS", "WP/T2800GR.VRS"},
         {"copy wp\\*.vrs C:\\T"},
         "WordPerfect driver files were sucessfully copied.  Please review the",
         "WordPerfect Readme for further installation instructions."},
        {LOTUS_2X,
         {"LOTUS2X/TORVGR.DRV"},
         {"copy lotus2x\\*.drv C:\\T"},
         "LOTUS driver files were sucessfully copied.  Please review the",
         "LOTUS Readme for further installation instructions."},
        {LOTUS_30,
         {"LOTUS30/VGAS31CC.VBD", "LOTUS30/INSTALL.DDF", "LOTUS30/VGAS.DLD"},
         {"copy lotus30\\*.vbd C:\\T", "copy lotus30\\*.ddf C:\\T", "copy lotus30\\*.dld C:\\T"},
         "LOTUS driver files were sucessfully copied.  Please review the",
         "LOTUS Readme for further installation instructions."},
        {WORDSTAR,
         {"WORDSTAR/MAKE.BAT", "WORDSTAR/43", "WORDSTAR/25", "UTILITY/SETMODE.EXE"},
         {"copy wordstar\\make.bat C:\\T", "copy wordstar\\43 C:\\T", "copy wordstar\\25 C:\\T",
          "copy utility\\setmode.exe C:\\T"},
         "WordStar files were sucessfully copied.  Please review the",
         "WordStar Readme for further installation instructions."},
        {GEM_800,
         {"GEMVP/SDT8600.VGA"},
         {"copy gemvp\\sdt8600.vga C:\\T"},
         "The GEM driver was sucessfully copied.  Please review the",
         "GEMVP Readme for further installation instructions."},
        {GEM_1024,
         {"GEMVP/SDT1024.VGA"},
         {"copy gemvp\\sdt1024.vga C:\\T"},
         "The GEM driver was sucessfully copied.  Please review the",
         "GEMVP Readme for further installation instructions."},
        {VENTURA,
         {"GEMVP/SDT1024.VGA", "GEMVP/SDT8600.VGA"},
         {"copy gemvp\\*.vga C:\\T"},
         "Ventura drivers were sucessfully copied.  Please review the",
         "GEMVP Readme for further installation instructions."},
    };
    const fs::path disk = driverDisk();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.procedure.name);
        // A new target for each case, so files copied by the case before cannot hide a missing
        // copy.
        TargetDrive target = targetDrive(disk);
        // The success lines wait for no key, so the one Esc goes to the main loop and ends the
        // program.
        const RunResult r = runProgram(c.procedure.keys + TYPE_TARGET + "dump done.pgm\nkey esc\n", target.options);
        EXPECT_EQ(r.status, 0);
        // Names and contents are compared for the folder as a whole, so an extra file fails the
        // check just as a missing one does.
        EXPECT_EQ(filesIn(target.root / "T"), copiesOf(c.copied));
        EXPECT_EQ(commandLines(r), c.commands);
        EXPECT_EQ(beepCount(r), 0);
        const Dump d = loadDump(r.dir / "done.pgm");
        EXPECT_EQ(textAt(d, 72, 31, c.success1, WHITE, 16, WORK), "");
        EXPECT_EQ(textAt(d, 88, 31, c.success2, WHITE, 16, WORK), "");
        // The two success lines take rows 72 to 103. Everything from 104 down must have been
        // wiped, including Word's longer explanation, which reached y 167.
        EXPECT_TRUE(d.filled(16, 104, 617, 349, WORK)) << "the explanation and warnings are gone";
    }
}

// The expected files are gathered from the disk itself and not listed by hand, so the test follows
// whatever drivers the sample disk holds for each pattern.
TEST(copyProcedures, sample_disk_files_arrive_byte_for_byte) {
    // The disk's files of one folder whose names end so (an empty ending: exactly that name).
    struct Source {
        const char* folder;
        // With a leading dot it is compared with the end of the file name; otherwise it must equal
        // the whole name.
        const char* ending;
    };
    struct Case {
        Procedure procedure;
        std::vector<Source> sources;
    } cases[] = {
        {WORD, {{"WORD50", "SCREEN.VID"}}},
        {WORDPERFECT_50, {{"WP", ".WPD"}}},
        {WORDPERFECT_51, {{"WP", ".VRS"}}},
        {LOTUS_2X, {{"LOTUS2X", ".DRV"}}},
        {LOTUS_30, {{"LOTUS30", ".VBD"}, {"LOTUS30", ".DDF"}, {"LOTUS30", ".DLD"}}},
        {WORDSTAR, {{"WORDSTAR", "MAKE.BAT"}, {"WORDSTAR", "43"}, {"WORDSTAR", "25"}, {"UTILITY", "SETMODE.EXE"}}},
        {GEM_800, {{"GEMVP", "SDT8600.VGA"}}},
        {GEM_1024, {{"GEMVP", "SDT1024.VGA"}}},
        {VENTURA, {{"GEMVP", ".VGA"}}},
    };
    const fs::path disk = testing_support::sampleDisk();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.procedure.name);
        // Keyed by file name without the folder, because files from different folders, such as
        // WORDSTAR and UTILITY, land side by side in one target folder.
        std::map<std::string, std::string> expected;
        for (const Source& source : c.sources)
            for (const auto& [name, contents] : filesIn(disk / source.folder)) {
                const std::string ending = source.ending;
                // ".WPD" takes T2800GR.WPD by its ending, while "43" takes only the file named 43
                // and not another name that happens to end in 43.
                const bool exact = ending[0] != '.';
                if (exact ? name == ending
                          : name.size() > ending.size() &&
                                name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
                    expected[name] = contents;
            }
        // Without this, an empty expectation would equal an empty target folder, and a program
        // that copied nothing would pass.
        ASSERT_FALSE(expected.empty()) << "the sample disk lacks the files";
        TargetDrive target = targetDrive(disk);
        const RunResult r = runProgram(c.procedure.keys + TYPE_TARGET + "key esc\n", target.options);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(beepCount(r), 0);
        EXPECT_EQ(filesIn(target.root / "T"), expected);
    }
}

// The dump is taken before anything is typed, so it shows the procedure waiting for the path. The
// check follows the screen from the menu bar down to the input field.
TEST(copyProcedures, explanation_and_prompt_come_before_the_entry) {
    struct Case {
        Procedure procedure;
        // Text and colour of each explanation line. Colour matters here because the warnings are
        // told from the plain lines by yellow alone.
        std::vector<std::pair<std::string, int>> lines;  // from y 72 down
        const char* prompt;
    } cases[] = {
        {WORD,
         {{"The following files will be copied to your WORD50 directory:", WHITE},
          {"SCREEN.VID...  Make sure that DISK 1 is inserted at this time.", WHITE},
          {"WARNING:  MAKE SURE THAT YOU HAVE RENAMED THE ORIGINAL", YELLOW},
          {"SCREEN.VID IN YOUR WORD DIRECTORY BEFORE PERFORMING THIS", YELLOW},
          {"OPERATION.  IF YOU ARE UNSURE, PRESS ESC AT THIS TIME", YELLOW},
          {"AND REVIEW THE README!!", YELLOW}},
         "ENTER MS WORD PATH & PRESS ENTER, OR PRESS ESC TO ABORT:"},
        {WORDPERFECT_51,
         {{"WordPerfect 5.1 driver files will be copied to your WordPerfect", WHITE},
          {"directory.  Make sure that DISK 1 is inserted at this time.", WHITE}},
         "ENTER WORDPERFECT DIRECTORY PATH:"},
        {LOTUS_30,
         {{"LOTUS 3.0 driver files will be copied to your LOTUS", WHITE},
          {"directory.  Make sure that DISK 1 is inserted at this time.", WHITE},
          {"WARNING:  MAKE SURE THAT YOU HAVE RENAMED THE ORIGINAL INSTALL.DDF", YELLOW},
          {"FILE IN YOUR LOTUS DIRECTORY BEFORE PERFORMING THIS OPERATION.  IF", YELLOW},
          {"YOU ARE UNSURE, PRESS ESC AT THIS TIME AND REVIEW THE README!!", YELLOW}},
         "ENTER LOTUS DIRECTORY PATH:"},
        {WORDSTAR,
         {{"The following files will be copied to your WORDSTAR directory:", WHITE},
          {"MAKE.BAT, 25, 43, and SETMODE.EXE. Make sure that DISK 1 is", WHITE},
          {"inserted at this time.", WHITE}},
         "ENTER WORDSTAR DIRECTORY PATH:"},
        {GEM_800,
         {{"The following files will be copied to your GEM directory:", WHITE},
          {"SDT8600.VGA... Make sure that DISK 1 is inserted at this time.", WHITE}},
         "ENTER PATH OF GEMAPPS\\GEMSYS DIRECTORY TO COPY DRIVER TO:"},
        {VENTURA,
         {{"The following files will be copied to your VENTURA directory:", WHITE},
          {"SDT8600.VGA and SDT1024.VGA. Make sure that DISK 1 is", WHITE},
          {"inserted at this time.", WHITE}},
         "ENTER PATH OF VENTURA DIRECTORY TO COPY DRIVERS TO:"},
    };
    const fs::path disk = driverDisk();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.procedure.name);
        // The first Esc aborts the entry and the second ends the program, so no target drive is
        // needed.
        const RunResult r = runProgram(c.procedure.keys + "dump prompt.pgm\nkey esc\nkey esc\n", {{}, disk});
        EXPECT_EQ(r.status, 0);
        const Dump d = loadDump(r.dir / "prompt.pgm");
        // Lines are 16 rows apart: the sixth line of the Word case stands at 72 + 80 = 152.
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(textAt(d, 72 + 16 * static_cast<int>(i), 31, c.lines[i].first, c.lines[i].second, 16, WORK), "")
                << "line " << i;
        // The prompt is 14 rows high and so takes rows 224 to 237, ending right above the field's
        // border at 238.
        EXPECT_EQ(textAt(d, 224, 53, c.prompt, BLACK, 14, WHITE), "");
        EXPECT_TRUE(d.filled(64, 240, 576, 262, BLACK)) << "the input field, right of the cursor cell";
        EXPECT_TRUE(d.filled(53, 238, 578, 238, 4) && d.filled(53, 264, 578, 264, 4)) << "the field's red border";
        // Word keeps its COPY label; the others show none, and their picker is gone.
        if (c.procedure.name == std::string("copyWordDriver"))
            EXPECT_EQ(textAt(d, 44, 97, "MICROSOFT WORD", BLACK, 16, GREY), "");
        else
            EXPECT_TRUE(d.filled(52, 40, 617, 62, GREY));
    }
}

// Three ways to give no path must all end alike: Esc at once, Enter on an empty field, and Esc
// after a path has been typed. The WordStar case types two characters and deletes them again, so a
// field that was filled once must still count as empty.
TEST(copyProcedures, escape_or_empty_entry_copies_and_shows_nothing) {
    struct Case {
        Procedure procedure;
        const char* entry;
    } cases[] = {
        {WORD, "key esc\n"},
        {WORD, "key enter\n"},
        {WORD, "type C:\\T\nkey esc\n"},
        {WORDPERFECT_50, "key esc\n"},
        {GEM_1024, "key enter\n"},
        {WORDSTAR, "type ab\nkey backspace\nkey backspace\nkey enter\n"},
    };
    const fs::path disk = driverDisk();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.procedure.name) + " with " + c.entry);
        // The target folder exists even for cases that abort, since an unwanted copy could only be
        // seen if it had somewhere to land.
        TargetDrive target = targetDrive(disk);
        const RunResult r = runProgram(c.procedure.keys + c.entry + "dump after.pgm\nkey esc\n", target.options);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(filesIn(target.root / "T").empty());
        EXPECT_TRUE(commandLines(r).empty());
        EXPECT_EQ(beepCount(r), 0) << "no message box";
        // Unlike a successful copy, an aborted one leaves no text behind: the explanation goes and
        // nothing takes its place.
        EXPECT_TRUE(loadDump(r.dir / "after.pgm").filled(16, 64, 617, 349, WORK));
    }
}

// The paths fail in different ways: a folder that does not exist, a path that exists but is a
// file, and a drive that is not there. All three must give the same box before any command is run.
TEST(copyProcedures, target_that_is_no_directory_gives_the_path_box) {
    struct Case {
        Procedure procedure;
        const char* target;
        // True for Word, whose explanation is still on the screen after the box closes; the other
        // procedures clear the work area.
        bool explanationStays;
    } cases[] = {
        {WORD, "C:\\NOPE", true},      {WORD, "C:\\T\\FILE.TXT", true},
        {WORDSTAR, "C:\\NOPE", false}, {LOTUS_30, "C:\\T\\FILE.TXT", false},
        {VENTURA, "Q:\\", false},
    };
    const fs::path disk = driverDisk();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.procedure.name) + " to " + c.target);
        TargetDrive target = targetDrive(disk);
        // Gives C:\T\FILE.TXT something to name. The temporary stream closes at the end of this
        // statement, so the file is complete before the program starts.
        std::ofstream(target.root / "T" / "FILE.TXT") << "a file";
        // The Esc between the dumps closes the box, and the last one ends the program from the
        // main loop.
        const RunResult r = runProgram(
            c.procedure.keys + "type " + c.target + "\nkey enter\ndump box.pgm\nkey esc\ndump after.pgm\nkey esc\n",
            target.options);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(commandLines(r).empty());
        EXPECT_GT(beepCount(r), 0);
        // The one file is FILE.TXT, put there above; the procedure must add nothing to it.
        EXPECT_EQ(filesIn(target.root / "T").size(), 1u);
        const Dump box = loadDump(r.dir / "box.pgm");
        EXPECT_EQ(textAt(box, 238, 92, "       ERROR:  Specified path could not be found.", BLACK, 14, WHITE), "");
        const Dump after = loadDump(r.dir / "after.pgm");
        if (c.explanationStays) {
            EXPECT_EQ(
                textAt(after, 72, 31, "The following files will be copied to your WORD50 directory:", WHITE, 16, WORK),
                "");
            // The last of Word's six lines, so together with the first it shows that the
            // explanation survived from top to bottom.
            EXPECT_EQ(textAt(after, 152, 31, "AND REVIEW THE README!!", YELLOW, 16, WORK), "");
        } else {
            EXPECT_TRUE(after.filled(16, 64, 617, 349, WORK));
        }
    }
}

// A procedure checks its sources before it runs any command. That is why WordStar copies nothing
// even when only its fourth file is missing. The GEM procedures copy a single driver but check for
// both: choosing 800x600 on a disk without sdt1024.vga names that file in the box and stops.
TEST(copyProcedures, missing_source_gives_the_file_box_and_copies_nothing) {
    struct Case {
        const char* what;
        Procedure procedure;
        // Driver files left off this case's disk.
        std::vector<std::string> without;
        std::vector<std::pair<std::string, std::string>> extra;
        // The path as the box prints it, in the lower case that the program uses and not the upper
        // case of the disk's files.
        const char* shownPath;
        bool explanationStays;
        // Picks which of the two messages is expected. The compressed name puts an underscore in
        // front of the extension and keeps three characters: SCREEN.VID becomes SCREEN._VI, and
        // 43, which has no extension, becomes 43._ instead.
        bool compressed = false;
    } cases[] = {
        {"word driver missing", WORD, {"WORD50/SCREEN.VID"}, {}, "word50\\screen.vid", true},
        // A driver left compressed stands under its second name, as README._ does.
        {"word driver only compressed",
         WORD,
         {"WORD50/SCREEN.VID"},
         {{"WORD50/SCREEN._VI", "x"}},
         "word50\\screen.vid",
         true,
         true},
        {"WordStar file without extension only compressed",
         WORDSTAR,
         {"WORDSTAR/43"},
         {{"WORDSTAR/43._", "x"}},
         "wordstar\\43",
         false,
         true},
        {"last WordStar file missing", WORDSTAR, {"UTILITY/SETMODE.EXE"}, {}, "utility\\setmode.exe", false},
        {"second WordStar file missing", WORDSTAR, {"WORDSTAR/43"}, {}, "wordstar\\43", false},
        {"GEM 800x600 without the 1024 driver", GEM_800, {"GEMVP/SDT1024.VGA"}, {}, "gemvp\\sdt1024.vga", false},
        {"GEM 1024x768 without the 8600 driver", GEM_1024, {"GEMVP/SDT8600.VGA"}, {}, "gemvp\\sdt8600.vga", false},
        {"Ventura without the 8600 driver", VENTURA, {"GEMVP/SDT8600.VGA"}, {}, "gemvp\\sdt8600.vga", false},
        {"Lotus 3.0 without its .vbd", LOTUS_30, {"LOTUS30/VGAS31CC.VBD"}, {}, "lotus30\\vgas31cc.vbd", false},
        {"WordPerfect 5.0 check file missing", WORDPERFECT_50, {"WP/T28X6GR.WPD"}, {}, "wp\\t28x6gr.wpd", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from the extra files and then adds every driver file not named in "without", so
        // each disk differs from the full one only by what its case describes.
        std::vector<std::pair<std::string, std::string>> files = c.extra;
        for (const auto& f : allDriverFiles())
            if (std::find(c.without.begin(), c.without.end(), f) == c.without.end())
                files.push_back({f, driverBytes(f)});
        TargetDrive target = targetDrive(makeDisk(files));
        const RunResult r = runProgram(
            c.procedure.keys + TYPE_TARGET + "dump box.pgm\nkey esc\ndump after.pgm\nkey esc\n", target.options);
        EXPECT_EQ(r.status, 0);
        // The check must fail before the first command; a command line here would mean that
        // copying had begun with an incomplete set.
        EXPECT_TRUE(commandLines(r).empty());
        EXPECT_TRUE(filesIn(target.root / "T").empty());
        EXPECT_GT(beepCount(r), 0);
        const Dump box = loadDump(r.dir / "box.pgm");
        EXPECT_EQ(textAt(box, 226, 92, "FILE: ", BLACK, 14, WHITE), "");
        // The path starts at 148, seven cells of 8 pixels after "FILE: " begins at 92.
        EXPECT_EQ(textAt(box, 226, 148, c.shownPath, BLACK, 14, WHITE), "");
        // Both messages take the same two rows, 240 and 254, so a match on one also rules out the
        // other.
        if (c.compressed) {
            EXPECT_EQ(textAt(box, 240, 92, "ERROR: The file selected is compressed.  Please run the", BLACK, 14, WHITE),
                      "");
            EXPECT_EQ(textAt(box, 254, 92, "       decompression program and retry this operation.", BLACK, 14, WHITE),
                      "");
        } else {
            EXPECT_EQ(
                textAt(box, 240, 92, "ERROR: Can't find file, or file does not exist.  Please check", BLACK, 14, WHITE),
                "");
            EXPECT_EQ(textAt(box, 254, 92, "       to see that you have the correct disk inserted & retry.", BLACK, 14,
                             WHITE),
                      "");
        }
        // Taken after Esc has closed the box. Word still shows its explanation, whose third line
        // is the first warning at 72 + 32 = 104; the others leave a plain work area.
        const Dump after = loadDump(r.dir / "after.pgm");
        if (c.explanationStays)
            EXPECT_EQ(
                textAt(after, 104, 31, "WARNING:  MAKE SURE THAT YOU HAVE RENAMED THE ORIGINAL", YELLOW, 16, WORK), "");
        else
            EXPECT_TRUE(after.filled(16, 64, 617, 349, WORK));
    }
}

// A missing .ddf or .dld is not found by the check but only when its own copy command fails, so
// this case gets the copy error box and not the missing file box.
TEST(copyProcedures, lotus_30_checks_only_its_vbd_driver) {
    // With the .ddf and .dld gone the check still passes and the .vbd copy runs; the copy of
    // the missing kinds then fails, so the procedure's files land not at all, and the error box
    // says so instead of success.
    TargetDrive target = targetDrive(driverDisk({"LOTUS30/INSTALL.DDF", "LOTUS30/VGAS.DLD"}));
    const RunResult r =
        runProgram(LOTUS_30.keys + TYPE_TARGET + "dump box.pgm\nkey esc\ndump after.pgm\nkey esc\n", target.options);
    EXPECT_EQ(r.status, 0);
    // The .vbd command ran and had its source, so an empty folder means that its result was taken
    // back when the next command failed.
    EXPECT_TRUE(filesIn(target.root / "T").empty());
    EXPECT_EQ(commandLines(r), (std::vector<std::string>{"copy lotus30\\*.vbd C:\\T", "copy lotus30\\*.ddf C:\\T"}))
        << "the commands after the failed one are not run";
    const Dump box = loadDump(r.dir / "box.pgm");
    EXPECT_EQ(textAt(box, 226, 92, COPY_ERROR1, BLACK, 14, WHITE), "");
    EXPECT_EQ(textAt(box, 240, 92, COPY_ERROR2, BLACK, 14, WHITE), "");
    EXPECT_TRUE(loadDump(r.dir / "after.pgm").filled(16, 64, 617, 349, WORK)) << "no success lines";
}

// The two cases fail at the last command for different reasons. Lotus 3.0 has no .dld file to copy
// at its third command, and WordStar's fourth finds a folder named SETMODE.EXE where its file
// should go. By then the earlier commands have dealt with files that the user already had, and
// those must come back unchanged.
TEST(copyProcedures, a_later_command_that_fails_leaves_every_target_as_it_was) {
    // The target folder holds older copies of some of the procedure's files; a command after
    // the first fails. None of the procedure's files lands: the older ones stay byte for byte,
    // the missing ones stay missing, and the error box agrees with that.
    struct Case {
        Procedure procedure;
        // The file is one the check does not look for, so the procedure still gets as far as its
        // commands.
        std::vector<std::string> withoutOnDisk;  // makes its command find nothing
        std::vector<std::string> oldTargets;     // in the target folder before
        const char* inTheWay;                    // a folder where a target goes, or nullptr
        // Counts the failing command as well: three for Lotus 3.0 and four for WordStar.
        size_t commandsRun;
    } cases[] = {
        {LOTUS_30, {"LOTUS30/VGAS.DLD"}, {"VGAS31CC.VBD", "INSTALL.DDF"}, nullptr, 3},
        {WORDSTAR, {}, {"MAKE.BAT", "43"}, "SETMODE.EXE", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.procedure.name);
        TargetDrive target = targetDrive(driverDisk(c.withoutOnDisk));
        // Contents that no driver file has, so an old file that was replaced cannot pass for an
        // untouched one.
        for (const auto& name : c.oldTargets)
            std::ofstream(target.root / "T" / name, std::ios::binary) << "the user's older " << name;
        if (c.inTheWay) fs::create_directories(target.root / "T" / c.inTheWay);
        // The snapshot must come after the old files and the blocking folder are in place, because
        // the folder is compared with it after the run.
        const auto before = filesIn(target.root / "T");
        const RunResult r =
            runProgram(c.procedure.keys + TYPE_TARGET + "dump box.pgm\nkey esc\nkey esc\n", target.options);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(commandLines(r).size(), c.commandsRun);
        EXPECT_EQ(filesIn(target.root / "T"), before);
        // Lists the root of the drive and not only T, since work files for undoing a copy might be
        // put beside the target folder.
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(target.root)) left.push_back(e.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"T"}) << "no journal or hidden file is left";
        EXPECT_EQ(
            textAtBeside(loadDump(r.dir / "box.pgm"), 226, 92, COPY_ERROR1, BLACK, 14, WHITE, 240, 92, COPY_ERROR2),
            "");
    }
}

// The folder exists, so the path is accepted, and the failure comes from the first copy command.
// WordStar and Lotus 3.0 have further commands, which must not be tried after it; Word has only
// the one.
TEST(copyProcedures, failed_copy_is_reported_instead_of_success) {
    // A target directory without write permission: DOS refuses every copy into it.
    const fs::path disk = driverDisk();
    for (const Procedure& procedure : {WORD, WORDSTAR, LOTUS_30}) {
        SCOPED_TRACE(procedure.name);
        TargetDrive target = targetDrive(disk);
        // Read and search permission stay, so the program can still find and list the folder; only
        // writing is refused.
        fs::permissions(target.root / "T", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
        const RunResult r = runProgram(
            procedure.keys + TYPE_TARGET + "dump box.pgm\nkey esc\ndump after.pgm\nkey esc\n", target.options);
        // Given back before the checks, so that no failing check can leave the folder without
        // write permission.
        fs::permissions(target.root / "T", fs::perms::owner_all);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(commandLines(r).size(), 1u) << "the commands after the failed one are not run";
        EXPECT_TRUE(filesIn(target.root / "T").empty());
        // Exactly one beep: a second would mean another box or a key that was refused.
        EXPECT_EQ(beepCount(r), 1);
        const Dump box = loadDump(r.dir / "box.pgm");
        // The two lines at the rows of the other two-line boxes, 14 apart: each line's cells,
        // rows 226-239 and 240-253, hold its own glyphs on white and nothing of the other's,
        // and the third row's place under them stays white.
        EXPECT_EQ(textAt(box, 226, 92, COPY_ERROR1, BLACK, 14, WHITE), "");
        EXPECT_EQ(textAt(box, 240, 92, COPY_ERROR2, BLACK, 14, WHITE), "");
        // The first line has 58 characters of 8 pixels, so the strip runs from x 92 to 555, and
        // rows 254 to 267 are where a third line would stand.
        EXPECT_TRUE(box.filled(92, 254, 92 + 8 * 58 - 1, 267, WHITE)) << "nothing below the second line";
        // The box opens over a cleared work area; the explanation must not show above it.
        EXPECT_TRUE(box.filled(16, 64, 617, 219, WORK)) << "plain work area behind the box";
        EXPECT_TRUE(loadDump(r.dir / "after.pgm").filled(16, 64, 617, 349, WORK)) << "no success lines";
    }
}

// An 8.3 alias has room for six letters before "~1", and both names begin with "driver". The
// command lotus2x\*.drv picks up the long file together with TORVGR.DRV, so one refused file has
// to stop and undo the whole procedure.
TEST(copyProcedures, a_host_file_shown_under_the_same_alias_is_not_replaced) {
    // The disk's driverfile_long.drv and the user's driver_config_important.drv both show as
    // DRIVER~1.DRV: the copy into it is refused, and that failure gets the error box.
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& f : allDriverFiles()) files.push_back({f, driverBytes(f)});
    files.push_back({"LOTUS2X/driverfile_long.drv", "the disk's driver"});
    TargetDrive target = targetDrive(makeDisk(files));
    // Written under its long host name, which the program sees only through the alias.
    std::ofstream(target.root / "T" / "driver_config_important.drv", std::ios::binary) << "the user's configuration";
    const RunResult r =
        runProgram(LOTUS_2X.keys + TYPE_TARGET + "dump box.pgm\nkey esc\ndump after.pgm\nkey esc\n", target.options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(testing_support::readFile(target.root / "T" / "driver_config_important.drv"), "the user's configuration");
    // The user's own file is the one left. TORVGR.DRV had no clash of names but must not stay
    // either.
    EXPECT_EQ(filesIn(target.root / "T").size(), 1u) << "nothing else written";
    EXPECT_EQ(beepCount(r), 1);
    const Dump box = loadDump(r.dir / "box.pgm");
    EXPECT_EQ(textAt(box, 226, 92, COPY_ERROR1, BLACK, 14, WHITE), "");
    EXPECT_EQ(textAt(box, 240, 92, COPY_ERROR2, BLACK, 14, WHITE), "");
    EXPECT_TRUE(loadDump(r.dir / "after.pgm").filled(16, 64, 617, 349, WORK)) << "no success lines";
}

// The limit is tested from both sides in one run: the 65 characters must arrive whole, and the
// extra Z must change nothing. If the Z were taken, the path would name a folder XYZ that does not
// exist, and the path box would appear instead of the copies.
TEST(copyProcedures, longest_path_fits_and_a_66th_character_is_refused) {
    // C:\ and six folders of nine characters: 3 + 6 * 10 + 2 = 65 characters.
    const std::string folders = "ABCDEFGHI\\BCDEFGHIJ\\CDEFGHIJK\\DEFGHIJKL\\EFGHIJKLM\\FGHIJKLMN\\XY";
    const std::string path = "C:\\" + folders;
    ASSERT_EQ(path.size(), 65u);
    std::string hostFolders = folders;
    // The program is given backslashes, while the same folders are named with forward slashes on
    // the host.
    std::replace(hostFolders.begin(), hostFolders.end(), '\\', '/');
    TargetDrive target = targetDrive(driverDisk(), {hostFolders});
    // The 66th character is refused with a beep; the path stays the 65 typed before it.
    const RunResult r = runProgram(WORDSTAR.keys + "type " + path + "Z\nkey enter\nkey esc\n", target.options);
    EXPECT_EQ(r.status, 0);
    // The single beep belongs to the refused Z, so it also shows that no message box came up.
    EXPECT_EQ(beepCount(r), 1);
    EXPECT_EQ(filesIn(target.root / hostFolders),
              copiesOf({"WORDSTAR/MAKE.BAT", "WORDSTAR/43", "WORDSTAR/25", "UTILITY/SETMODE.EXE"}));
    // Fatal, because the next line reads the fourth command and must not reach past the end of the
    // list.
    ASSERT_EQ(commandLines(r).size(), 4u);
    // "copy utility\setmode.exe " has 25 characters, so with the full path the command comes to 90
    // and must not be cut short.
    EXPECT_EQ(commandLines(r)[3], "copy utility\\setmode.exe " + path) << "25 + 65 characters";
}

// Two procedures run in the same program, since a drive's current directory would not last from
// one run to the next. "C:." names the current directory of C:, so the second copy can reach T
// only if the first one left it set.
TEST(copyProcedures, target_drive_keeps_the_typed_directory_as_its_current_one) {
    // After copying to C:\T, C:'s current directory is \T: a later "C:." names C:\T.
    TargetDrive target = targetDrive(driverDisk());
    // The second procedure's keys follow the first at once, because the success lines need no key
    // to go on.
    const RunResult r =
        runProgram(WORD.keys + TYPE_TARGET + GEM_800.keys + "type C:.\nkey enter\nkey esc\n", target.options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(beepCount(r), 0);
    EXPECT_EQ(filesIn(target.root / "T"), copiesOf({"WORD50/SCREEN.VID", "GEMVP/SDT8600.VGA"}));
    // Had C: still been at its root, the GEM driver would have landed here and not in T.
    EXPECT_TRUE(filesIn(target.root).empty());
}

// WordStar checks four files, so 16 rounds open 64 of them. Handles left open would run out on the
// way, and a later check would then report a file as missing although it is there.
TEST(copyProcedures, procedures_run_one_after_another_in_one_run) {
    // Every file opened by the checks is closed again, so the checks keep working.
    TargetDrive target = targetDrive(driverDisk());
    std::string script;
    for (int i = 0; i < 16; ++i) script += WORDSTAR.keys + TYPE_TARGET;
    // Ventura comes last to show that a different procedure, with files not touched before, still
    // passes its checks after all those rounds.
    script += VENTURA.keys + TYPE_TARGET + "key esc\n";
    const RunResult r = runProgram(script, target.options);
    EXPECT_EQ(r.status, 0);
    // 16 rounds of four commands and one for Ventura make 65; a round that stopped early would
    // lower the count.
    EXPECT_EQ(commandLines(r).size(), 16u * 4 + 1);
    EXPECT_EQ(beepCount(r), 0);
    // Later rounds copy over the files of the first, so each name appears once and its contents
    // are still those of the disk.
    EXPECT_EQ(filesIn(target.root / "T"), copiesOf({"WORDSTAR/MAKE.BAT", "WORDSTAR/43", "WORDSTAR/25",
                                                    "UTILITY/SETMODE.EXE", "GEMVP/SDT1024.VGA", "GEMVP/SDT8600.VGA"}));
}

}  // namespace

namespace {

// The cases cover the ways out of a procedure: success, Esc, and an error box. Each must drop
// mouse input that arrived while the prompt was waiting, or the main loop would act on it as soon
// as it took over again.
TEST(copyProcedures, click_made_during_the_procedure_is_forgotten) {
    // A click on the VIEW button while the prompt waits must not open the VIEW menu afterwards.
    struct Case {
        const char* what;
        // All keys up to the return to the main screen; the dump and the last Esc are added in the
        // loop.
        std::string script;
    } cases[] = {
        {"after a copy", WORD.keys + "click 70 50\n" + TYPE_TARGET},
        {"after Esc", WORDSTAR.keys + "click 70 50\nkey esc\n"},
        {"after the path box", GEM_800.keys + "click 70 50\ntype C:\\NOPE\nkey enter\nkey esc\n"},
    };
    const fs::path disk = driverDisk();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TargetDrive target = targetDrive(disk);
        // An open pull-down would show in the dump and would also take the only Esc that follows,
        // so the program would not end on it.
        const RunResult r = runProgram(c.script + "dump after.pgm\nkey esc\n", target.options);
        EXPECT_EQ(r.status, 0) << "the main loop took the last Esc";
        // Starts at y 170, well under the two success lines that the first case leaves at rows 72
        // to 103.
        EXPECT_TRUE(loadDump(r.dir / "after.pgm").filled(16, 170, 617, 349, WORK)) << "no pull-down";
    }
}

}  // namespace
