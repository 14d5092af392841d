// The devices as the interpreter's commands meet them (CON, NUL, PRN and LPTn, AUX and COMn),
// DOS's device errors with their Abort, Retry, Fail? answer, and the commands that read text:
// TYPE and MORE.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/dos/messages.h"
#include "platform/dos/text_file.h"
#include "platform/pc/machine.h"
#include "platform/shell/interpreter.h"
#include "platform/shell/interpreter_support.h"

namespace dos {

namespace {

using namespace shell;

// Used by more() to work out how many screen rows a long line fills once it wraps.
constexpr int SCREEN_COLUMNS = 80;
constexpr int MORE_PAGE_ROWS = 24;  // the 25th row holds "-- More --"

// Changes ASCII letters only; other bytes come back as they are, so a key without a character (0)
// matches none of the answers criticalError() looks for.
char upperKey(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c); }

// Takes digits off the front of s and leaves the rest for the caller, which has to reject what is
// left over: "123" read with maxDigits 2 gives 12 and leaves "3", which then fails as a separator.
// The digit limit also keeps value far from overflow. Returns false when s does not begin with a
// digit.
bool readNumber(std::string_view& s, int& value, int maxDigits) {
    int digits = 0;
    value = 0;
    while (!s.empty() && s.front() >= '0' && s.front() <= '9' && digits < maxDigits) {
        value = value * 10 + (s.front() - '0');
        s.remove_prefix(1);
        ++digits;
    }
    return digits > 0;
}

}  // namespace

namespace shell {

// Reads month, day and year in that order, eating s from the front as it goes. The two separators
// need not be the same character, so "1-15/92" passes.
bool validDate(std::string_view s) {
    int month = 0, day = 0, year = 0;
    auto separator = [&] {
        if (s.empty() || (s.front() != '-' && s.front() != '/' && s.front() != '.')) return false;
        s.remove_prefix(1);
        return true;
    };
    std::string_view yearStart;
    if (!readNumber(s, month, 2) || !separator() || !readNumber(s, day, 2) || !separator()) return false;
    yearStart = s;
    if (!readNumber(s, year, 4) || !s.empty()) return false;
    // The length of the text decides, not the value: "92" becomes 1992 and "05" becomes 2005,
    // while "0092" stays 92 and fails the range check below.
    if (yearStart.size() <= 2) year += year >= 80 ? 1900 : 2000;
    if (year < 1980 || year > 2099 || month < 1 || month > 12 || day < 1) return false;
    static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // February gets its 29th day by the Gregorian rule: 2000 is a leap year because it divides by
    // 400, and 2100 would not be one. The month has been checked above, so the index stays inside
    // DAYS.
    int last = DAYS[month - 1] + (month == 2 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0) ? 1 : 0);
    return day <= last;
}

// Only the hour is required. "9", "9:30" and "9:30p" all pass, because a part that is absent
// counts as good and leaves its value at 0.
bool validTime(std::string_view s) {
    int hour = 0, minute = 0, second = 0, hundredths = 0;
    if (!readNumber(s, hour, 2)) return false;
    // A missing separator means the part was left out, which is no error; once the separator is
    // there, one or two digits within the limit must follow.
    auto part = [&](char separator, int& value, int limit) {
        if (s.empty() || (s.front() != ':' && s.front() != separator)) return true;
        s.remove_prefix(1);
        return readNumber(s, value, 2) && value <= limit;
    };
    if (!part(':', minute, 59) || !part(':', second, 59) || !part('.', hundredths, 99)) return false;
    // With an a or p suffix the hour must be 1 to 12, so "13:00p" fails although "13:00" alone is
    // good.
    if (!s.empty() && (s.front() == 'a' || s.front() == 'A' || s.front() == 'p' || s.front() == 'P')) {
        if (hour < 1 || hour > 12) return false;
        s.remove_prefix(1);
    }
    // Anything still unread, such as a third digit or a letter after the suffix, makes the time
    // invalid.
    return s.empty() && hour <= 23;
}

}  // namespace shell

// Asks until one of the offered keys is pressed, in either case, and returns the choice. Abort
// does not return: it leaves by throwing Aborted, so callers handle Retry, Fail and, where
// ignorable is set, Ignore.
CommandInterpreter::DeviceAnswer CommandInterpreter::criticalError(const std::string& message, bool ignorable) {
    // A device that is not ready may be ignored (its data is dropped and the command goes on);
    // a read or write fault offers no Ignore.
    console(message + (ignorable ? "\nAbort, Retry, Ignore, Fail?" : "\nAbort, Retry, Fail?"));
    for (;;) {
        uint16_t key = readKey();
        char answer = upperKey(static_cast<uint8_t>(key & 0xFF));
        if (answer != 'A' && answer != 'R' && answer != 'F' && (answer != 'I' || !ignorable)) continue;
        console(std::string(1, answer) + "\n");
        if (answer == 'A') throw Aborted{};
        return answer == 'R' ? DeviceAnswer::Retry : answer == 'I' ? DeviceAnswer::Ignore : DeviceAnswer::Fail;
    }
}

// Returns true when the command may go on, which includes data the user chose to ignore, and false
// after Fail. Errors have been shown and answered by then, so callers print no message of their
// own.
bool CommandInterpreter::writeDevice(const Device& device, std::string_view data) {
    switch (device.kind) {
    case DeviceKind::Console: console(data); return true;
    case DeviceKind::Null: return true;
    case DeviceKind::Printer:
        for (;;) {
            // Nothing to print succeeds without looking for a printer, so an empty file sent to
            // PRN raises no device error.
            if (data.empty()) return true;
            // The spooler is looked up again on each pass, so Retry can succeed once a printer has
            // turned up.
            std::filesystem::path spooler = printer_ ? printer_->find() : std::filesystem::path();
            std::string output;
            if (!spooler.empty() && printer_->printData(spooler, data, output) == 0) return true;
            // No spooler is a printer that is not there (not ready); one that refuses the
            // data is a write fault.
            DeviceAnswer answer = spooler.empty()
                                      ? criticalError("Not ready error writing device " + device.name, true)
                                      : criticalError("Write fault error writing device " + device.name, false);
            // Only the not ready question offers Ignore, so a refused write ends here as a failure
            // unless it is retried.
            if (answer != DeviceAnswer::Retry) return answer == DeviceAnswer::Ignore;
        }
    case DeviceKind::Serial:
        // No serial port answers on this PC.
        while (criticalError("Write fault error writing device " + device.name, false) == DeviceAnswer::Retry) {}
        return false;
    }
    return false;
}

// An empty string is a good read that gave no data, as from NUL; nullopt means the user answered
// Fail. A Ctrl-C at the console throws Interrupted, so it is not taken for either.
std::optional<std::string> CommandInterpreter::readDevice(const Device& device) {
    switch (device.kind) {
    case DeviceKind::Console: {
        std::optional<std::string> text = readConsoleText();
        if (!text) throw Interrupted{};
        return text;
    }
    case DeviceKind::Null: return std::string();
    case DeviceKind::Printer:
    case DeviceKind::Serial:
        while (criticalError("Read fault error reading device " + device.name, false) == DeviceAnswer::Retry) {}
        return std::nullopt;
    }
    return std::nullopt;
}

// Collects typed lines until Ctrl-Z or F6 is followed by Enter. Finished lines are in text and the
// one being edited is in line, so editing cannot reach back into a line already entered. Returns
// nullopt on a break key, dropping what was typed.
std::optional<std::string> CommandInterpreter::readConsoleText() {
    std::string text, line;
    bool ended = false;  // Ctrl-Z or F6 typed: Enter ends the input
    for (;;) {
        uint16_t key = readKey();
        auto c = static_cast<uint8_t>(key & 0xFF);
        auto scanCode = static_cast<uint8_t>(key >> 8);
        if (isBreakKey(key)) {
            console("^C\n");
            return std::nullopt;
        }
        if (c == 13) {
            console("\n");
            text += line;
            // The line with the Ctrl-Z is kept without a line end: "ab", Enter, "cd", Ctrl-Z,
            // Enter gives "ab\r\ncd".
            if (ended) return text;
            text += "\r\n";
            line.clear();
        } else if (ended) {
            continue;
        } else if (c == 0x1A || ((c == 0 || c == 0xE0) && scanCode == SCAN_F6)) {
            console("^Z");
            ended = true;
        } else if (editTypedLine(c, line)) {
            continue;
        } else if (c >= 32 && c != 0xE0 && line.size() < 127) {
            line += static_cast<char>(c);
            console(std::string(1, static_cast<char>(c)));
        }
    }
}

// Gives nullopt both when the file cannot be opened and when a read fails midway; the part read so
// far is dropped, so callers never see a cut-off file as a whole one.
std::optional<std::string> CommandInterpreter::readWholeFile(int drive, const Components& path) {
    Fd in = drives_.files(drive)->openRead(path);
    if (!in) return std::nullopt;
    std::string data;
    char block[64 * 1024];
    for (;;) {
        ssize_t n = ::read(in.get(), block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) return data;
        data.append(block, static_cast<size_t>(n));
    }
}

// Returns an empty string on success, else the message to print. The data goes to a file created
// in the directory without its name, and commit() gives it that name only after everything has
// been written.
std::string CommandInterpreter::writeNewFile(int drive, const Components& directory, const std::string& hostName,
                                             std::string_view data) {
    using namespace messages;
    if (isDeviceName(hostName) || !drives_.writableDirectory(drive, directory)) return std::string(ACCESS_DENIED);
    DriveBackend* files = drives_.files(drive);
    Components target = directory;
    target.push_back(hostName);
    // An existing target is refused when it is a directory or when its mode has no write bit for
    // owner, group or others.
    if (auto there = files->stat(target); there && ((there->mode & 0222) == 0 || there->directory))
        return std::string(ACCESS_DENIED);
    auto space = files->freeSpace(directory);
    // Checked early to avoid a useless write. When the free space is not known the check is
    // skipped, and a full disk shows up in the write loop instead.
    if (space && *space < data.size()) return std::string(INSUFFICIENT_SPACE);
    std::unique_ptr<NewFile> out = files->createFile(directory);
    if (!out) return errno == ENOSPC ? std::string(INSUFFICIENT_SPACE) : std::string(ACCESS_DENIED);
    // write() may take only part of the data, so done moves on by what was accepted and the rest
    // is offered again; an interrupted call is repeated.
    for (size_t done = 0; done < data.size();) {
        ssize_t w = ::write(out->fd(), data.data() + done, data.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0)
            return (w == 0 || errno == ENOSPC || errno == EDQUOT) ? std::string(INSUFFICIENT_SPACE) : "Write error";
        done += static_cast<size_t>(w);
    }
    int e = out->commit(hostName, 0644);
    if (e == ENOSPC || e == EDQUOT) return std::string(INSUFFICIENT_SPACE);
    if (e != 0) return "File creation error";
    return {};
}

// Copies one device to a file or to another device and returns the command's status. Whatever goes
// wrong, the count line still comes out, with 0.
int CommandInterpreter::copyFromDevice(const Device& source, const std::string& targetArg, bool asciiTarget) {
    using namespace messages;
    // An empty message prints only the count; it serves where readDevice() or writeDevice() has
    // already put the error to the user.
    auto fail = [&](std::string_view message) {
        if (!message.empty()) printLine(message);
        printLine(fileCountLine(0));
        return 1;
    };
    std::optional<Device> targetDevice = deviceOfPath(targetArg);
    Resolved dst;
    std::string name;
    if (!targetDevice) {
        // The target is checked before the device is read, so nothing is typed in vain.
        int de = drives_.resolve(targetArg, dst);
        if (de == ERROR_INVALID_DRIVE) return fail(INVALID_DRIVE);
        if (de == ERROR_NONE && dst.isDirectory()) return fail("Cannot copy a device into a directory - " + targetArg);
        // An existing file keeps its host name, so it is replaced under the spelling it has; a
        // missing one gets a new name made from what was typed.
        if (de == ERROR_NONE) {
            name = dst.hostComponents.back();
        } else if (de == ERROR_FILE_NOT_FOUND && !hasWildcards(dst.missingName)) {
            name = newDosName(dst.missingName);
            if (name.empty()) return fail("Invalid filename - " + targetArg);
        } else if (targetArg.empty()) {
            return fail(REQUIRED_PARAMETER_MISSING);
        } else {
            return fail(INVALID_DIRECTORY);
        }
        if (!drives_.writableDirectory(dst.drive, dst.parentComponents())) return fail(ACCESS_DENIED);
    }
    std::optional<std::string> data = readDevice(source);
    if (!data) return fail({});
    if (targetDevice) {
        if (!writeDevice(*targetDevice, *data)) return fail({});
    } else {
        // What a device gives is text: the file gets DOS's closing Ctrl-Z unless /B says not (a
        // device that gave nothing, as NUL, makes an empty file).
        if (asciiTarget && !data->empty()) *data += '\x1A';
        std::string problem = writeNewFile(dst.drive, dst.parentComponents(), name, *data);
        if (!problem.empty()) return fail(problem);
    }
    printLine(fileCountLine(1));
    return 0;
}

// Sends the sources to the device one after another and stops at the first failure; what earlier
// sources sent is already out by then.
int CommandInterpreter::copyToDevice(const std::vector<const CopySource*>& sources, const Device& target, bool joined) {
    int copied = 0;
    bool failed = false;
    for (const CopySource* source : sources) {
        breakPoint();
        if (joined) printLine(source->shown);
        std::optional<std::string> data =
            source->device ? readDevice(*source->device) : readWholeFile(source->drive, source->host);
        if (!data) {
            // Only a file needs a message here, as a device's fault was already shown by
            // criticalError().
            if (!source->device) printLine("Read error");
            failed = true;
            break;
        }
        // A text copied to a device ends at its Ctrl-Z, as DOS copies text to devices.
        if (size_t z = data->find('\x1A'); source->ascii && z != std::string::npos) data->resize(z);
        if (!writeDevice(target, *data)) {
            failed = true;
            break;
        }
        ++copied;
    }
    // Joined sources count as one file, and only if all went through. With three sources and a
    // fault on the last, separate copies report 2 and a joined copy reports 0.
    printLine(fileCountLine(joined && !failed ? 1 : joined ? 0 : copied));
    return failed ? 1 : 0;
}

// Goes through the names in turn; one that fails sets the status to 1 but does not stop those
// after it.
int CommandInterpreter::type(const Arguments& args) {
    using namespace messages;
    if (args.empty()) {
        printLine(REQUIRED_PARAMETER_MISSING);
        return 1;
    }
    int status = 0;
    for (const std::string& name : args) {
        breakPoint();
        if (auto device = deviceOfPath(name)) {
            std::optional<std::string> text = readDevice(*device);
            if (!text) {
                status = 1;
                continue;
            }
            print(*text);
            continue;
        }
        // The files a name gives: one, or those a pattern matches.
        std::vector<std::pair<int, Components>> files;
        Resolved file;
        int e = drives_.resolve(name, file);
        if (e == ERROR_NONE && !file.isDirectory()) {
            // Placeholder
            files.emplace_back(file.drive, file.hostComponents);
        } else if (e == ERROR_FILE_NOT_FOUND && hasWildcards(file.missingName)) {
            std::string form = searchForm(file.missingName);
            // For a pattern, hostComponents is the directory to search, and the matching entry's
            // host name is added to it to make the path. Hidden files and directories are left
            // out.
            for (const auto& entry : drives_.list(file.drive, file.hostComponents))
                if (!entry.directory && !entry.hidden && matchesSearch(form, entry.dosName)) {
                    Components path = file.hostComponents;
                    path.push_back(entry.hostName);
                    files.emplace_back(file.drive, std::move(path));
                }
        } else if (e == ERROR_INVALID_DRIVE) {
            printLine(INVALID_DRIVE);
            status = 1;
            continue;
        }
        // Catches a pattern without matches as well as a directory or a bad path given as the
        // name.
        if (files.empty()) {
            printLine(std::string(FILE_NOT_FOUND) + " - " + name);
            status = 1;
            continue;
        }
        for (const auto& [drive, path] : files) {
            Fd fd = drives_.files(drive)->openRead(path);
            // errno is read at once, before another call can change it; it tells a refused file
            // from a missing one.
            const bool denied = !fd && errno == EACCES;
            std::unique_ptr<TextFile> text = TextFile::open(std::move(fd));
            if (!text) {
                printLine(std::string(denied ? ACCESS_DENIED : FILE_NOT_FOUND) + " - " + name);
                status = 1;
                continue;
            }
            char line[512];
            while (text->readLine(line, sizeof line)) {
                breakPoint();
                print(line);
            }
        }
    }
    return status;
}

// Gathers the whole text first and only then shows it by pages, so typed input has to be complete
// before anything appears.
int CommandInterpreter::more(const Arguments& args) {
    using namespace messages;
    // The text: a file named (or a device), else standard input up to its end or Ctrl-Z.
    std::string text;
    if (args.size() > 1) {
        printLine("Too many parameters - " + args[1]);
        return 1;
    }
    if (!args.empty()) {
        if (auto device = deviceOfPath(args[0])) {
            std::optional<std::string> read = readDevice(*device);
            if (!read) return 1;
            text = std::move(*read);
        } else {
            Resolved file;
            std::optional<std::string> read;
            int e = drives_.resolve(args[0], file);
            if (e == ERROR_NONE && !file.isDirectory()) read = readWholeFile(file.drive, file.hostComponents);
            if (!read) {
                printLine(e == ERROR_INVALID_DRIVE ? std::string(INVALID_DRIVE)
                                                   : std::string(FILE_NOT_FOUND) + " - " + args[0]);
                return 1;
            }
            text = std::move(*read);
        }
    } else if (input_) {
        // Takes what earlier reads left of the redirected input and marks it all as used. The
        // min() matters because substr() throws when the position is past the end.
        text = input_->substr(std::min(inputPosition_, input_->size()));
        inputPosition_ = input_->size();
    } else {
        std::optional<std::string> typed = readConsoleText();
        // readConsoleText() reports a break as nullopt; it becomes the same exception that
        // readDevice() throws for CON.
        if (!typed) throw Interrupted{};
        text = std::move(*typed);
    }
    if (size_t z = text.find('\x1A'); z != std::string::npos) text.resize(z);

    int rows = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The last line may lack a line end; next then lands on the end of the text and the loop
        // stops after it.
        size_t next = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(start, (end == std::string::npos ? text.size() : end) - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        start = next;
        // A line of exactly 80 characters wraps and then ends: two rows.
        int lineRows = static_cast<int>(line.size() / SCREEN_COLUMNS) + 1;
        // The pause comes before a line that would not fit: with 23 rows shown, a 100-character
        // line needs 2 and goes to the next page. The rows > 0 test lets a line taller than a page
        // print without a pause on an empty one.
        if (rows > 0 && rows + lineRows > MORE_PAGE_ROWS) {
            pauseForKey("-- More --");
            console("\n");
            rows = 0;
        }
        breakPoint();
        print(line + "\n");
        rows += lineRows;
    }
    return 0;
}

}  // namespace dos
