// The commands of the interpreter: DIR (interpreter_dir.cpp), COPY (interpreter_copy.cpp), CD,
// drive change, TYPE, MORE, MD, RD, DEL, REN, CLS, VER, ECHO, SET, PATH, PROMPT, DATE, TIME, VOL,
// HELP, EXIT, PRINT and EXPAND; the prompt (PROMPT's $ codes) with its line editing. Devices are
// in interpreter_devices.cpp, redirections and pipes in redirection.cpp.
#include "platform/shell/interpreter.h"
#include "platform/dos/messages.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "platform/dos/expand.h"
#include "platform/dos/text_file.h"
#include "platform/firmware/firmware.h"
#include "platform/pc/machine.h"
#include "platform/shell/interpreter_support.h"

namespace fs = std::filesystem;

namespace dos {

namespace {

using namespace messages;
using namespace shell;

// printFile shows this both when the interpreter was built without a spooler and when the
// spooler's find() comes back with an empty path.
constexpr std::string_view NO_PRINTER = "No printer is available on this system";
constexpr std::string_view VERSION_TEXT = "DOS command interpreter of the simulated PC, version 1.10";
// Counted without the Enter that ends the line. It bounds typed keys, characters copied from the
// template and lines recalled from the history.
constexpr size_t MAX_INPUT_LINE = 127;
// Once a 33rd line is stored, readInputLine drops the oldest.
constexpr size_t MAX_HISTORY = 32;
// Used by prompt() while PROMPT is unset or cleared; it is not put in the environment, so SET does
// not list it. With C:\DOS current it gives "C:\DOS>".
constexpr std::string_view DEFAULT_PROMPT = "$P$G";
constexpr std::string_view NO_PROGRAMS = "DOS programs cannot run on this system";
// Indexed by tm_wday, which counts from 0 for Sunday.
constexpr const char* DAY_NAMES[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// PATH's folders, split at their semicolons.
std::vector<std::string> splitPathList(std::string_view list) {
    // Blank entries are dropped, so "C:\DOS;;D:\BIN;" gives two folders. findProgram depends on
    // this, as it looks at the last character of an entry without testing for an empty one.
    std::vector<std::string> out;
    while (!list.empty()) {
        size_t semicolon = list.find(';');
        std::string_view one = trim(list.substr(0, semicolon));
        if (!one.empty()) out.emplace_back(one);
        // No semicolon is left, so the entry just taken was the last. Going on would add 1 to
        // npos, which wraps to 0, and the same text would be read for ever.
        if (semicolon == std::string_view::npos) break;
        list.remove_prefix(semicolon + 1);
    }
    return out;
}

std::vector<std::string> withoutSwitches(const std::vector<std::string>& args) {
    // The remaining arguments keep their order, so the callers can take them by position: erase
    // uses the first one left as its path.
    std::vector<std::string> out;
    for (const auto& a : args)
        if (!isSwitch(a)) out.push_back(a);
    return out;
}

}  // namespace

CommandInterpreter::CommandInterpreter(pc::Machine& machine, DriveTable& drives,
                                       std::shared_ptr<const PrintSpooler> printer)
    : machine_(machine), drives_(drives), printer_(std::move(printer)) {
    // Names are stored in capitals, because variable() looks them up that way. Entries stay in the
    // order they were added, which is the order SET lists them in.
    environment_.emplace_back("COMSPEC", "C:\\COMMAND.COM");
}

void CommandInterpreter::print(std::string_view text) {
    // While a command's output is redirected, output_ collects it; otherwise it goes to the
    // screen. Text that must reach the user even then, such as "^C" or the echo of typed keys,
    // goes through console() instead.
    if (output_)
        output_->append(text);
    else
        machine_.standardOutput(text);
}

void CommandInterpreter::console(std::string_view text) { machine_.standardOutput(text); }

// The low byte of the result is the character and the high byte the scan code; readInputLine takes
// them apart that way.
uint16_t CommandInterpreter::readKey() { return pc::firmwareOf(machine_).keyboard().readBios(); }

// An unset name gives an empty string. That cannot be confused with a variable set to nothing,
// since setVariable removes a variable rather than store an empty value.
std::string CommandInterpreter::variable(std::string_view name) const {
    std::string upper = upperCase(name);
    for (const auto& [n, v] : environment_)
        if (n == upper) return v;
    return {};
}

// The root gives "C:\" with its backslash, while a directory below it has none at the end:
// "C:\DOS\GAMES". The components are the DOS names, not the host's, and a drive that is not there
// shows as its root.
std::string CommandInterpreter::currentPath() {
    int d = drives_.current();
    std::string p(1, static_cast<char>('A' + d));
    p += ":\\";
    if (Drive* drive = drives_.drive(d))
        for (size_t i = 0; i < drive->dosComponents.size(); ++i) {
            if (i) p += '\\';
            p += drive->dosComponents[i];
        }
    return p;
}

// Goes through PROMPT's text once, copying plain characters and replacing each $ pair by what
// promptCode returns. The text is worked out anew at every call, so it follows the current
// directory and the clock.
std::string CommandInterpreter::prompt() {
    std::string form = variable("PROMPT");
    if (form.empty()) form = DEFAULT_PROMPT;
    std::string shown;
    for (size_t i = 0; i < form.size(); ++i) {
        // A $ with nothing after it is shown as it is. The test also guarantees that a character
        // follows when the code below steps on to it.
        if (form[i] != '$' || i + 1 == form.size()) {
            shown += form[i];
            continue;
        }
        char code = static_cast<char>(upperCase(form.substr(++i, 1))[0]);
        // promptCode is handed the text built so far because $H shortens it. Its result is
        // appended after that, so "AB$HC" becomes "AC".
        shown += promptCode(code, shown);
    }
    return shown;
}

// Returns the text for one code, which must come in capitals. The text in shown is changed by $H
// alone, and there the result is empty.
std::string CommandInterpreter::promptCode(char code, std::string& shown) {
    switch (code) {
    case 'P': return currentPath();
    case 'N': return std::string(1, static_cast<char>('A' + drives_.current()));
    case 'G': return ">";
    case 'L': return "<";
    case 'B': return "|";
    case 'Q': return "=";
    case '$': return "$";
    case '_': return "\n";
    case 'E': return "\x1B";
    case 'V': return std::string(VERSION_TEXT);
    case 'H':
        // The backspace takes the character before it off the prompt.
        if (!shown.empty() && shown.back() != '\n') shown.pop_back();
        return {};
    case 'D': return clockText(true);
    case 'T': return clockText(false);
    default: return {};  // DOS shows nothing for a code it does not know
    }
}

// Gives the date for $D or the time for $T. gmtime_r applies no time zone, so the machine's clock
// value is shown just as the machine holds it.
std::string CommandInterpreter::clockText(bool date) {
    auto seconds = static_cast<std::time_t>(machine_.wallClockSeconds());
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char text[32];
    // tm_mon counts from 0 and tm_year from 1900, hence the additions: month 2 of year 95 is shown
    // as 03 and 1995.
    if (date)
        std::snprintf(text, sizeof text, "%s %02d-%02d-%04d", DAY_NAMES[tm.tm_wday % 7], tm.tm_mon + 1, tm.tm_mday,
                      tm.tm_year + 1900);
    else
        std::snprintf(text, sizeof text, "%2d:%02d:%02d.%02u", tm.tm_hour, tm.tm_min, tm.tm_sec,
                      machine_.wallClockNanoFraction() / 10000000u);
    return text;
}

// Takes the raw text after the name rather than split arguments, so "PATH C:\DOS" and
// "PATH=C:\DOS" both work. With no text it shows the path; the equals sign is removed before the
// value is stored.
int CommandInterpreter::path(std::string_view rest) {
    std::string_view value = trim(rest);
    if (value.empty()) {
        std::string now = variable("PATH");
        printLine(now.empty() ? std::string("No Path") : "PATH=" + now);
        return 0;
    }
    if (value.front() == '=') value = trim(value.substr(1));
    // "PATH ;" clears the search path; DOS keeps the folders in capitals.
    setVariable("PATH", value == ";" ? std::string() : upperCase(value));
    return 0;
}

// Leading blanks and one equals sign are skipped, but blanks after that sign are part of the
// prompt: "PROMPT = $G" shows a space before the ">". An empty value makes setVariable remove
// PROMPT, and prompt() then falls back to its default.
int CommandInterpreter::promptCommand(std::string_view rest) {
    std::string_view value = rest;
    while (!value.empty() && isBlank(value.front())) value.remove_prefix(1);
    if (!value.empty() && value.front() == '=') value.remove_prefix(1);
    // PROMPT alone goes back to the drive and directory.
    setVariable("PROMPT", std::string(trim(value).empty() ? std::string_view() : value));
    return 0;
}

// A command of none of ours: a program that the current directory or PATH holds is named, as it
// cannot run here; anything else is DOS's "Bad command or file name".
int CommandInterpreter::unknownCommand(std::string_view text) {
    // The name ends at the first blank or slash, so "EDIT/H" is looked up as "EDIT". With neither
    // present find_first_of gives npos, and the minimum keeps the whole text.
    std::string name(text.substr(0, std::min(text.size(), text.find_first_of(" \t/"))));
    std::string found = findProgram(name);
    printLine(found.empty() ? std::string(BAD_COMMAND) : std::string(NO_PROGRAMS) + " - " + found);
    return 1;
}

std::string CommandInterpreter::findProgram(const std::string& name) {
    if (name.empty() || deviceOfPath(name)) return {};
    SplitPath split = splitLastComponent(name);
    // The first entry is the folder typed with the name. When none was typed it is empty, and the
    // candidate is then a bare name, looked up in the current directory before PATH.
    std::vector<std::string> folders{split.directory};
    // A name with a drive or folder is looked for there alone, as DOS does.
    if (split.directory.empty())
        for (const std::string& entry : splitPathList(variable("PATH")))
            folders.push_back(entry.back() == '\\' ? entry : entry + "\\");
    // Everything from the first dot on, or nothing when there is no dot, as the minimum turns npos
    // into the length of the name.
    std::string extension = upperCase(split.name.substr(std::min(split.name.size(), split.name.find('.'))));
    for (const std::string& folder : folders)
        for (const char* ext : {".COM", ".EXE", ".BAT"}) {
            // A typed extension allows just that one: "EDIT.COM" skips .EXE and .BAT, and
            // "EDIT.TXT" matches none of the three, so it is not found.
            if (!extension.empty() && extension != ext) continue;
            Resolved program;
            std::string candidate = folder + split.name + (extension.empty() ? ext : "");
            // A directory may carry a program's name, such as TOOLS.COM, so being found is not
            // enough.
            if (drives_.resolve(candidate, program) == ERROR_NONE && !program.isDirectory()) return program.dosPath();
        }
    return {};
}

// Replaces a value in its place, adds a new name at the end, and removes the variable when the
// value is empty. The name is compared as given, so callers must pass it in capitals or variable()
// will not find it.
void CommandInterpreter::setVariable(const std::string& name, const std::string& value) {
    auto it = std::find_if(environment_.begin(), environment_.end(), [&](const auto& p) { return p.first == name; });
    if (value.empty()) {
        if (it != environment_.end()) environment_.erase(it);
    } else if (it != environment_.end()) {
        it->second = value;
    } else {
        environment_.emplace_back(name, value);
    }
}

// Lets a command that runs for long be stopped by Ctrl-C. It looks at the first waiting key
// without taking it, so keys typed ahead stay for the next prompt. Outside an interactive shell it
// does nothing.
void CommandInterpreter::breakPoint() {
    if (!interactive_) return;
    // The window hands over the keys pressed meanwhile.
    if (pc::Harness* harness = machine_.harness()) harness->frame();
    const auto& buffer = pc::firmwareOf(machine_).keyboard().state().buffer;
    if (buffer.empty()) return;
    uint16_t key = buffer.front();
    if (isBreakKey(key)) {
        // The break key must be taken out of the buffer before the throw, or the next reader would
        // find it there and stop as well.
        readKey();
        console("^C\n");
        throw Interrupted{};
    }
}

// Uses the console for its message, so the user sees it even when the command's output is
// redirected. Ctrl-C in place of a key ends the command through run(); the value of another key is
// dropped.
void CommandInterpreter::pauseForKey(std::string_view message) {
    console(message);
    uint16_t key = readKey();
    if (isBreakKey(key)) {
        console("^C\n");
        throw Interrupted{};
    }
}

// The place where Interrupted and Aborted end: both give status 1 and set interrupted_, which
// tells a stopped command from one that merely failed with 1. The flag is cleared first so that it
// speaks for this line alone.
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

// Sorts a line in a fixed order: the @, an empty line, a drive letter alone, then the command
// word. The drive test has to come before the word, because "C:" would otherwise be split into the
// word "C" and a colon and end in unknownCommand.
int CommandInterpreter::dispatch(std::string_view line) {
    std::string_view text = trim(line);
    // "@" before a command keeps the line itself from being echoed; typed lines never are.
    if (!text.empty() && text.front() == '@') text = trim(text.substr(1));
    if (text.empty()) return 0;

    // A drive change: "C:" alone.
    if (text.size() == 2 && text[1] == ':') return changeDrive(text[0]);

    // The name ends at the first character that is not a letter or digit, not at a blank, so
    // "CD\DOS" and "CD.." give the word "CD" with "\DOS" or ".." as the rest.
    size_t wordEnd = 0;
    while (wordEnd < text.size() && isAlphanumeric(text[wordEnd])) ++wordEnd;
    std::string word = upperCase(text.substr(0, wordEnd));
    std::string_view rest = text.substr(wordEnd);
    // "\TOOLS\EDIT" has no leading word, and in "C:\TOOLS\EDIT" a colon follows it. Both are paths
    // to a program and are looked up as a whole.
    if (word.empty() || (!rest.empty() && rest.front() == ':')) return unknownCommand(text);
    Arguments args = splitArguments(rest);
    // "DIR /?": the command's usage.
    if (!args.empty() && args[0] == "/?" && usage(word)) return 0;
    return dispatchCommand(word, rest, args, text);
}

// The commands built in, each reached through the table (so each stays a routine of its own
// rather than one routine holding them all): the text after the name, its arguments, the line.
int CommandInterpreter::dispatchCommand(const std::string& word, std::string_view rest, const Arguments& args,
                                        std::string_view text) {
    using Run = int (*)(CommandInterpreter&, std::string_view rest, const Arguments& args);
    // The functions capture nothing, which lets them convert to plain function pointers; they
    // reach the interpreter through their first parameter. Names must be in capitals, as the word
    // compared with them is.
    struct BuiltIn {
        std::string_view names;  // "CD CHDIR": a command's names, a space after each but the last
        Run run;
    };
    static const BuiltIn BUILT_IN[] = {
        {"DIR", [](CommandInterpreter& s, std::string_view, const Arguments& a) { return s.dir(a); }},
        {"CD CHDIR",
         [](CommandInterpreter& s, std::string_view, const Arguments& a) { return s.changeDirectoryCommand(a); }},
        {"TYPE", [](CommandInterpreter& s, std::string_view, const Arguments& a) { return s.type(a); }},
        {"MORE", [](CommandInterpreter& s, std::string_view, const Arguments& a) { return s.more(a); }},
        {"MD MKDIR", [](CommandInterpreter& s, std::string_view, const Arguments& a) { return s.makeDirectory(a); }},
        {"RD RMDIR", [](CommandInterpreter& s, std::string_view, const Arguments& a) { return s.removeDirectory(a); }},
        {"DEL ERASE", [](CommandInterpreter& s, std::string_view, const Arguments& a) { return s.erase(a); }},
        {"REN RENAME", [](CommandInterpreter& s, std::string_view, const Arguments& a) { return s.rename(a); }},
        {"CLS", [](CommandInterpreter& s, std::string_view, const Arguments&) { return s.clearScreen(); }},
        {"SET", [](CommandInterpreter& s, std::string_view r, const Arguments&) { return s.set(trim(r)); }},
        {"PATH", [](CommandInterpreter& s, std::string_view r, const Arguments&) { return s.path(r); }},
        {"PROMPT", [](CommandInterpreter& s, std::string_view r, const Arguments&) { return s.promptCommand(r); }},
        {"DATE", [](CommandInterpreter& s, std::string_view, const Arguments& a) { return s.date(a); }},
        {"TIME", [](CommandInterpreter& s, std::string_view, const Arguments& a) { return s.time(a); }},
        {"VOL", [](CommandInterpreter& s, std::string_view, const Arguments& a) { return s.volume(a); }},
        {"VER",
         [](CommandInterpreter& s, std::string_view, const Arguments&) {
             s.printLine("\n" + std::string(VERSION_TEXT));
             return 0;
         }},
        {"ECHO", [](CommandInterpreter& s, std::string_view r, const Arguments&) { return s.echo(r); }},
        {"REM", [](CommandInterpreter&, std::string_view, const Arguments&) { return 0; }},
        {"HELP",
         [](CommandInterpreter& s, std::string_view, const Arguments& a) {
             // A topic without a usage text falls through to the general help.
             if (!a.empty() && s.usage(upperCase(a[0]))) return 0;
             return s.help();
         }},
        {"EXIT",
         [](CommandInterpreter& s, std::string_view, const Arguments&) {
             // Just leaves a mark. The loop in interactive() tests it once this command has been
             // finished.
             s.exitRequested_ = true;
             return 0;
         }},
        {"COPY", [](CommandInterpreter& s, std::string_view, const Arguments& a) { return s.copy(a); }},
        {"PRINT", [](CommandInterpreter& s, std::string_view r, const Arguments&) { return s.printFile(trim(r)); }},
        {"EXPAND",
         [](CommandInterpreter& s, std::string_view, const Arguments& a) {
             std::string report;
             int status = expandCommand(s.drives_, withoutSwitches(a), report);
             // The report is printed whatever the status, so the reasons for a failure are shown
             // too, and it follows a redirection.
             s.print(report);
             return status;
         }},
    };
    // Compares the word with one name at a time: for "CHDIR" the first pass sees "CD", cuts it and
    // its space off, and the second matches. Comparing whole names keeps "CH" from being taken for
    // "CHDIR".
    for (const BuiltIn& command : BUILT_IN)
        for (std::string_view names = command.names; !names.empty();) {
            size_t space = names.find(' ');
            if (names.substr(0, space) == word) return command.run(*this, rest, args);
            names = space == std::string_view::npos ? std::string_view() : names.substr(space + 1);
        }
    return unknownCommand(text);
}

int CommandInterpreter::echo(std::string_view rest) {
    // ECHO keeps its text as typed after the one separator; ON and OFF switch the prompt.
    std::string word = upperCase(trim(rest));
    if (word.empty()) {
        printLine(echo_ ? "ECHO is on" : "ECHO is off");
    } else if ((word == "ON" || word == "OFF") && isBlank(rest.front())) {
        echo_ = word == "ON";
    } else {
        // One character is dropped, whatever it is: "ECHO  hi" with two blanks prints " hi", and
        // "ECHO." prints an empty line.
        printLine(rest.substr(1));
    }
    return 0;
}

int CommandInterpreter::changeDrive(char letter) {
    // Gives the drive's number from 0, so both "c" and "C" become 2.
    int d = (letter >= 'a' && letter <= 'z') ? letter - 'a' : letter - 'A';
    if (!drives_.mounted(d)) {
        printLine(INVALID_DRIVE);
        return 1;
    }
    drives_.select(d);
    return 0;
}

// Without a path it shows a directory, otherwise it sets one. The current drive is not switched:
// "CD D:\DATA" typed on C: changes where D: stands, and the prompt stays on C:.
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
        // A result filled in by hand, so that dosPath() writes the directory in the same form as
        // for a resolved path.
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
    // The path is measured without drive and leading backslash: C:\DOS\GAMES counts as
    // "DOS\GAMES", 9 characters.
    std::string joined;
    for (const auto& c : target.dosComponents) joined += (joined.empty() ? "" : "\\") + c;
    if (e != ERROR_NONE || !target.isDirectory() || joined.size() > MAX_DIRECTORY_LENGTH || deviceOfPath(args[0])) {
        printLine(INVALID_DIRECTORY);
        return 1;
    }
    Drive* drive = drives_.drive(target.drive);
    // The host and DOS names describe the same directory and must change together: the prompt is
    // built from the DOS names, while removeDirectory compares the host names.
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
    // The one result that allows a new directory is that the last name is missing: target then
    // stands for the parent and missingName holds the new name. If the path exists, or failed in
    // another way, the name stays empty and the test below refuses it.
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
    // The root has to be refused before the steps below, which need a parent directory and a last
    // component to remove from it.
    if (e != ERROR_NONE || !target.isDirectory() || target.isRoot || deviceOfPath(args[0])) {
        printLine(NOT_REMOVED);
        return 1;
    }
    // The current directory of its drive, or a directory above it, stays.
    const auto& current = drives_.drive(target.drive)->hostComponents;
    // The target is in use when its components begin the current path: with DOS\GAMES current,
    // neither DOS nor DOS\GAMES can go, but DOS\GAMES\OLD can. The sizes are compared first
    // because std::equal reads as many components from current as the target has.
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

// Turns its argument into a directory and a pattern, then deletes what matches from a listing of
// that directory. A refused file does not stop the rest: of three matches with one read-only, two
// are deleted, one error line is shown and the status is 1.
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
        // Naming a directory means the files in it, so "DEL DOS" reaches the same question as "DEL
        // DOS\*.*".
        pattern = "*.*";
    } else if (e == ERROR_NONE) {
        // For a single file the pattern is its DOS name as listed, and where is resolved again to
        // its directory, since the loop below works on a directory.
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
        print("All files in directory will be deleted!\n");
        if (!confirmed("Are you sure (Y/N)?")) return 1;
    }
    int deleted = 0;
    bool denied = false;
    DriveBackend* files = drives_.files(where.drive);
    for (const auto& entry : drives_.list(where.drive, where.hostComponents)) {
        machine_.noteProgress();
        // Matching goes by the DOS name, while removal below uses the host name, as the two can
        // differ.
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

// Renames what matches in one directory, directories included. Entries that cannot be renamed are
// passed over and reported once at the end, so status 1 does not mean that nothing was changed.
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
    DriveBackend* files = drives_.files(where.drive);
    int renamed = 0;
    bool failed = false;
    // The loop goes over a listing taken before the first rename, so an entry that has its new
    // name already is not met a second time.
    for (const auto& entry : std::vector<DirEntry>(entries)) {
        if (!shownUnder(entry, ATTRIBUTE_DIRECTORY) || !matchesSearch(form, entry.dosName)) continue;
        // With wildcards the new name is worked out from the entry's own, so "REN *.TXT *.BAK"
        // gives A.TXT the name A.BAK; without them the same name is tried for each match.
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
        // Listed again for each entry because the renames just made count as well. With A.TXT and
        // B.TXT, "REN *.TXT X.DOC" renames the first, and the second then finds X.DOC taken and
        // fails.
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
    // Mode 3 is the 80 by 25 colour text screen, which the window corners below assume. In another
    // mode nothing is changed.
    if (machine_.vga().mode() != 0x03) return 0;
    pc::Registers r;
    r.ax = 0x0600;  // scroll up, whole window
    r.bx = 0x0700;  // grey on black
    r.cx = 0x0000;
    r.dx = 0x184F;  // row 24, column 79
    machine_.interrupt(0x10, r);
    // Scrolling the window leaves the cursor where it was, so it is moved to the top separately.
    pc::firmwareOf(machine_).videoBios().setTextPosition(1, 1);
    machine_.noteTextPosition(1);
    // Read by interactive(), which then leaves out the blank line before the next prompt, so that
    // the prompt stands on the top row.
    screenCleared_ = true;
    return 0;
}

// Lists the variables, or sets one. The first equals sign divides the text, so "SET A=B=C" stores
// "B=C". Blanks around the name are dropped, but those after the sign belong to the value, and
// "SET A=" removes A.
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
    setVariable(name, std::string(rest.substr(equals + 1)));
    return 0;
}

int CommandInterpreter::volume(const Arguments& args) {
    int d = drives_.current();
    if (!args.empty()) {
        std::string_view rest;
        d = parseDrivePrefix(args[0], rest);
        // The argument must be a drive and nothing more: "VOL D:" passes, "VOL D:\DATA" does not.
        // A well-formed drive that is not mounted is told apart below.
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
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    static constexpr const char* DAYS[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    char shown[64];
    std::snprintf(shown, sizeof shown, "Current date is %s %02d-%02d-%04d\n", DAYS[tm.tm_wday], tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_year + 1900);
    std::string typed = args.empty() ? std::string() : args[0];
    if (args.empty()) print(shown);
    // A date given as an argument gets one check and status 1 if it is wrong. Without one the
    // question is repeated until the answer is valid or empty, or standard input ends. Ctrl-C also
    // gives an empty line, so it leaves with status 0.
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
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    // The clock is shown in twelve hours with a or p: hour 0 becomes 12 with an a, 12 stays 12
    // with a p, and 13 becomes 1 with a p.
    int hour = tm.tm_hour % 12;
    if (hour == 0) hour = 12;
    char shown[64];
    std::snprintf(shown, sizeof shown, "Current time is %2d:%02d:%02d.%02u%c\n", hour, tm.tm_min, tm.tm_sec,
                  machine_.wallClockNanoFraction() / 10000000u, tm.tm_hour < 12 ? 'a' : 'p');
    std::string typed = args.empty() ? std::string() : args[0];
    if (args.empty()) print(shown);
    // The same course as in date(): one check for an argument, repeated questions without one.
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

// The whole text after PRINT is taken as one file name. The file is opened before a spooler is
// looked for, so a wrong name is reported as such even where there is no printer.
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
    // What the spooler said is shown on success and on failure alike, ahead of the interpreter's
    // own line.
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
std::string CommandInterpreter::readInputLine(bool remembered) {
    // An empty result can mean Enter alone or Ctrl-C; lineBroken_ is what tells the caller which
    // of the two it was.
    lineBroken_ = false;
    std::string line;
    const std::string templateLine = history_.empty() ? std::string() : history_.back();
    size_t recalled = history_.size();  // the history line shown; size() = the line being typed
    auto replaceLine = [&](const std::string& text) {
        // The old text is taken off the screen one character at a time before line changes, as its
        // length says how many there are.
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
            lineBroken_ = true;
            return {};
        }
        // Keys without a character, such as the arrows and function keys, arrive with 0 or E0 in
        // the low byte and are known by their scan code.
        if (c == 0 || c == 0xE0) {
            switch (scanCode) {
            case SCAN_F1:
            case SCAN_RIGHT:
                // The position in the template is the length of the line so far: after "DI", with
                // "DIR C:" typed before, F1 adds the "R".
                if (line.size() < templateLine.size()) typeCharacter(templateLine[line.size()]);
                break;
            case SCAN_F3:
                // The limit is tested here as well because typeCharacter adds nothing to a full
                // line; with a longer template the loop would not end.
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
                    // Going down past the newest stored line gives an empty one, ready for typing.
                    replaceLine(recalled < history_.size() ? history_[recalled] : std::string());
                }
                break;
            default: break;
            }
            continue;
        }
        if (c == 13) {
            console("\n");
            if (remembered && !trim(line).empty()) {
                // A line equal to the one before it is not stored twice, so Up does not stop at
                // repeats. As at most one line is added here, removing one is enough to keep the
                // limit.
                if (history_.empty() || history_.back() != line) history_.push_back(line);
                if (history_.size() > MAX_HISTORY) history_.erase(history_.begin());
            }
            return line;
        }
        if (editTypedLine(c, line)) {
            // Esc has dropped a recalled line too, so Up starts again from the newest.
            if (c == 27) recalled = history_.size();
        } else if (c >= 32) {
            typeCharacter(static_cast<char>(c));
        }
    }
}

bool CommandInterpreter::confirmed(std::string_view question) {
    // DOS reads the answer as a line and asks again until it starts with Y or N.
    for (;;) {
        print(question);
        // Cleared here too, because an answer from redirected input does not pass through
        // readInputLine and an earlier Ctrl-C would still be marked.
        lineBroken_ = false;
        std::string answer;
        // Redirected input that has run out counts as a No. The false argument keeps answers out
        // of the command history.
        if (!readStandardLine(answer, false)) return false;
        // Ctrl-C at the question ends the command ("^C" has been shown).
        if (lineBroken_) throw Interrupted{};
        // Typed answers are on the screen already; one read from redirected input is printed so
        // that the output shows it after the question.
        if (input_) print(answer + "\n");
        std::string_view given = trim(answer);
        char first = given.empty() ? ' ' : static_cast<char>(upperCase(given.substr(0, 1))[0]);
        if (first == 'Y' || first == 'N') return first == 'Y';
        // A line that ends standard input gets no second question.
        if (input_ && inputPosition_ >= input_->size()) return false;
    }
}

// Handles Backspace and Esc and returns true when the key was one of them, so that the caller does
// not treat it further. Backspace on an empty line counts as handled but erases nothing.
bool CommandInterpreter::editTypedLine(uint8_t c, std::string& line) {
    if (c == 8) {
        if (!line.empty()) {
            line.pop_back();
            machine_.standardOutputErase();
        }
        return true;
    }
    if (c == 27) {
        // The dropped line stays visible, marked with a backslash, and typing goes on in the row
        // below without a new prompt.
        console("\\\n");
        line.clear();
        return true;
    }
    return false;
}

// Reads one line from redirected input, or from the keyboard if there is none. False means that
// redirected input is used up; the keyboard gives true even after Ctrl-C, which lineBroken_ shows.
bool CommandInterpreter::readStandardLine(std::string& line, bool remembered) {
    line.clear();
    if (input_) {
        if (inputPosition_ >= input_->size()) return false;
        size_t end = input_->find('\n', inputPosition_);
        if (end == std::string::npos) end = input_->size();
        line = input_->substr(inputPosition_, end - inputPosition_);
        // This may go one past the end when the last line has no newline, hence the >= above. From
        // "Y\r\nN" the first call gives "Y" and moves to 3, the second gives "N" and moves to 5,
        // and the third returns false.
        inputPosition_ = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Ctrl-Z ends a DOS text: what stands before it on the line is still returned, and moving
        // to the end makes the next call return false.
        if (size_t z = line.find('\x1A'); z != std::string::npos) {
            line.resize(z);
            inputPosition_ = input_->size();
        }
        return true;
    }
    line = readInputLine(remembered);
    return true;
}

// Runs prompt, input and command in turn until EXIT. The flags and the environment it found are
// put back at the end, so a shell started from within another leaves that one's settings alone.
// The current directories and the line history are not restored.
void CommandInterpreter::interactive() {
    exitRequested_ = false;
    bool wasInteractive = interactive_;
    interactive_ = true;
    // The shell's environment is its own: what SET changes goes with it.
    auto savedEnvironment = environment_;
    bool wasEchoing = echo_;
    echo_ = true;
    while (!exitRequested_) {
        // With ECHO OFF the shell shows no prompt, nor the blank line before it.
        if (echo_) print(screenCleared_ ? prompt() : "\n" + prompt());
        // Reset after each prompt, so one CLS leaves out one blank line.
        screenCleared_ = false;
        std::string line = readInputLine();
        runTyped(line);
        // Called after each command, before the next prompt; a text it returns is shown to the
        // user.
        std::string problem = drives_.endCommand();
        if (!problem.empty()) printLine(problem);
    }
    environment_ = std::move(savedEnvironment);
    echo_ = wasEchoing;
    interactive_ = wasInteractive;
    // The request was meant for this shell. Left set, it would also end an outer loop that is
    // waiting for this one to return.
    exitRequested_ = false;
}

}  // namespace dos
