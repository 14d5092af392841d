// EXPAND in the DOS shell: SZDD files decompressed byte for byte, the original name restored
// from the recorded last character, and damaged, misnamed or unwritable cases refused without
// leaving anything behind.
#include <filesystem>
#include <set>
#include <string>

#include "platform/dos/expand.h"
#include "support/dos_fixture.h"

namespace fs = std::filesystem;

namespace {

// An SZDD file whose LZSS stream holds literals only: each control byte 0xFF announces eight
// literal bytes. declaredLength is the header's uncompressed length (normally the data's).
std::string szdd(const std::string& data, char missing, long declaredLength = -1) {
    // The header is 14 bytes: the 8-byte signature, the mode 'A', the last character of the
    // original name and a 4-byte length, lowest byte first. A declared length of 4000 (0FA0h) is
    // stored as A0 0F 00 00.
    std::string out("SZDD\x88\xF0\x27\x33", 8);
    out += 'A';
    out += missing;
    auto length = static_cast<uint32_t>(declaredLength < 0 ? static_cast<long>(data.size()) : declaredLength);
    for (int i = 0; i < 4; ++i) out += static_cast<char>((length >> (8 * i)) & 0xFF);
    // The last group may be short although its control byte still announces eight literals. For
    // 1003 bytes there are 125 full groups and one of 3, so a reader has to accept the end of the
    // data inside a group.
    for (size_t i = 0; i < data.size(); i += 8) {
        out += '\xFF';
        out += data.substr(i, 8);
    }
    return out;
}

// Every byte value, and a length that is not a multiple of the eight literals of a group.
std::string sampleBytes() {
    std::string s;
    // 7 is odd, so the first 256 values of i * 7 give each byte value once. Adding i / 256 shifts
    // every later round by one more, so the data does not simply repeat: byte 0 is 0 and byte 256
    // is 1.
    for (int i = 0; i < 1003; ++i) s += static_cast<char>((i * 7 + i / 256) & 0xFF);
    return s;
}

class expand : public DosMachine {
protected:
    // Every host name below the test's folder, relative to it.
    std::set<std::string> tree() {
        // Folders are listed as well as files, so comparing two of these sets reveals any stray
        // entry, including a leftover temporary file with an unexpected name.
        std::set<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(root))
            names.insert(e.path().lexically_relative(root).generic_string());
        return names;
    }
};

}  // namespace

TEST(restoredName, follows_both_underscore_forms) {
    // An underscore at the end of the extension is replaced by the recorded character (VI_ and D
    // give VID); one at its start is dropped and the character appended (_DR and V give DRV). For
    // a bare "._" the character is compared with the end of the stem: README ends in E, so there
    // was no extension, while NOTES does not end in X and becomes NOTES.X. The result is in upper
    // case, and a name without a stem or underscore gives "".
    struct Case {
        const char* compressed;
        char missing;
        const char* original;  // "" = cannot be told
    } cases[] = {
        {"README._", 'E', "README"},
        {"UPDATE._DR", 'V', "UPDATE.DRV"},
        {"SCREEN._VI", 'D', "SCREEN.VID"},
        {"SCREEN.VI_", 'D', "SCREEN.VID"},
        {"43._", '3', "43"},
        {"readme._", 'e', "README"},
        {"NOTES._", 'X', "NOTES.X"},
        {"README._", '\0', ""},
        {"README._", '.', ""},
        {"README._", '*', ""},
        {"README.TXT", 'T', ""},
        {"README", 'E', ""},
        {"._", 'E', ""},
        {"._X", 'E', ""},
        {".TX_", 'T', ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dos::restoredName(c.compressed, c.missing), c.original) << c.compressed << " " << c.missing;
}

TEST_F(expand, decompresses_byte_for_byte_under_the_restored_or_given_name) {
    const std::string bytes = sampleBytes();
    write("a/README._", szdd(bytes, 'E'));
    write("a/UPDATE._DR", szdd("update notes\r\n", 'V'));
    write("a/WORD50/SCREEN.VI_", szdd(bytes, 'D'));
    write("a/NONAME._", szdd("no name", '\0'));
    // With no data the file is just its 14-byte header, which must give an empty file and not
    // count as damaged.
    write("a/EMPTY._", szdd("", 'Y'));
    write("c/OLD.TXT", "an older file that is replaced");
    // A target that is only a folder receives the restored name, while a full target name also
    // serves files that record none. "c:old.txt" has no backslash and so is relative to the
    // current folder of C:, here its root.
    struct Case {
        const char* line;
        const char* target;  // host file written
        std::string content;
        const char* report;  // the line EXPAND prints
    } cases[] = {
        {"expand readme._", "a/README", bytes, "A:\\README._ expanded to A:\\README"},
        {"EXPAND A:\\UPDATE._DR", "a/UPDATE.DRV", "update notes\r\n", "A:\\UPDATE._DR expanded to A:\\UPDATE.DRV"},
        {"expand word50\\screen.vi_ c:\\", "c/SCREEN.VID", bytes, "A:\\WORD50\\SCREEN.VI_ expanded to C:\\SCREEN.VID"},
        {"expand noname._ c:\\named.txt", "c/NAMED.TXT", "no name", "A:\\NONAME._ expanded to C:\\NAMED.TXT"},
        {"expand noname._ c:old.txt", "c/OLD.TXT", "no name", "A:\\NONAME._ expanded to C:\\OLD.TXT"},
        {"expand empty._", "a/EMPTY", "", "A:\\EMPTY._ expanded to A:\\EMPTY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Starting from -1 makes the check for 0 fail if the command never sets a status.
        int status = -1;
        std::string printed = command(c.line, &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(printed, std::string(c.report) + "\n");
        EXPECT_EQ(read(c.target), c.content);
    }
    // The compressed files are untouched and no temporary file was left anywhere.
    EXPECT_EQ(read("a/README._"), szdd(bytes, 'E'));
    EXPECT_EQ(tree(), (std::set<std::string>{"a", "a/README._", "a/README", "a/UPDATE._DR", "a/UPDATE.DRV", "a/WORD50",
                                             "a/WORD50/SCREEN.VI_", "a/NONAME._", "a/EMPTY._", "a/EMPTY", "c",
                                             "c/SCREEN.VID", "c/NAMED.TXT", "c/OLD.TXT"}));
}

TEST_F(expand, refuses_with_a_message_and_writes_nothing) {
    const std::string whole = szdd(sampleBytes(), 'E');
    // The whole file is 14 + 1003 + 126 control bytes = 1143 bytes, so half of it is 571: the
    // header is intact and the stream breaks off in the middle.
    write("a/README._", whole.substr(0, whole.size() / 2));  // cut short
    write("a/LONG._", szdd("twelve bytes", 'G', 4000));      // announces more than it holds
    // These 11 bytes hold the full signature but only one of the four length bytes, so the file is
    // reported as damaged and not as "Not a compressed file".
    write("a/HEADER._", whole.substr(0, 11));                // cut inside the header
    write("a/PLAIN._", "just a text file\r\n");
    write("a/NONAME._", szdd("no name", '\0'));
    write("a/ODD.TXT", szdd("odd", 'T'));
    write("a/SELF.TX_", szdd("self", 'T'));
    fs::create_directories(root / "a/SUB");
    fs::create_directories(root / "ro");
    write("ro/README._", whole);
    // The last argument mounts B: read-only, so the refusals there come from the drive and not
    // from the compressed file, which is whole.
    ASSERT_EQ(dos().mount('B', root / "ro", true), "");
    const std::set<std::string> before = tree();
    // Messages that name a file repeat it as it was typed, in lower case and without the drive. A
    // folder as target does not help a file that records no name, and a folder given as the source
    // counts as a file not found.
    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {"expand readme._", "Compressed file is damaged - readme._"},
        {"expand long._ c:\\long.txt", "Compressed file is damaged - long._"},
        {"expand header._", "Compressed file is damaged - header._"},
        {"expand plain._", "Not a compressed file - plain._"},
        {"expand noname._", "noname._ does not record its original name; name the target: EXPAND noname._ NEWNAME"},
        {"expand noname._ c:\\",
         "noname._ does not record its original name; name the target: EXPAND noname._ NEWNAME"},
        {"expand odd.txt", "The original name of odd.txt cannot be told; name the target: EXPAND odd.txt NEWNAME"},
        {"expand self.tx_ a:\\self.tx_", "File cannot be expanded onto itself"},
        {"expand b:\\readme._", "Access denied"},
        {"expand b:\\readme._ b:\\other", "Access denied"},
        {"expand nosuch._", "File not found - nosuch._"},
        {"expand sub", "File not found - sub"},
        {"expand readme._ c:\\nodir\\x", "Invalid directory"},
        {"expand readme._ q:\\", "Invalid drive specification"},
        {"expand a b c", "Too many parameters - c"},
        {"expand", "Required parameter missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        int status = -1;
        std::string printed = command(c.line, &status);
        EXPECT_NE(status, 0);
        EXPECT_EQ(printed, std::string(c.message) + "\n");
    }
    EXPECT_EQ(tree(), before) << "no target, no temporary file";
    // tree() compares names only, so the content of the file on the read-only drive is checked
    // separately.
    EXPECT_EQ(read("ro/README._"), whole);
}

TEST_F(expand, never_replaces_a_host_file_through_its_alias_or_reads_an_unreadable_one) {
    // C:'s long name shows as DRIVER~1.DRV, as does the restored name of A:'s DRIVER~1.DR_.
    write("c/driver_config_important.drv", "the user's configuration");
    write("c/notes.txt", "old notes");
    write("a/DRIVER~1.DR_", szdd("new driver", 'V'));
    write("a/NOTES.TX_", szdd("new notes", 'T'));
    write("a/SECRET._", szdd("secret", 'E'));
    PermissionsEnforced enforced;
    ::chmod((root / "a/SECRET._").c_str(), 0);
    // The destructor gives the file its normal mode back however the test ends, so that it does
    // not stay unreadable in the test's folder.
    struct Restore {
        fs::path file;
        ~Restore() { ::chmod(file.c_str(), 0644); }
    } restore{root / "a/SECRET._"};
    // Mode 0 does not stop a privileged user such as root from reading, so the effect is probed
    // first and the case that depends on it is skipped when reading still works.
    const bool permissionsEnforced = PermissionsEnforced::refused(root / "a/SECRET._");
    const std::set<std::string> before = tree();
    // The alias is refused whether it comes from the restored name or is typed as the target, and
    // whichever file is being expanded.
    struct Case {
        const char* line;
        const char* message;
        bool needsPermissions;
    } cases[] = {
        {"expand driver~1.dr_ c:\\", "Access denied", false},
        {"expand driver~1.dr_ c:\\driver~1.drv", "Access denied", false},
        {"expand notes.tx_ c:\\driver~1.drv", "Access denied", false},
        {"expand secret._ c:\\secret", "Access denied", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        if (c.needsPermissions && !permissionsEnforced) continue;
        int status = -1;
        EXPECT_EQ(command(c.line, &status), std::string(c.message) + "\n");
        EXPECT_NE(status, 0);
    }
    EXPECT_EQ(tree(), before) << "nothing written";
    EXPECT_EQ(read("c/driver_config_important.drv"), "the user's configuration");
    // A host file whose name is the DOS name, in any case, is replaced as before.
    EXPECT_EQ(command("expand notes.tx_ c:\\"), "A:\\NOTES.TX_ expanded to C:\\NOTES.TXT\n");
    // The new bytes are in the lower-case notes.txt although the report says NOTES.TXT: the
    // existing host file is matched without regard to case and keeps its name.
    EXPECT_EQ(read("c/notes.txt"), "new notes");
}
