// The commands of the interpreter: DIR, CD, drive change, TYPE, MD, RD, DEL, CLS, VER,
// ECHO, HELP, EXIT, COPY, PRINT and EXPAND.
#include "platform/dos/messages.h"
#include "platform/dos/interpreter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <deque>
#include <unordered_map>

#include "platform/dos/expand.h"
#include "platform/dos/text_file.h"
#include "platform/pc/machine.h"

namespace fs = std::filesystem;

namespace dos {

namespace {

using namespace messages;

constexpr std::string_view BAD_COMMAND = "Bad command or file name";
constexpr std::string_view PATH_NOT_FOUND = "Path not found";
constexpr std::string_view FILE_NOT_FOUND = "File not found";
constexpr std::string_view ONTO_ITSELF = "File cannot be copied onto itself";
constexpr std::string_view NO_PRINTER = "No printer is available on this system";
constexpr std::string_view VERSION_TEXT = "DOS command interpreter of the simulated PC, version 1.10";
// Once the line holds this many characters, readInputLine drops further ones without echo; Enter,
// Backspace, Esc and Ctrl-C still work.
constexpr size_t MAX_INPUT_LINE = 127;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && (isBlank(s.front()) || s.front() == '\r' || s.front() == '\n')) s.remove_prefix(1);
    while (!s.empty() && (isBlank(s.back()) || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
    // The result is a view into the caller's text and must not outlive it. Text of nothing but
    // blanks and line ends gives an empty view.
    return s;
}

// The ASCII ranges are compared directly, so the locale has no say and a negative char (a byte
// above 127 where char is signed) is simply not a match.
bool isAlphanumeric(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// "/W", "/v": a switch (one slash and one letter or digit); anything longer is a path.
bool isSwitch(const std::string& token) { return token.size() == 2 && token[0] == '/' && isAlphanumeric(token[1]); }

// There is no quoting: a name with a blank in it becomes two arguments. The words are copied, so
// they do not depend on the line afterwards.
std::vector<std::string> splitArguments(std::string_view rest) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && isBlank(rest[i])) ++i;
        size_t start = i;
        while (i < rest.size() && !isBlank(rest[i])) ++i;
        // Blanks at the end of the text leave start at its end; this test keeps them from adding
        // an empty word, so callers may use back() on an argument.
        if (i > start) out.emplace_back(rest.substr(start, i - start));
    }
    return out;
}

// Switches are dropped, not acted on: DIR /W lists just as DIR does. CD, TYPE, MD and RD do not
// call this, so there "/W" is taken as a path.
std::vector<std::string> withoutSwitches(const std::vector<std::string>& args) {
    std::vector<std::string> out;
    for (const auto& a : args)
        if (!isSwitch(a)) out.push_back(a);
    return out;
}

// The number is right-aligned in nine columns. Even the longest int, 11 characters with its sign,
// leaves the line well inside the 48 bytes.
std::string fileCountLine(int n) {
    char line[48];
    std::snprintf(line, sizeof line, "%9d file(s) copied", n);
    return line;
}

// DIR's date and time columns: "01-15-92  12:00p".
std::string dirDateTime(int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm {};
    // The time is shown in the host's local time zone. The zeroed tm gives the fields defined
    // values if the conversion fails.
    localtime_r(&t, &tm);
    // Twelve-hour clock: hour 0 becomes 12 with 'a', hour 12 stays 12 with 'p', hour 15 becomes 3
    // with 'p'.
    int hour = tm.tm_hour % 12;
    if (hour == 0) hour = 12;
    char s[32];
    // tm_mon counts from 0 and tm_year from 1900, so 2005 is held as 105 and shown as 05.
    std::snprintf(s, sizeof s, "%02d-%02d-%02d  %2d:%02d%c", tm.tm_mon + 1, tm.tm_mday, tm.tm_year % 100, hour,
                  tm.tm_min, tm.tm_hour < 12 ? 'a' : 'p');
    return s;
}

// Whether an entry with these attributes shows under a search attribute mask.
bool shownUnder(const DirEntry& e, uint8_t mask) {
    // Only these three bits can keep an entry out; a read-only file always shows. Mask 0 leaves
    // plain files, and ATTRIBUTE_DIRECTORY adds directories, though a hidden directory stays out
    // because its hidden bit is not in the mask.
    uint8_t special = e.attribute() & (ATTRIBUTE_HIDDEN | ATTRIBUTE_SYSTEM | ATTRIBUTE_DIRECTORY);
    return (special & ~mask) == 0;
}

// COPY's renaming template: every '?' of the target form takes the source's character.
std::string applyTemplate(std::string_view templateName, std::string_view sourceDosName) {
    // Both names are brought to the same eleven columns, eight for the name and three for the
    // extension, padded with spaces, so the characters can be matched by position.
    std::string t = searchForm(templateName);
    std::string s = entryForm(sourceDosName);
    for (size_t i = 0; i < 11; ++i)
        if (t[i] == '?') t[i] = s[i];
    std::string base = t.substr(0, 8), ext = t.substr(8);
    while (!base.empty() && base.back() == ' ') base.pop_back();
    while (!ext.empty() && ext.back() == ' ') ext.pop_back();
    return ext.empty() ? base : base + "." + ext;
}

// A directory's entries looked up by the name a DOS name names (the DOS name first, then the host
// name in any case); the files copied in are added as they are made.
class TargetNames {
public:
    // emplace leaves a key that is already there alone, so of two entries with the same name the
    // first in the listing is the one found.
    explicit TargetNames(const std::vector<DirEntry>& entries) : entries_(entries.begin(), entries.end()) {
        for (size_t i = 0; i < entries_.size(); ++i) {
            byDosName_.emplace(entries_[i].dosName, i);
            byHostName_.emplace(upperCase(entries_[i].hostName), i);
        }
    }
    // The pointer returned stays valid after later calls of add. It is null when neither kind of
    // name matches, which copy takes to mean that the target is new.
    const DirEntry* named(std::string_view name) const {
        std::string upper = upperCase(name);
        if (auto it = byDosName_.find(upper); it != byDosName_.end()) return &entries_[it->second];
        if (auto it = byHostName_.find(upper); it != byHostName_.end()) return &entries_[it->second];
        return nullptr;
    }
    // Only the two names are filled in; the other fields keep DirEntry's defaults. That is enough
    // for a later source with the same target name to find this one.
    void add(const std::string& hostName) {
        DirEntry e;
        e.hostName = hostName;
        e.dosName = upperCase(hostName);
        entries_.push_back(e);
        byDosName_.emplace(e.dosName, entries_.size() - 1);
        byHostName_.emplace(e.dosName, entries_.size() - 1);
    }

private:
    // A deque, because push_back on it does not move the elements, so pointers handed out by named
    // survive an add. The maps hold indexes into it.
    std::deque<DirEntry> entries_;
    std::unordered_map<std::string, size_t> byDosName_, byHostName_;  // the first entry of each name
};

}  // namespace

CommandInterpreter::CommandInterpreter(pc::Machine& machine, DriveTable& drives)
    : machine_(machine), drives_(drives) {}

// Command output passes through here to the simulated machine's standard output, not to the
// host's.
void CommandInterpreter::print(std::string_view text) { machine_.standardOutput(text); }

// The backslash after the colon is always written and the others go only between components: the
// root gives "C:\>" and a directory below it "C:\DOS>".
std::string CommandInterpreter::prompt() {
    int d = drives_.current();
    std::string p(1, static_cast<char>('A' + d));
    p += ":\\";
    if (Drive* drive = drives_.drive(d))
        for (size_t i = 0; i < drive->dosComponents.size(); ++i) {
            if (i) p += '\\';
            p += drive->dosComponents[i];
        }
    return p + ">";
}

// Runs one line and returns its status: 0 for success or an empty line, 1 for a failure; EXPAND
// passes on the status of expandCommand. The messages are already printed when it returns.
int CommandInterpreter::run(std::string_view line) {
    std::string_view text = trim(line);
    if (text.empty()) return 0;

    // A drive change: "C:" alone.
    if (text.size() == 2 && text[1] == ':') return changeDrive(text[0]);

    // The command word ends at the first character that is no letter or digit, so no blank is
    // needed before a path or switch: "CD.." is CD with "..", and "DIR/W" is DIR with "/W".
    size_t wordEnd = 0;
    while (wordEnd < text.size() && isAlphanumeric(text[wordEnd])) ++wordEnd;
    std::string word = upperCase(text.substr(0, wordEnd));
    std::string_view rest = text.substr(wordEnd);
    // A line that starts with punctuation has no command word, and a word followed by a colon, as
    // in "C:FILE", is no command either.
    if (word.empty() || (!rest.empty() && rest.front() == ':')) {
        printLine(BAD_COMMAND);
        return 1;
    }
    // The arguments still hold their switches; commands that ignore switches remove them
    // themselves. ECHO and PRINT work on rest instead, to keep the blanks inside it.
    Arguments args = splitArguments(rest);

    if (word == "DIR") return dir(args);
    if (word == "CD" || word == "CHDIR") return changeDirectoryCommand(args);
    if (word == "TYPE") return type(args);
    if (word == "MD" || word == "MKDIR") return makeDirectory(args);
    if (word == "RD" || word == "RMDIR") return removeDirectory(args);
    if (word == "DEL" || word == "ERASE") return erase(args);
    if (word == "CLS") return clearScreen();
    if (word == "VER") {
        printLine("\n" + std::string(VERSION_TEXT));
        return 0;
    }
    if (word == "ECHO") {
        // ECHO keeps its text as typed after the one separator.
        if (rest.empty()) {
            printLine("ECHO is on");
        } else {
            // The separator can be any character that ended the word: "ECHO." prints an empty
            // line, and "ECHO  HI" keeps the second blank. Blanks at the end of the line are
            // already gone through trim.
            printLine(rest.substr(1));
        }
        return 0;
    }
    if (word == "REM") return 0;
    if (word == "HELP") return help();
    if (word == "EXIT") {
        // This only sets a flag; the loop in interactive sees it once the command has returned.
        exitRequested_ = true;
        return 0;
    }
    if (word == "COPY") return copy(args);
    // PRINT takes the whole rest of the line as one name, so a name with blanks in it stays in one
    // piece and a switch is not removed.
    if (word == "PRINT") return printFile(trim(rest));
    if (word == "EXPAND") {
        std::string report;
        int status = expandCommand(drives_, withoutSwitches(args), report);
        // The report is printed whatever the status, since it carries the error text as well.
        print(report);
        return status;
    }
    printLine(BAD_COMMAND);
    return 1;
}

int CommandInterpreter::help() {
    // This list is separate from the dispatch in run, so a command added there needs its line
    // added here too.
    static constexpr std::string_view HELP_TEXT =
        "CD [path]          Shows or changes the current directory (also CHDIR)\n"
        "CLS                Clears the screen\n"
        "COPY source [dest] Copies files (wildcards * and ? in the source name)\n"
        "DEL name           Deletes files (also ERASE; wildcards allowed)\n"
        "DIR [path]         Lists the files of a directory\n"
        "ECHO [text]        Shows a line of text\n"
        "EXIT               Leaves the command interpreter\n"
        "EXPAND src [dest]  Expands a compressed file (README._ -> README)\n"
        "HELP               Shows this list\n"
        "MD path            Makes a directory (also MKDIR)\n"
        "PRINT name         Sends a file to the printer\n"
        "RD path            Removes an empty directory (also RMDIR)\n"
        "TYPE name          Shows a text file\n"
        "VER                Shows the version\n"
        "X:                 Makes drive X the current drive\n";
    print(HELP_TEXT);
    return 0;
}

int CommandInterpreter::changeDrive(char letter) {
    // Drives are numbered from 0, so 'c' and 'C' both give 2. Other characters are not filtered
    // here: "1:" gives -16, so mounted must cope with numbers outside 0 to 25.
    int d = (letter >= 'a' && letter <= 'z') ? letter - 'a' : letter - 'A';
    if (!drives_.mounted(d)) {
        printLine(INVALID_DRIVE);
        return 1;
    }
    drives_.select(d);
    return 0;
}

// Without an argument, or with a bare "D:", this shows a directory; otherwise it sets one. "CD
// D:\GAMES" typed on C: changes the directory kept for D: and leaves C: current.
int CommandInterpreter::changeDirectoryCommand(const Arguments& args) {
    if (args.size() > 1) {
        printLine("Too many parameters - " + args[1]);
        return 1;
    }
    std::string_view rest;
    if (args.empty() || (parseDrivePrefix(args[0], rest) >= 0 && rest.empty())) {
        // Show the current directory of the current drive, or of the drive named.
        int d = args.empty() ? drives_.current() : parseDrivePrefix(args[0], rest);
        if (!drives_.mounted(d)) {
            printLine(INVALID_DRIVE);
            return 1;
        }
        // The result is filled in by hand instead of by resolve, only so that dosPath can format
        // it.
        Resolved here;
        here.drive = d;
        here.exists = true;
        here.dosComponents = drives_.drive(d)->dosComponents;
        printLine(here.dosPath());
        return 0;
    }
    Resolved target;
    int e = drives_.resolve(args[0], target);
    // A bad drive is reported before target is used any further, as it has a message of its own;
    // the other failures share one below.
    if (e == ERROR_INVALID_DRIVE) {
        printLine(INVALID_DRIVE);
        return 1;
    }
    std::string joined;
    // Joins the components without drive or leading backslash, so DOS and BIN count as the 7
    // characters of "DOS\BIN" against MAX_DIRECTORY_LENGTH.
    for (const auto& c : target.dosComponents) joined += (joined.empty() ? "" : "\\") + c;
    if (e != ERROR_NONE || !target.isDirectory() || joined.size() > MAX_DIRECTORY_LENGTH) {
        printLine(INVALID_DIRECTORY);
        return 1;
    }
    // Both lists have to change together: the prompt is built from dosComponents, while RD
    // compares hostComponents to protect the current directory. Nothing is changed before every
    // check has passed.
    Drive* drive = drives_.drive(target.drive);
    drive->hostComponents = target.hostComponents;
    drive->dosComponents = target.dosComponents;
    return 0;
}

// The argument is tried as a directory first. Only if it is not one is its last component split
// off and used as the pattern in the directory before it.
int CommandInterpreter::dir(const Arguments& all) {
    Arguments args = withoutSwitches(all);
    std::string dirPart, pattern = "*.*";
    Resolved where;
    int e = ERROR_NONE;
    if (args.empty()) {
        e = drives_.resolve("", where);
    } else {
        e = drives_.resolve(args[0], where);
        if (e != ERROR_NONE || !where.isDirectory()) {
            SplitPath split = splitLastComponent(args[0]);
            pattern = split.name;
            // A name without a dot matches every extension: "DIR README" looks for "README.*".
            if (pattern.find('.') == std::string::npos) pattern += ".*";
            e = drives_.resolve(split.directory, where);
            // The part before the pattern may name a file; that counts as a path not found.
            if (e == ERROR_NONE && !where.isDirectory()) e = ERROR_PATH_NOT_FOUND;
        }
    }
    if (e == ERROR_INVALID_DRIVE) {
        printLine(INVALID_DRIVE);
        return 1;
    }
    if (e != ERROR_NONE) {
        printLine(PATH_NOT_FOUND);
        return 1;
    }

    print(std::string("\n Volume in drive ") + static_cast<char>('A' + where.drive) + " has no label\n");
    printLine(" Directory of " + where.dosPath() + "\n");
    std::string form = searchForm(pattern);
    int files = 0;
    uint64_t bytes = 0;
    for (const auto& entry : drives_.listForSearch(where.drive, where.hostComponents, where.isRoot)) {
        // Directories are listed along with files; hidden and system entries are left out.
        if (!shownUnder(entry, ATTRIBUTE_DIRECTORY) || !matchesSearch(form, entry.dosName)) continue;
        std::string name = entry.dosName, ext;
        // The name is split at its dot to fill two columns, README and TXT. "." and ".." are kept
        // whole, as splitting at their dot would leave the name column empty.
        size_t dot = name.find('.');
        if (dot != std::string::npos && name != "." && name != "..") {
            ext = name.substr(dot + 1);
            name.resize(dot);
        }
        char line[96];
        if (entry.directory) {
            // "<DIR>" and its five spaces take ten columns, as does a nine-digit size with its
            // space below, so the dates line up.
            std::snprintf(line, sizeof line, "%-8s %-3s <DIR>     %s\n", name.c_str(), ext.c_str(),
                          dirDateTime(entry.modified).c_str());
        } else {
            std::snprintf(line, sizeof line, "%-8s %-3s %9llu %s\n", name.c_str(), ext.c_str(),
                          static_cast<unsigned long long>(entry.size), dirDateTime(entry.modified).c_str());
            bytes += entry.size;
        }
        print(line);
        // Directories count as files in the summary, but only real files add to the byte total.
        ++files;
    }
    // The volume and directory headings are already on the screen at this point; an empty result
    // adds the message below them and fails.
    if (files == 0) {
        printLine(FILE_NOT_FOUND);
        return 1;
    }
    auto space = drives_.files(where.drive)->freeSpace(where.hostComponents);
    // DOS reports at most 2 GB less 32 KB free, however large the disk.
    constexpr uint64_t MOST_FREE_SHOWN = 2147450880;
    char summary[128];
    // The empty string padded to 18 columns is as wide as "%9d file(s) " in the line above it,
    // which puts the two byte figures in the same column. Free space that cannot be found out is
    // shown as 0.
    std::snprintf(summary, sizeof summary, "%9d file(s) %14llu bytes\n%18s%14llu bytes free\n", files,
                  static_cast<unsigned long long>(bytes), "",
                  static_cast<unsigned long long>(std::min(space.value_or(0), MOST_FREE_SHOWN)));
    print(summary);
    return 0;
}

// Only the first argument is used. A bad drive, a missing file and a directory all end in the same
// message, because text stays null for each.
int CommandInterpreter::type(const Arguments& args) {
    if (args.empty()) {
        printLine(REQUIRED_PARAMETER_MISSING);
        return 1;
    }
    Resolved file;
    std::unique_ptr<TextFile> text;
    if (drives_.resolve(args[0], file) == ERROR_NONE && !file.isDirectory())
        text = TextFile::open(drives_.files(file.drive)->openRead(file.hostComponents));
    if (!text) {
        printLine(std::string(FILE_NOT_FOUND) + " - " + args[0]);
        return 1;
    }
    // print takes the array as a string ended by a NUL, so readLine has to put one within these
    // 512 bytes. No newline is added here.
    char line[512];
    while (text->readLine(line, sizeof line)) print(line);
    return 0;
}

int CommandInterpreter::makeDirectory(const Arguments& args) {
    if (args.empty()) {
        printLine(REQUIRED_PARAMETER_MISSING);
        return 1;
    }
    Resolved target;
    int e = drives_.resolve(args[0], target);
    // Only ERROR_FILE_NOT_FOUND will do: the directory above was found and the last name in it is
    // free. If the name exists already, or the path before it is missing, name stays empty.
    std::string name = e == ERROR_FILE_NOT_FOUND ? newDosName(target.missingName) : std::string();
    // The empty name is tested first, so the drive in target is used only after resolve has found
    // the directory there.
    if (name.empty() || !drives_.writableDirectory(target.drive, target.hostComponents) ||
        drives_.files(target.drive)->makeDirectory(target.hostComponents, name) != 0) {
        printLine("Unable to create directory");
        return 1;
    }
    return 0;
}

int CommandInterpreter::removeDirectory(const Arguments& args) {
    if (args.empty()) {
        printLine(REQUIRED_PARAMETER_MISSING);
        return 1;
    }
    static constexpr std::string_view NOT_REMOVED = "Invalid path, not directory,\nor directory not empty";
    Resolved target;
    // The root is refused here, which also ensures that back() below has a component to take.
    if (drives_.resolve(args[0], target) != ERROR_NONE || !target.isDirectory() || target.isRoot) {
        printLine(NOT_REMOVED);
        return 1;
    }
    // The current directory of its drive, or a directory above it, stays.
    const auto& current = drives_.drive(target.drive)->hostComponents;
    // Example: with DOS\BIN current, removing DOS is refused, as the one component of the target
    // equals the first of the current path. The size test must come first, since std::equal reads
    // as many components from current as the target has.
    if (current.size() >= target.hostComponents.size() &&
        std::equal(target.hostComponents.begin(), target.hostComponents.end(), current.begin())) {
        printLine("Attempt to remove current directory - " + args[0]);
        return 1;
    }
    // Removing a directory changes the one above it, so it is the parent that must be writable.
    Components parent = target.parentComponents();
    if (!drives_.writableDirectory(target.drive, parent) ||
        drives_.files(target.drive)->removeDirectory(parent, target.hostComponents.back()) != 0) {
        printLine(NOT_REMOVED);
        return 1;
    }
    return 0;
}

// A directory, a single file and a wildcard pattern are each reduced to a directory in where and a
// pattern, so that one loop deletes for all three.
int CommandInterpreter::erase(const Arguments& all) {
    Arguments args = withoutSwitches(all);
    if (args.empty()) {
        printLine(REQUIRED_PARAMETER_MISSING);
        return 1;
    }
    Resolved where;
    std::string pattern;
    int e = drives_.resolve(args[0], where);
    if (e == ERROR_NONE && where.isDirectory()) {
        pattern = "*.*";
    } else if (e == ERROR_NONE) {
        // The name has to be taken before the next resolve overwrites where with the directory
        // that holds the file.
        pattern = where.entry.dosName;
        SplitPath split = splitLastComponent(args[0]);
        e = drives_.resolve(split.directory, where);
    } else if (e == ERROR_FILE_NOT_FOUND && hasWildcards(where.missingName)) {
        // With a wildcard name, where already stands for the directory to search, so only the
        // pattern is needed and the error is cleared.
        pattern = where.missingName;
        e = ERROR_NONE;
    }
    if (e == ERROR_INVALID_DRIVE) {
        printLine(INVALID_DRIVE);
        return 1;
    }
    if (e != ERROR_NONE) {
        printLine(e == ERROR_FILE_NOT_FOUND ? FILE_NOT_FOUND : PATH_NOT_FOUND);
        return 1;
    }
    std::string form = searchForm(pattern);
    if (form == "???????????") {
        print("All files in directory will be deleted!\nAre you sure (Y/N)?");
        // The low byte of a BIOS key is its character. One that cannot be printed is echoed as a
        // space, and anything but Y or y cancels without a message.
        uint8_t answer = static_cast<uint8_t>(machine_.readKeyBios() & 0xFF);
        print(std::string(1, static_cast<char>(answer >= 32 && answer < 127 ? answer : ' ')) + "\n");
        if (answer != 'Y' && answer != 'y') return 1;
    }
    int deleted = 0;
    bool denied = false;
    DriveFs* files = drives_.files(where.drive);
    for (const auto& entry : drives_.list(where.drive, where.hostComponents)) {
        // With mask 0, directories and hidden or system files are passed over without a word and
        // do not count as denied.
        if (!shownUnder(entry, 0) || !matchesSearch(form, entry.dosName)) continue;
        // The read-only test comes first, so such a file never reaches removeFile. A refusal does
        // not end the loop; the other matches are still deleted.
        if (entry.readOnly || !drives_.writableDirectory(where.drive, where.hostComponents) ||
            files->removeFile(where.hostComponents, entry.hostName) != 0) {
            denied = true;
            continue;
        }
        ++deleted;
    }
    if (denied) printLine(ACCESS_DENIED);
    if (deleted == 0 && !denied) printLine(FILE_NOT_FOUND);
    // The command fails if even one file was refused, although others may have been deleted.
    return denied || deleted == 0 ? 1 : 0;
}

int CommandInterpreter::clearScreen() {
    // Outside text mode 03h the screen is left alone, and the command still counts as a success.
    if (machine_.vga().mode() != 0x03) return 0;
    pc::Registers r;
    // Interrupt 10h, function 06h with AL = 0 blanks the whole window from CX to DX and fills it
    // with the attribute in BH.
    r.ax = 0x0600;  // scroll up, whole window
    r.bx = 0x0700;  // grey on black
    r.cx = 0x0000;
    r.dx = 0x184F;  // row 24, column 79
    machine_.interrupt(0x10, r);
    // The scroll function leaves the cursor where it was, so it is sent to the top in a step of
    // its own.
    machine_.videoBios().setTextPosition(1, 1);
    return 0;
}

// Returns an empty string on success and the message to show otherwise. On success the finished
// but still nameless file is in pending, and it takes its name only when copy passes the batch to
// commitAll.
std::string CommandInterpreter::writeCopy(int sourceDrive, const Components& source, int targetDrive,
                                          const Components& targetDirectory, const std::string& targetName,
                                          bool targetMayExist, CopyTarget& known, PendingFile& pending) {
    DriveFs* targetFiles = drives_.files(targetDrive);
    // The directory check and the free space are looked up once and then kept in known until
    // commitBatch clears checked.
    if (!known.checked) {
        if (!drives_.writableDirectory(targetDrive, targetDirectory)) return std::string(ACCESS_DENIED);
        known.space.reset();
    }
    if (targetMayExist) {
        // A target without a write bit for owner, group or others is refused here, since the data
        // goes into a new file and the old one is never opened for writing.
        Components target = targetDirectory;
        target.push_back(targetName);
        if (auto there = targetFiles->stat(target); there && (there->mode & 0222) == 0)
            return std::string(ACCESS_DENIED);
    }

    Fd in = drives_.files(sourceDrive)->openRead(source);
    struct stat st {};
    // The size, times and type come from the open descriptor, so they belong to the very file that
    // is read, even if its name changes hands meanwhile.
    if (!in || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return "File not found - " + (source.empty() ? std::string() : source.back());
    if (!known.checked) known.space = targetFiles->freeSpace(targetDirectory);
    known.checked = true;
    auto size = static_cast<uint64_t>(st.st_size);
    if (known.space && *known.space < size) return std::string(INSUFFICIENT_SPACE);
    // Files waiting in the batch count against the free space: with 100 KB free, a first file of
    // 60 KB leaves 40 KB, and a second of 60 KB is refused. If the space is unknown, only the
    // write itself can find the disk full.
    if (known.space) *known.space -= size;

    // The copy is written without a name and takes the target's only when complete.
    std::unique_ptr<NewFile> out = targetFiles->createFile(targetDirectory);
    if (!out) {
        // The error number is kept for copy, which tells a shortage of descriptors from other
        // failures by it.
        pending.result = errno;
        return errno == ENOSPC ? std::string(INSUFFICIENT_SPACE) : std::string(ACCESS_DENIED);
    }
    std::string problem;
    char block[64 * 1024];
    for (;;) {
        ssize_t n = ::read(in.get(), block, sizeof block);
        // A read interrupted by a signal has lost nothing and is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            problem = "Read error";
            break;
        }
        if (n == 0) break;
        machine_.noteProgress();
        for (ssize_t done = 0; done < n;) {
            // write may take less than it is offered: if 40000 of 65536 bytes go out, the next
            // round offers the remaining 25536 from offset 40000.
            ssize_t w = ::write(out->fd(), block + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                // A write of 0 bytes is treated as a full disk; trying again could loop forever.
                problem = (w < 0 && (errno == ENOSPC || errno == EDQUOT)) || w == 0 ? std::string(INSUFFICIENT_SPACE)
                                                                                    : std::string("Write error");
                break;
            }
            done += w;
        }
        if (!problem.empty()) break;
    }
    // out was not handed to pending, so the unfinished data never gets the target's name and an
    // existing target stays as it was.
    if (!problem.empty()) return problem;
    // DOS keeps the source's date and time on the copy.
    pending.file = std::move(out);
    pending.name = targetName;
    // The source's mode is not carried over: the copy of a read-only file is writable.
    pending.mode = 0644;
    pending.hasTimes = true;
    pending.times[0] = st.st_atim;
    pending.times[1] = st.st_mtim;
    pending.result = 0;
    return {};
}

// Turns the error number left in a PendingFile by commitAll into a message; 0 gives an empty
// string, which copy reads as success.
std::string CommandInterpreter::commitProblem(int e) {
    if (e == ENOSPC || e == EDQUOT) return std::string(INSUFFICIENT_SPACE);
    if (e == EIO) return "Write error";
    if (e != 0) return "File creation error";
    return {};
}

// Works in three stages: collect the sources, settle the target directory and naming, then write
// the files in batches. Mistakes in the first two stages end through fail before anything is
// written.
int CommandInterpreter::copy(const Arguments& all) {
    Arguments args = withoutSwitches(all);
    if (args.empty()) {
        printLine(REQUIRED_PARAMETER_MISSING);
        return 1;
    }
    if (args.size() > 2) {
        printLine("Too many parameters - " + args[2]);
        return 1;
    }
    const std::string& sourceArg = args[0];
    // For errors before the first copy: the message is followed by a count of 0, so COPY ends with
    // its count line here too.
    auto fail = [&](std::string_view message) {
        printLine(message);
        printLine(fileCountLine(0));
        return 1;
    };

    // The sources: one file, every plain file of a directory, or the files a pattern matches.
    struct Source {
        DirEntry entry;
        Components host;
    };
    std::vector<Source> sources;
    SplitPath split = splitLastComponent(sourceArg);
    std::string shownDirectory = split.directory;
    Resolved src;
    int e = drives_.resolve(sourceArg, src);
    bool several = false;
    if (e == ERROR_NONE && !src.isDirectory()) {
        sources.push_back({src.entry, src.hostComponents});
    } else if ((e == ERROR_NONE && src.isDirectory()) || (e == ERROR_FILE_NOT_FOUND && hasWildcards(src.missingName))) {
        std::string form = searchForm(e == ERROR_NONE ? std::string_view("*.*") : std::string_view(src.missingName));
        // The shown names need a separator after the directory: "COPY DOS" lists "DOS\README",
        // while an argument that already ends in a slash or backslash is used as it is.
        if (e == ERROR_NONE) shownDirectory = sourceArg + (sourceArg.back() == '\\' || sourceArg.back() == '/' ? "" : "\\");
        for (const auto& entry : drives_.list(src.drive, src.hostComponents))
            if (shownUnder(entry, 0) && matchesSearch(form, entry.dosName)) {
                Components host = src.hostComponents;
                // Files are opened by their host name; the DOS name in entry serves for matching,
                // display and naming the copy.
                host.push_back(entry.hostName);
                sources.push_back({entry, std::move(host)});
            }
        // Names are listed for a directory or pattern even if only one file matches.
        several = true;
    } else if (e == ERROR_INVALID_DRIVE) {
        return fail(INVALID_DRIVE);
    } else if (e == ERROR_PATH_NOT_FOUND) {
        return fail(PATH_NOT_FOUND);
    }
    if (sources.empty()) return fail(std::string(FILE_NOT_FOUND) + " - " + sourceArg);

    // The target: a directory (each file keeps its name), a file name, or a renaming pattern.
    std::string targetArg = args.size() > 1 ? args[1] : std::string();
    Resolved dst;
    int de = drives_.resolve(targetArg, dst);
    Components targetDirectory;
    // At most one of the two is set. fixedName names a single target file, templateName renames
    // each source, and with both empty the files keep their DOS names.
    std::string fixedName, templateName;
    if (de == ERROR_NONE && dst.isDirectory()) {
        targetDirectory = dst.hostComponents;
    } else if (de == ERROR_NONE) {
        targetDirectory = dst.parentComponents();
        fixedName = dst.entry.dosName;
    } else if (de == ERROR_FILE_NOT_FOUND) {
        targetDirectory = dst.hostComponents;
        if (hasWildcards(dst.missingName)) {
            templateName = dst.missingName;
        } else {
            // newDosName gives an empty string for a name that cannot be used, which must be
            // caught here because an empty fixedName would later mean "keep the name".
            fixedName = newDosName(dst.missingName);
            if (fixedName.empty()) return fail("Invalid filename - " + targetArg);
        }
    } else if (de == ERROR_INVALID_DRIVE) {
        return fail(INVALID_DRIVE);
    } else {
        return fail(INVALID_DIRECTORY);
    }
    // It is the number of matches that counts, so a pattern that finds just one file may still be
    // copied to a file name.
    if (!fixedName.empty() && sources.size() > 1) return fail("Cannot copy several files into one file - " + targetArg);

    int copied = 0;
    std::string problem;
    // The target directory is read once; the files copied into it are added as they are made.
    TargetNames existing(drives_.list(dst.drive, targetDirectory));
    // The files are written in batches: a batch's data goes to the disk in one flush, then each
    // file takes its name, and its source is shown as it does.
    DriveFs* targetFiles = drives_.files(dst.drive);
    std::vector<PendingFile> batch;
    // shown[i] is the display name of batch[i]; both lists are filled and cleared together.
    std::vector<std::string> shown;
    uint64_t batchBytes = 0;
    CopyTarget known;
    // Returns whether the copy may go on, and may be called with an empty batch. The first file
    // that failed sets problem, which ends the listing and the counting, so copied holds only
    // files that have taken their names.
    auto commitBatch = [&] {
        // Committing changes the disk, so the next writeCopy has to check the directory and the
        // free space again.
        known.checked = false;
        targetFiles->commitAll(batch);
        for (size_t i = 0; i < batch.size() && problem.empty(); ++i) {
            if (several) printLine(shown[i]);
            problem = commitProblem(batch[i].result);
            if (problem.empty()) ++copied;
        }
        batch.clear();
        shown.clear();
        batchBytes = 0;
        return problem.empty();
    };
    // For a single source, src.hostComponents includes the file name and does not equal the
    // directory; no check is needed there, as no copy comes before it.
    bool sameDirectory = src.drive == dst.drive && src.hostComponents == targetDirectory;
    for (const auto& s : sources) {
        // A source that an earlier copy of the batch replaces is read once that copy is there.
        if (sameDirectory && std::any_of(batch.begin(), batch.end(), [&](const PendingFile& p) {
                return p.name == s.entry.hostName;
            }) && !commitBatch())
            break;
        std::string name = !fixedName.empty() ? fixedName
                           : !templateName.empty() ? applyTemplate(templateName, s.entry.dosName)
                                                   : s.entry.dosName;
        const DirEntry* there = existing.named(name);
        // An existing target keeps its host spelling, so a file "readme.txt" is replaced and does
        // not get a "README.TXT" beside it.
        std::string targetName = there ? there->hostName : name;
        Components target = targetDirectory;
        target.push_back(targetName);
        // A target the directory did not hold when read is not the source (a source of the
        // same directory would be there).
        std::optional<FileInfo> sourceInfo, targetInfo;
        if (there) {
            sourceInfo = drives_.files(src.drive)->stat(s.host);
            targetInfo = drives_.files(dst.drive)->stat(target);
        }
        if ((sourceInfo && targetInfo && sourceInfo->sameFileAs(*targetInfo)) || (there && there->directory)) {
            // The waiting copies are finished first, so they are listed and counted ahead of this
            // message. If that fails, its own problem is the one reported.
            if (commitBatch()) problem = there && there->directory ? "File creation error" : ONTO_ITSELF;
            break;
        }
        std::string shownName = upperCase(shownDirectory) + s.entry.dosName;
        PendingFile pending;
        std::string written = writeCopy(src.drive, s.host, dst.drive, targetDirectory, targetName, there != nullptr, known, pending);
        // Every waiting file holds a descriptor open, so committing the batch frees some for one
        // more try. With an empty batch there is nothing to free and the error stands.
        if (!written.empty() && (pending.result == EMFILE || pending.result == ENFILE) && !batch.empty()) {
            // Out of descriptors with files waiting: those are committed first.
            if (!commitBatch()) break;
            written = writeCopy(src.drive, s.host, dst.drive, targetDirectory, targetName, there != nullptr, known, pending);
        }
        if (!written.empty()) {
            if (commitBatch()) {
                if (several) printLine(shownName);
                problem = written;
            }
            break;
        }
        batchBytes += s.entry.size;
        batch.push_back(std::move(pending));
        shown.push_back(std::move(shownName));
        if (!there) existing.add(targetName);
        // The file limit bounds the descriptors held open, the byte limit the data waiting for one
        // flush.
        if ((batch.size() >= COPY_BATCH_FILES || batchBytes >= COPY_BATCH_BYTES) && !commitBatch()) break;
    }
    // The last, partly filled batch is still waiting here. Its commit may set problem, so the
    // message is printed only afterwards.
    if (problem.empty()) commitBatch();
    if (!problem.empty()) printLine(problem);
    printLine(fileCountLine(copied));
    return problem.empty() && copied > 0 ? 0 : 1;
}

int CommandInterpreter::printFile(std::string_view name) {
    if (name.empty()) {
        printLine(REQUIRED_PARAMETER_MISSING);
        return 1;
    }
    std::string typed(name);
    Resolved file;
    std::unique_ptr<TextFile> readable;
    if (drives_.resolve(typed, file) == ERROR_NONE && !file.isDirectory())
        readable = TextFile::open(drives_.files(file.drive)->openRead(file.hostComponents));
    if (!readable) {
        printLine("Cannot open file - " + typed);
        return 1;
    }
    // The file was opened only to see that it can be read; it is closed again because the spooler
    // works from a path. A bad name is thus reported before a missing printer.
    readable.reset();
    fs::path spooler = findPrintSpooler();
    if (spooler.empty()) {
        printLine(NO_PRINTER);
        return 1;
    }
    std::string output;
    // The spooler takes a path: the file's own, links inside the drive resolved.
    fs::path host = drives_.files(file.drive)->realPath(file.hostComponents);
    // An empty host path counts as a failure without starting the spooler.
    int status = host.empty() ? -1 : runPrintSpooler(spooler, host, output);
    if (!output.empty()) print(output);
    if (status != 0) {
        printLine("The printer did not accept " + file.dosPath());
        return 1;
    }
    printLine(file.dosPath() + " has been queued for printing");
    return 0;
}

// Returns the line without its line end. The echo is done here, key by key, so whatever changes
// line must change the screen to match.
std::string CommandInterpreter::readInputLine() {
    std::string line;
    for (;;) {
        uint16_t key = machine_.readKeyBios();
        auto c = static_cast<uint8_t>(key & 0xFF);
        if (c == 13) {
            print("\n");
            return line;
        }
        if (c == 8) {
            if (!line.empty()) {
                line.pop_back();
                // Steps back, overwrites the character with a blank and steps back again, as a
                // backspace alone only moves the cursor.
                print("\b \b");
            }
        } else if (c == 27) {
            // Esc drops what was typed but stays in this loop: a backslash marks the abandoned
            // line, and typing goes on below it without a new prompt.
            print("\\\n");
            line.clear();
        } else if (c == 3) {
            print("^C\n");
            // Ctrl-C gives an empty line, which run ignores, so interactive just prompts again.
            return {};
        } else if (c >= 32 && c != 0xE0 && line.size() < MAX_INPUT_LINE) {
            // Control characters and keys without a character, whose low byte is 0 or 0xE0, do not
            // get this far. The character 0xE0 itself therefore cannot be typed.
            line += static_cast<char>(c);
            print(std::string(1, static_cast<char>(c)));
        }
    }
}

void CommandInterpreter::interactive() {
    // An EXIT run earlier through run may have left the flag set, which would end the loop before
    // the first prompt.
    exitRequested_ = false;
    while (!exitRequested_) {
        print("\n" + prompt());
        std::string line = readInputLine();
        // The status is not used here; a failed command has printed its message, and the loop goes
        // on.
        run(line);
    }
    // Cleared again, so the EXIT that ended this session is not seen as a request by the caller.
    exitRequested_ = false;
}

}  // namespace dos
