// The commands of the interpreter: DIR (interpreter_dir.cpp), CD, drive change, TYPE, MORE, MD,
// RD, DEL, REN, CLS, VER, ECHO, SET, DATE, TIME, VOL, HELP, EXIT, COPY, PRINT and EXPAND; the
// prompt with its line editing. Devices are in interpreter_devices.cpp, redirections and pipes
// in redirection.cpp.
#include "platform/dos/messages.h"
#include "platform/shell/interpreter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <deque>
#include <unordered_map>

#include "platform/dos/expand.h"
#include "platform/shell/interpreter_support.h"
#include "platform/dos/text_file.h"
#include "platform/firmware/firmware.h"
#include "platform/pc/machine.h"

namespace fs = std::filesystem;

namespace dos {

namespace {

using namespace messages;
using namespace shell;

constexpr std::string_view ONTO_ITSELF = "File cannot be copied onto itself";
constexpr std::string_view NO_PRINTER = "No printer is available on this system";
constexpr std::string_view VERSION_TEXT = "DOS command interpreter of the simulated PC, version 1.10";
constexpr size_t MAX_INPUT_LINE = 127;
constexpr size_t MAX_HISTORY = 32;

std::vector<std::string> withoutSwitches(const std::vector<std::string>& args) {
    std::vector<std::string> out;
    for (const auto& a : args)
        if (!isSwitch(a)) out.push_back(a);
    return out;
}

std::string fileCountLine(int n) {
    char line[48];
    std::snprintf(line, sizeof line, "%9d file(s) copied", n);
    return line;
}

// Whether an entry with these attributes shows under a search attribute mask.
bool shownUnder(const DirEntry& e, uint8_t mask) {
    uint8_t special = e.attribute() & (ATTRIBUTE_HIDDEN | ATTRIBUTE_SYSTEM | ATTRIBUTE_DIRECTORY);
    return (special & ~mask) == 0;
}

// COPY's and REN's renaming template: every '?' of the target form takes the source's character.
std::string applyTemplate(std::string_view templateName, std::string_view sourceDosName) {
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
    explicit TargetNames(const std::vector<DirEntry>& entries) : entries_(entries.begin(), entries.end()) {
        for (size_t i = 0; i < entries_.size(); ++i) {
            byDosName_.emplace(entries_[i].dosName, i);
            byHostName_.emplace(upperCase(entries_[i].hostName), i);
        }
    }
    const DirEntry* named(std::string_view name) const {
        std::string upper = upperCase(name);
        if (auto it = byDosName_.find(upper); it != byDosName_.end()) return &entries_[it->second];
        if (auto it = byHostName_.find(upper); it != byHostName_.end()) return &entries_[it->second];
        return nullptr;
    }
    void add(const std::string& hostName) {
        DirEntry e;
        e.hostName = hostName;
        e.dosName = upperCase(hostName);
        entries_.push_back(e);
        byDosName_.emplace(e.dosName, entries_.size() - 1);
        byHostName_.emplace(e.dosName, entries_.size() - 1);
    }

private:
    std::deque<DirEntry> entries_;
    std::unordered_map<std::string, size_t> byDosName_, byHostName_;  // the first entry of each name
};

}  // namespace

CommandInterpreter::CommandInterpreter(pc::Machine& machine, DriveTable& drives,
                                       std::shared_ptr<const PrintSpooler> printer)
    : machine_(machine), drives_(drives), printer_(std::move(printer)) {
    environment_.emplace_back("COMSPEC", "C:\\COMMAND.COM");
}

void CommandInterpreter::print(std::string_view text) {
    if (output_)
        output_->append(text);
    else
        machine_.standardOutput(text);
}

void CommandInterpreter::console(std::string_view text) { machine_.standardOutput(text); }

uint16_t CommandInterpreter::readKey() { return pc::firmwareOf(machine_).keyboard().readBios(); }

std::string CommandInterpreter::variable(std::string_view name) const {
    std::string upper = upperCase(name);
    for (const auto& [n, v] : environment_)
        if (n == upper) return v;
    return {};
}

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

void CommandInterpreter::breakPoint() {
    if (!interactive_) return;
    // The window hands over the keys pressed meanwhile.
    if (pc::Host* host = machine_.host()) host->frame();
    const auto& buffer = pc::firmwareOf(machine_).keyboard().state().buffer;
    if (buffer.empty()) return;
    uint16_t key = buffer.front();
    if (isBreakKey(key)) {
        readKey();
        console("^C\n");
        throw Interrupted{};
    }
}

void CommandInterpreter::pauseForKey(std::string_view message) {
    console(message);
    uint16_t key = readKey();
    if (isBreakKey(key)) {
        console("^C\n");
        throw Interrupted{};
    }
}

int CommandInterpreter::run(std::string_view line) {
    interrupted_ = false;
    try {
        return dispatch(line);
    } catch (const Interrupted&) {
        interrupted_ = true;
        return 1;
    } catch (const Aborted&) {
        interrupted_ = true;
        return 1;
    }
}

int CommandInterpreter::dispatch(std::string_view line) {
    std::string_view text = trim(line);
    if (text.empty()) return 0;

    // A drive change: "C:" alone.
    if (text.size() == 2 && text[1] == ':') return changeDrive(text[0]);

    size_t wordEnd = 0;
    while (wordEnd < text.size() && isAlphanumeric(text[wordEnd])) ++wordEnd;
    std::string word = upperCase(text.substr(0, wordEnd));
    std::string_view rest = text.substr(wordEnd);
    if (word.empty() || (!rest.empty() && rest.front() == ':')) {
        printLine(BAD_COMMAND);
        return 1;
    }
    Arguments args = splitArguments(rest);
    // "DIR /?": the command's usage (ECHO and PRINT take the text as it stands).
    if (word != "ECHO" && word != "REM" && !args.empty() && args[0] == "/?" && usage(word)) return 0;

    if (word == "DIR") return dir(args);
    if (word == "CD" || word == "CHDIR") return changeDirectoryCommand(args);
    if (word == "TYPE") return type(args);
    if (word == "MORE") return more(args);
    if (word == "MD" || word == "MKDIR") return makeDirectory(args);
    if (word == "RD" || word == "RMDIR") return removeDirectory(args);
    if (word == "DEL" || word == "ERASE") return erase(args);
    if (word == "REN" || word == "RENAME") return rename(args);
    if (word == "CLS") return clearScreen();
    if (word == "SET") return set(trim(rest));
    if (word == "DATE") return date(args);
    if (word == "TIME") return time(args);
    if (word == "VOL") return volume(args);
    if (word == "VER") {
        printLine("\n" + std::string(VERSION_TEXT));
        return 0;
    }
    if (word == "ECHO") {
        // ECHO keeps its text as typed after the one separator.
        if (rest.empty()) {
            printLine("ECHO is on");
        } else {
            printLine(rest.substr(1));
        }
        return 0;
    }
    if (word == "REM") return 0;
    if (word == "HELP") {
        if (!args.empty() && usage(upperCase(args[0]))) return 0;
        return help();
    }
    if (word == "EXIT") {
        exitRequested_ = true;
        return 0;
    }
    if (word == "COPY") return copy(args);
    if (word == "PRINT") return printFile(trim(rest));
    if (word == "EXPAND") {
        std::string report;
        int status = expandCommand(drives_, withoutSwitches(args), report);
        print(report);
        return status;
    }
    printLine(BAD_COMMAND);
    return 1;
}

int CommandInterpreter::changeDrive(char letter) {
    int d = (letter >= 'a' && letter <= 'z') ? letter - 'a' : letter - 'A';
    if (!drives_.mounted(d)) {
        printLine(INVALID_DRIVE);
        return 1;
    }
    drives_.select(d);
    return 0;
}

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
        Resolved here;
        here.drive = d;
        here.exists = true;
        here.dosComponents = drives_.drive(d)->dosComponents;
        printLine(here.dosPath());
        return 0;
    }
    Resolved target;
    int e = drives_.resolve(args[0], target);
    if (e == ERROR_INVALID_DRIVE) {
        printLine(INVALID_DRIVE);
        return 1;
    }
    std::string joined;
    for (const auto& c : target.dosComponents) joined += (joined.empty() ? "" : "\\") + c;
    if (e != ERROR_NONE || !target.isDirectory() || joined.size() > MAX_DIRECTORY_LENGTH || deviceOfPath(args[0])) {
        printLine(INVALID_DIRECTORY);
        return 1;
    }
    Drive* drive = drives_.drive(target.drive);
    drive->hostComponents = target.hostComponents;
    drive->dosComponents = target.dosComponents;
    return 0;
}

int CommandInterpreter::makeDirectory(const Arguments& args) {
    if (args.empty()) {
        printLine(REQUIRED_PARAMETER_MISSING);
        return 1;
    }
    Resolved target;
    int e = drives_.resolve(args[0], target);
    if (e == ERROR_INVALID_DRIVE) {
        printLine(INVALID_DRIVE);
        return 1;
    }
    std::string name = e == ERROR_FILE_NOT_FOUND ? newDosName(target.missingName) : std::string();
    if (name.empty() || isDeviceName(name) || !drives_.writableDirectory(target.drive, target.hostComponents) ||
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
    int e = drives_.resolve(args[0], target);
    if (e == ERROR_INVALID_DRIVE) {
        printLine(INVALID_DRIVE);
        return 1;
    }
    if (e != ERROR_NONE || !target.isDirectory() || target.isRoot || deviceOfPath(args[0])) {
        printLine(NOT_REMOVED);
        return 1;
    }
    // The current directory of its drive, or a directory above it, stays.
    const auto& current = drives_.drive(target.drive)->hostComponents;
    if (current.size() >= target.hostComponents.size() &&
        std::equal(target.hostComponents.begin(), target.hostComponents.end(), current.begin())) {
        printLine("Attempt to remove current directory - " + args[0]);
        return 1;
    }
    Components parent = target.parentComponents();
    if (!drives_.writableDirectory(target.drive, parent) ||
        drives_.files(target.drive)->removeDirectory(parent, target.hostComponents.back()) != 0) {
        printLine(NOT_REMOVED);
        return 1;
    }
    return 0;
}

int CommandInterpreter::erase(const Arguments& all) {
    Arguments args = withoutSwitches(all);
    if (args.empty()) {
        printLine(REQUIRED_PARAMETER_MISSING);
        return 1;
    }
    if (deviceOfPath(args[0])) {
        printLine(ACCESS_DENIED);
        return 1;
    }
    Resolved where;
    std::string pattern;
    int e = drives_.resolve(args[0], where);
    if (e == ERROR_NONE && where.isDirectory()) {
        pattern = "*.*";
    } else if (e == ERROR_NONE) {
        pattern = where.entry.dosName;
        SplitPath split = splitLastComponent(args[0]);
        e = drives_.resolve(split.directory, where);
    } else if (e == ERROR_FILE_NOT_FOUND && hasWildcards(where.missingName)) {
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
        uint8_t answer = static_cast<uint8_t>(pc::firmwareOf(machine_).keyboard().readBios() & 0xFF);
        print(std::string(1, static_cast<char>(answer >= 32 && answer < 127 ? answer : ' ')) + "\n");
        if (answer != 'Y' && answer != 'y') return 1;
    }
    int deleted = 0;
    bool denied = false;
    DriveFs* files = drives_.files(where.drive);
    for (const auto& entry : drives_.list(where.drive, where.hostComponents)) {
        machine_.noteProgress();
        if (!shownUnder(entry, 0) || !matchesSearch(form, entry.dosName)) continue;
        if (entry.readOnly || !drives_.writableDirectory(where.drive, where.hostComponents) ||
            files->removeFile(where.hostComponents, entry.hostName) != 0) {
            denied = true;
            continue;
        }
        ++deleted;
    }
    if (denied) printLine(ACCESS_DENIED);
    if (deleted == 0 && !denied) printLine(FILE_NOT_FOUND);
    return denied || deleted == 0 ? 1 : 0;
}

int CommandInterpreter::rename(const Arguments& args) {
    static constexpr std::string_view DUPLICATE = "Duplicate file name or file not found";
    if (args.size() < 2) {
        printLine(REQUIRED_PARAMETER_MISSING);
        return 1;
    }
    if (args.size() > 2) {
        printLine("Too many parameters - " + args[2]);
        return 1;
    }
    // The new name is a name only: the file stays in its directory.
    if (args[1].find_first_of("\\/:") != std::string::npos) {
        printLine("Invalid parameter - " + args[1]);
        return 1;
    }
    if (deviceOfPath(args[0]) || isDeviceName(args[1])) {
        printLine(DUPLICATE);
        return 1;
    }
    SplitPath split = splitLastComponent(args[0]);
    Resolved where;
    int e = drives_.resolve(split.directory, where);
    if (e == ERROR_INVALID_DRIVE) {
        printLine(INVALID_DRIVE);
        return 1;
    }
    if (e != ERROR_NONE || !where.isDirectory()) {
        printLine(PATH_NOT_FOUND);
        return 1;
    }
    if (!drives_.writableDirectory(where.drive, where.hostComponents)) {
        printLine(ACCESS_DENIED);
        return 1;
    }
    std::string form = searchForm(split.name.empty() ? std::string_view("*.*") : std::string_view(split.name));
    std::vector<DirEntry> entries = drives_.list(where.drive, where.hostComponents);
    DriveFs* files = drives_.files(where.drive);
    int renamed = 0;
    bool failed = false;
    for (const auto& entry : std::vector<DirEntry>(entries)) {
        if (!shownUnder(entry, ATTRIBUTE_DIRECTORY) || !matchesSearch(form, entry.dosName)) continue;
        std::string name = hasWildcards(args[1]) ? applyTemplate(args[1], entry.dosName) : newDosName(args[1]);
        if (name.empty() || isDeviceName(name)) {
            failed = true;
            continue;
        }
        if (name == entry.dosName && equalsIgnoreCase(name, entry.hostName) && name != entry.hostName) {
            // Only the case of the host name changes: DOS sees the same name.
            failed = true;
            continue;
        }
        const TargetNames now(drives_.list(where.drive, where.hostComponents));
        if (now.named(name) || files->renameEntry(where.hostComponents, entry.hostName, name) != 0) {
            failed = true;
            continue;
        }
        ++renamed;
    }
    if (failed || renamed == 0) {
        printLine(DUPLICATE);
        return 1;
    }
    return 0;
}

int CommandInterpreter::clearScreen() {
    if (machine_.vga().mode() != 0x03) return 0;
    pc::Registers r;
    r.ax = 0x0600;  // scroll up, whole window
    r.bx = 0x0700;  // grey on black
    r.cx = 0x0000;
    r.dx = 0x184F;  // row 24, column 79
    machine_.interrupt(0x10, r);
    pc::firmwareOf(machine_).videoBios().setTextPosition(1, 1);
    machine_.noteTextPosition(1);
    screenCleared_ = true;
    return 0;
}

int CommandInterpreter::set(std::string_view rest) {
    if (rest.empty()) {
        for (const auto& [name, value] : environment_) printLine(name + "=" + value);
        return 0;
    }
    size_t equals = rest.find('=');
    if (equals == std::string_view::npos || equals == 0) {
        printLine("Syntax error");
        return 1;
    }
    std::string name = upperCase(trim(rest.substr(0, equals)));
    std::string value(rest.substr(equals + 1));
    auto it = std::find_if(environment_.begin(), environment_.end(), [&](const auto& p) { return p.first == name; });
    if (value.empty()) {
        if (it != environment_.end()) environment_.erase(it);
        return 0;
    }
    if (it != environment_.end())
        it->second = value;
    else
        environment_.emplace_back(name, value);
    return 0;
}

int CommandInterpreter::volume(const Arguments& args) {
    int d = drives_.current();
    if (!args.empty()) {
        std::string_view rest;
        d = parseDrivePrefix(args[0], rest);
        if (d < 0 || !rest.empty()) {
            printLine("Invalid parameter - " + args[0]);
            return 1;
        }
    }
    if (!drives_.mounted(d)) {
        printLine(INVALID_DRIVE);
        return 1;
    }
    print(std::string("\n Volume in drive ") + static_cast<char>('A' + d) + " has no label\n");
    return 0;
}

// DATE and TIME show the machine's clock, which follows the host's; a new date or time typed
// is checked and then answered: the machine does not set the host's clock.
int CommandInterpreter::date(const Arguments& args) {
    auto seconds = static_cast<std::time_t>(machine_.wallClockSeconds());
    std::tm tm {};
    gmtime_r(&seconds, &tm);
    static constexpr const char* DAYS[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    char shown[64];
    std::snprintf(shown, sizeof shown, "Current date is %s %02d-%02d-%04d\n", DAYS[tm.tm_wday], tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_year + 1900);
    std::string typed = args.empty() ? std::string() : args[0];
    if (args.empty()) print(shown);
    for (;;) {
        if (args.empty()) {
            print("Enter new date (mm-dd-yy): ");
            if (!readStandardLine(typed)) return 0;
        }
        typed = std::string(trim(typed));
        if (typed.empty()) return 0;
        if (validDate(typed)) {
            printLine(CLOCK_KEPT);
            return 0;
        }
        printLine("Invalid date");
        if (!args.empty()) return 1;
    }
}

int CommandInterpreter::time(const Arguments& args) {
    auto seconds = static_cast<std::time_t>(machine_.wallClockSeconds());
    std::tm tm {};
    gmtime_r(&seconds, &tm);
    int hour = tm.tm_hour % 12;
    if (hour == 0) hour = 12;
    char shown[64];
    std::snprintf(shown, sizeof shown, "Current time is %2d:%02d:%02d.%02u%c\n", hour, tm.tm_min, tm.tm_sec,
                  machine_.wallClockNanoFraction() / 10000000u, tm.tm_hour < 12 ? 'a' : 'p');
    std::string typed = args.empty() ? std::string() : args[0];
    if (args.empty()) print(shown);
    for (;;) {
        if (args.empty()) {
            print("Enter new time: ");
            if (!readStandardLine(typed)) return 0;
        }
        typed = std::string(trim(typed));
        if (typed.empty()) return 0;
        if (validTime(typed)) {
            printLine(CLOCK_KEPT);
            return 0;
        }
        printLine("Invalid time");
        if (!args.empty()) return 1;
    }
}

std::string CommandInterpreter::writeCopy(int sourceDrive, const Components& source, int targetDrive,
                                          const Components& targetDirectory, const std::string& targetName,
                                          bool targetMayExist, CopyTarget& known, PendingFile& pending) {
    DriveFs* targetFiles = drives_.files(targetDrive);
    if (!known.checked) {
        if (!drives_.writableDirectory(targetDrive, targetDirectory)) return std::string(ACCESS_DENIED);
        known.space.reset();
    }
    if (targetMayExist) {
        Components target = targetDirectory;
        target.push_back(targetName);
        if (auto there = targetFiles->stat(target); there && (there->mode & 0222) == 0)
            return std::string(ACCESS_DENIED);
    }

    Fd in = drives_.files(sourceDrive)->openRead(source);
    if (!in && errno == EACCES) return std::string(ACCESS_DENIED);
    struct stat st {};
    if (!in || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return "File not found - " + (source.empty() ? std::string() : source.back());
    if (!known.checked) known.space = targetFiles->freeSpace(targetDirectory);
    known.checked = true;
    auto size = static_cast<uint64_t>(st.st_size);
    if (known.space && *known.space < size) return std::string(INSUFFICIENT_SPACE);
    if (known.space) *known.space -= size;

    // The copy is written without a name and takes the target's only when complete.
    std::unique_ptr<NewFile> out = targetFiles->createFile(targetDirectory);
    if (!out) {
        pending.result = errno;
        return errno == ENOSPC ? std::string(INSUFFICIENT_SPACE) : std::string(ACCESS_DENIED);
    }
    std::string problem;
    char block[64 * 1024];
    for (;;) {
        ssize_t n = ::read(in.get(), block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            problem = "Read error";
            break;
        }
        if (n == 0) break;
        machine_.noteProgress();
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out->fd(), block + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                problem = (w < 0 && (errno == ENOSPC || errno == EDQUOT)) || w == 0 ? std::string(INSUFFICIENT_SPACE)
                                                                                    : std::string("Write error");
                break;
            }
            done += w;
        }
        if (!problem.empty()) break;
    }
    if (!problem.empty()) return problem;
    // DOS keeps the source's date and time on the copy.
    pending.file = std::move(out);
    pending.name = targetName;
    pending.mode = 0644;
    pending.hasTimes = true;
    pending.times[0] = st.st_atim;
    pending.times[1] = st.st_mtim;
    pending.result = 0;
    return {};
}

std::string CommandInterpreter::commitProblem(int e) {
    if (e == ENOSPC || e == EDQUOT) return std::string(INSUFFICIENT_SPACE);
    if (e == EIO) return "Write error";
    if (e != 0) return "File creation error";
    return {};
}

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
    auto fail = [&](std::string_view message) {
        printLine(message);
        printLine(fileCountLine(0));
        return 1;
    };
    // A device as the source: what it gives is the one file copied.
    if (auto device = deviceOfPath(sourceArg)) return copyFromDevice(*device, args.size() > 1 ? args[1] : std::string());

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
        if (e == ERROR_NONE) shownDirectory = sourceArg + (sourceArg.back() == '\\' || sourceArg.back() == '/' ? "" : "\\");
        for (const auto& entry : drives_.list(src.drive, src.hostComponents))
            if (shownUnder(entry, 0) && matchesSearch(form, entry.dosName)) {
                Components host = src.hostComponents;
                host.push_back(entry.hostName);
                sources.push_back({entry, std::move(host)});
            }
        several = true;
    } else if (e == ERROR_INVALID_DRIVE) {
        return fail(INVALID_DRIVE);
    } else if (e == ERROR_PATH_NOT_FOUND) {
        return fail(PATH_NOT_FOUND);
    }
    if (sources.empty()) return fail(std::string(FILE_NOT_FOUND) + " - " + sourceArg);

    // A device as the target: each file's bytes are written to it.
    std::string targetArg = args.size() > 1 ? args[1] : std::string();
    if (auto device = deviceOfPath(targetArg)) {
        std::vector<std::pair<int, Components>> files;
        for (const auto& s : sources) files.emplace_back(src.drive, s.host);
        return copyToDevice(files, *device);
    }

    // The target: a directory (each file keeps its name), a file name, or a renaming pattern.
    Resolved dst;
    int de = drives_.resolve(targetArg, dst);
    Components targetDirectory;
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
            fixedName = newDosName(dst.missingName);
            if (fixedName.empty()) return fail("Invalid filename - " + targetArg);
        }
    } else if (de == ERROR_INVALID_DRIVE) {
        return fail(INVALID_DRIVE);
    } else {
        return fail(INVALID_DIRECTORY);
    }
    if (!fixedName.empty() && sources.size() > 1) return fail("Cannot copy several files into one file - " + targetArg);

    int copied = 0;
    std::string problem;
    // The target directory is read once; the files copied into it are added as they are made.
    TargetNames existing(drives_.list(dst.drive, targetDirectory));
    // The files are written in batches: a batch's data goes to the disk in one flush, then each
    // file takes its name, and its source is shown as it does.
    DriveFs* targetFiles = drives_.files(dst.drive);
    std::vector<PendingFile> batch;
    std::vector<std::string> shown;
    uint64_t batchBytes = 0;
    CopyTarget known;
    auto commitBatch = [&] {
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
    bool sameDirectory = src.drive == dst.drive && src.hostComponents == targetDirectory;
    for (const auto& s : sources) {
        breakPoint();
        // A source that an earlier copy of the batch replaces is read once that copy is there.
        if (sameDirectory && std::any_of(batch.begin(), batch.end(), [&](const PendingFile& p) {
                return p.name == s.entry.hostName;
            }) && !commitBatch())
            break;
        std::string name = !fixedName.empty() ? fixedName
                           : !templateName.empty() ? applyTemplate(templateName, s.entry.dosName)
                                                   : s.entry.dosName;
        const DirEntry* there = existing.named(name);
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
            if (commitBatch()) problem = there && there->directory ? "File creation error" : ONTO_ITSELF;
            break;
        }
        std::string shownName = upperCase(shownDirectory) + s.entry.dosName;
        // A host file that the target name reaches only as its alias is some other file: it stays.
        if (there && reachedThroughAlias(*there)) {
            if (commitBatch()) {
                if (several) printLine(shownName);
                problem = ACCESS_DENIED;
            }
            break;
        }
        PendingFile pending;
        std::string written = writeCopy(src.drive, s.host, dst.drive, targetDirectory, targetName, there != nullptr, known, pending);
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
        if ((batch.size() >= COPY_BATCH_FILES || batchBytes >= COPY_BATCH_BYTES) && !commitBatch()) break;
    }
    // As on DOS, the files copied before the disk filled stay, and are counted.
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
    // Opened through the drive as every command opens a file; the spooler reads this very file.
    Fd opened;
    if (!deviceOfPath(typed) && drives_.resolve(typed, file) == ERROR_NONE && !file.isDirectory())
        opened = drives_.files(file.drive)->openRead(file.hostComponents);
    if (!opened) {
        printLine("Cannot open file - " + typed);
        return 1;
    }
    fs::path spooler = printer_ ? printer_->find() : fs::path();
    if (spooler.empty()) {
        printLine(NO_PRINTER);
        return 1;
    }
    std::string output;
    int status = printer_->printFile(spooler, opened.get(), output);
    if (!output.empty()) print(output);
    if (status != 0) {
        printLine("The printer did not accept " + file.dosPath());
        return 1;
    }
    printLine(file.dosPath() + " has been queued for printing");
    return 0;
}

// The prompt's line editing: printable keys are typed, Backspace and Left take one back, F1 and
// Right copy one character of the previous line (the template), F3 the rest of it, Esc drops
// the line, Up and Down walk through the lines typed before, Ctrl-C and Ctrl-Break give "^C".
std::string CommandInterpreter::readInputLine() {
    std::string line;
    const std::string templateLine = history_.empty() ? std::string() : history_.back();
    size_t recalled = history_.size();  // the history line shown; size() = the line being typed
    auto replaceLine = [&](const std::string& text) {
        for (size_t i = 0; i < line.size(); ++i) machine_.standardOutputErase();
        line = text.substr(0, MAX_INPUT_LINE);
        console(line);
    };
    auto typeCharacter = [&](char c) {
        if (line.size() >= MAX_INPUT_LINE) return;
        line += c;
        console(std::string(1, c));
    };
    for (;;) {
        uint16_t key = readKey();
        auto c = static_cast<uint8_t>(key & 0xFF);
        auto scanCode = static_cast<uint8_t>(key >> 8);
        if (isBreakKey(key)) {
            console("^C\n");
            return {};
        }
        if (c == 0 || c == 0xE0) {
            switch (scanCode) {
                case SCAN_F1:
                case SCAN_RIGHT:
                    if (line.size() < templateLine.size()) typeCharacter(templateLine[line.size()]);
                    break;
                case SCAN_F3:
                    while (line.size() < templateLine.size() && line.size() < MAX_INPUT_LINE)
                        typeCharacter(templateLine[line.size()]);
                    break;
                case SCAN_LEFT:
                    if (!line.empty()) {
                        line.pop_back();
                        machine_.standardOutputErase();
                    }
                    break;
                case SCAN_UP:
                    if (recalled > 0) replaceLine(history_[--recalled]);
                    break;
                case SCAN_DOWN:
                    if (recalled < history_.size()) {
                        ++recalled;
                        replaceLine(recalled < history_.size() ? history_[recalled] : std::string());
                    }
                    break;
                default: break;
            }
            continue;
        }
        if (c == 13) {
            console("\n");
            if (!trim(line).empty()) {
                if (history_.empty() || history_.back() != line) history_.push_back(line);
                if (history_.size() > MAX_HISTORY) history_.erase(history_.begin());
            }
            return line;
        }
        if (editTypedLine(c, line)) {
            if (c == 27) recalled = history_.size();
        } else if (c >= 32) {
            typeCharacter(static_cast<char>(c));
        }
    }
}

bool CommandInterpreter::editTypedLine(uint8_t c, std::string& line) {
    if (c == 8) {
        if (!line.empty()) {
            line.pop_back();
            machine_.standardOutputErase();
        }
        return true;
    }
    if (c == 27) {
        console("\\\n");
        line.clear();
        return true;
    }
    return false;
}

bool CommandInterpreter::readStandardLine(std::string& line) {
    line.clear();
    if (input_) {
        if (inputPosition_ >= input_->size()) return false;
        size_t end = input_->find('\n', inputPosition_);
        if (end == std::string::npos) end = input_->size();
        line = input_->substr(inputPosition_, end - inputPosition_);
        inputPosition_ = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (size_t z = line.find('\x1A'); z != std::string::npos) {
            line.resize(z);
            inputPosition_ = input_->size();
        }
        return true;
    }
    line = readInputLine();
    return true;
}

void CommandInterpreter::interactive() {
    exitRequested_ = false;
    bool wasInteractive = interactive_;
    interactive_ = true;
    // The shell's environment is its own: what SET changes goes with it.
    auto savedEnvironment = environment_;
    while (!exitRequested_) {
        print(screenCleared_ ? prompt() : "\n" + prompt());
        screenCleared_ = false;
        std::string line = readInputLine();
        runTyped(line);
        std::string problem = drives_.endCommand();
        if (!problem.empty()) printLine(problem);
    }
    environment_ = std::move(savedEnvironment);
    interactive_ = wasInteractive;
    exitRequested_ = false;
}

}  // namespace dos
