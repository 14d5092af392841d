#include "platform/host/cli.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/dos/dos.h"
#include "platform/dos/image_drive.h"
#include "platform/host/headless/headless.h"
#include "platform/host/settings.h"
#include "platform/host/signals.h"
#include "platform/host/user_input.h"
#include "platform/system.h"

namespace fs = std::filesystem;

namespace host {

const char USAGE_TEXT[] =
    "Usage: torv2util [OPTION]... [DIR|IMAGE]\n"
    "The TORV2 Drivers Utility on a simulated PC with the TORV2 VGA card.\n"
    "DIR or IMAGE, a folder or a FAT disk image, is the driver disk, as --disk (which wins).\n"
    "\n"
    "  --disk DIR|IMAGE       the driver disk: DIR, or a FAT disk image read in place (read-only),\n"
    "                         becomes drive A: (default: the sample disk)\n"
    "  --drive L=DIR          mount DIR as drive L: (default C: on ~/.local/share/torv2util/c;\n"
    "                         --drive C=none leaves C: unmounted)\n"
    "  --drive L=IMAGE[:N][:ro]  mount the FAT12/16/32 volume of a disk image (raw, VHD, qcow2,\n"
    "                         VDI or VMDK; partition N of an MBR disk, 5, 6, ... the logical\n"
    "                         drives, else the first FAT one), writable unless :ro\n"
    "  --headless             run without a window, driven by --script\n"
    "  --script FILE          the script a headless run follows (implies --headless)\n"
    "  --trace FILE           write mode changes, tones, commands and the exit to FILE\n"
    "  --machine KEY=VALUE    set up the simulated PC (see below)\n"
    "  --scale N|fit          window scale factor 1-8 (default fit: the largest that fits the desktop)\n"
    "  --fullscreen           start in fullscreen (Alt+Enter toggles); --no-fullscreen: in a window\n"
    "  --screenshots DIR      where the window's screenshots go (default: a torv2util folder in the\n"
    "                         desktop's Pictures folder, else ~/.local/share/torv2util); F12 in the\n"
    "                         window saves one there as torv2util-YYYYMMDD-HHMMSS.png\n"
    "  --config FILE          read the settings from FILE\n"
    "                         (default ~/.config/torv2util/torv2util.conf)\n"
    "  --no-config            read no settings file\n"
    "  --print-config         print the settings in force in the settings file's format\n"
    "  -h, --help             this text\n"
    "  -V, --version          the program's version\n"
    "An option's value may also follow an equals sign (--disk=DIR); -- ends the options.\n"
    "The command line wins over the settings file ([torv2util] section: disk, drive.L, scale,\n"
    "fullscreen = yes|no, screenshots).\n"
    "\n"
    "Keys: Alt+V VIEW, Alt+C COPY, Alt+H HELP, Alt+S VIDEO STATUS, Alt+D DOS SHELL, Alt+M SETMODE,\n"
    "  F1 directory, F2 date and time, F3 beep on/off, Esc closes a screen (on the main screen: exit),\n"
    "  Alt+] closes a message box; arrows scroll and pan the viewer. A choice of two (Lotus 2.X or\n"
    "  3.0, WordPerfect 5.0 or 5.1, GEM or Ventura, 800x600 or 1024x768, the AutoCAD READMEs) takes\n"
    "  Alt with its red character (Alt+2, Alt+3, Alt+5, Alt+1, Alt+G, Alt+V, Alt+8, Alt+A, Alt+D) or\n"
    "  a click. DOS shell: F1/F3 the previous line, Up/Down earlier lines, Ctrl+C or Ctrl+Break stop.\n"
    "  Window: F12 screenshot, Alt+Enter fullscreen.\n"
    "\n"
    "Machine keys: signature=SEG:OFF|none (C000:0040), display=vga|cga|mono (vga), mouse=yes|no (yes),\n"
    "  video_memory=256|512 (512), base_memory=KB (639), extended_memory=KB (3072),\n"
    "  ems=none|PAGES|status=HH (none), fpu=yes|no (no), sr09=HH, sr0a=HH (00), sr0f=HH (from memory),\n"
    "  dcc=PP,SS (08,00), bios_segment=HHHH (C000), clock=YYYY-MM-DDTHH:MM:SS (host time),\n"
    "  display=HH,HH (the two BIOS display bytes), rom_text=SEG:OFF:TEXT (extra bytes in memory)\n"
    "\n"
    "Script commands (one a line, # at the start of a line begins a comment):\n"
    "  key NAME...   esc enter backspace tab space up down left right home end pgup pgdn ins del\n"
    "                f1-f12 alt+LETTER alt+DIGIT alt+] ctrl+LETTER ctrl+break, or one printable character\n"
    "  type TEXT     the rest of the line as plain keys\n"
    "  code N[:S]    a raw keystroke: character N, scan code S\n"
    "  move X Y, press, release, click X Y, wait N (frames at 70 a second)\n"
    "  snap FILE.png (the screen as shown), dump FILE (PGM of palette indices, or the text screen)\n"
    "\n"
    "Exit status: the program's (0; 1 after a start-up refusal), 2 bad input, 3 script ended first,\n"
    "4 the program hung, 5 an output could not be written, 6 the program ended before the script's\n"
    "last command, 128+N ended by signal N.\n";

namespace {

// The one way the host reports bad input: one line on standard error, control bytes escaped.
int fail(const std::string& message) {
    std::fprintf(stderr, "torv2util: %s\n", printable(message).c_str());
    return STATUS_BAD_INPUT;
}

bool isDirectory(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::status(path, ec));
}

// The default drive C:, $XDG_DATA_HOME/torv2util/c or ~/.local/share/torv2util/c. It is created
// only below a folder that exists already: XDG_DATA_HOME's parent, or the home folder itself, so
// that a wrong HOME or XDG_DATA_HOME never makes a whole tree of folders. An XDG_DATA_HOME that
// is not an absolute path is ignored. Empty with a reason when there is none.
std::string defaultDriveC(std::string* problem = nullptr) {
    auto none = [&](const std::string& why) {
        if (problem) *problem = why;
        return std::string();
    };
    const char* data = std::getenv("XDG_DATA_HOME");
    fs::path base, anchor;
    if (data && data[0] == '/') {
        base = data;
        anchor = base.lexically_normal().parent_path();
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') return none("no home folder (HOME is not set to an absolute path)");
        anchor = home;
        base = anchor / ".local" / "share";
    }
    fs::path c = base / "torv2util" / "c";
    if (!isDirectory(anchor.string())) return none("the folder '" + anchor.string() + "' does not exist");
    return c.string();
}

// ------------------------------------------------------------------ options

// What the options read so far have set.
struct ParseState {
    Options& options;
    GivenSettings& given;
    std::vector<std::string> operands;  // the arguments that are not options
};

// Applies one option's value; "" or why it is refused.
using ApplyOption = std::string (*)(ParseState& state, const std::string& value);

struct OptionEntry {
    const char* name;  // the long name, without "--"
    char letter;       // the short name after "-", or 0
    bool takesValue;
    ApplyOption apply;
};

std::string applyDrive(ParseState& state, const std::string& v) {
    char letter = 0;
    if (v.size() < 3 || v[1] != '=' || !std::isalpha(static_cast<unsigned char>(v[0])))
        return "--drive takes L=DIR, not '" + v + "'";
    if (!parseDriveLetter(v[0], letter)) return "drive A: is the driver disk; use --disk";
    for (const DriveOption& d : state.options.drives) {
        if (d.letter != letter) continue;
        const std::string named(1, letter);
        return "drive " + named + ": is given twice (--drive " + named + "=" + d.directory + " and --drive " + v + ")";
    }
    state.options.drives.push_back({letter, v.substr(2), ""});
    return "";
}

std::string applyScale(ParseState& state, const std::string& v) {
    if (!parseScale(v, state.options)) return "--scale takes a number from 1 to 8 or 'fit', not '" + v + "'";
    state.given.scale = true;
    return "";
}

std::string applyScreenshots(ParseState& state, const std::string& v) {
    if (v.empty()) return "--screenshots needs a folder";
    state.options.screenshots = v;
    state.options.screenshotsOrigin.clear();
    state.given.screenshots = true;
    return "";
}

std::string applyFullscreen(ParseState& state, bool on) {
    state.options.fullscreen = on;
    state.given.fullscreen = true;
    return "";
}

// An option that switches something on, and one whose value is kept as it stands.
template <bool Options::*Flag>
std::string setFlag(ParseState& state, const std::string&) {
    state.options.*Flag = true;
    return "";
}
template <std::string Options::*Field>
std::string setText(ParseState& state, const std::string& value) {
    state.options.*Field = value;
    return "";
}

constexpr OptionEntry OPTIONS[] = {
    {"disk", 0, true,
     [](ParseState& s, const std::string& v) {
         s.options.disk = v;
         s.options.diskOrigin.clear();
         s.given.disk = true;
         return std::string();
     }},
    {"drive", 0, true, applyDrive},
    {"headless", 0, false, setFlag<&Options::headless>},
    {"script", 0, true, setText<&Options::script>},
    {"trace", 0, true, setText<&Options::trace>},
    {"machine", 0, true,
     [](ParseState& s, const std::string& v) { return pc::applyMachineSetting(s.options.machine, v); }},
    {"scale", 0, true, applyScale},
    {"fullscreen", 0, false, [](ParseState& s, const std::string&) { return applyFullscreen(s, true); }},
    {"no-fullscreen", 0, false, [](ParseState& s, const std::string&) { return applyFullscreen(s, false); }},
    {"screenshots", 0, true, applyScreenshots},
    {"config", 0, true,
     [](ParseState& s, const std::string& v) {
         s.options.config = v;
         s.options.noConfig = false;
         return std::string();
     }},
    {"no-config", 0, false,
     [](ParseState& s, const std::string&) {
         s.options.noConfig = true;
         s.options.config.clear();
         return std::string();
     }},
    {"print-config", 0, false, setFlag<&Options::printConfig>},
    {"help", 'h', false, setFlag<&Options::help>},
    {"version", 'V', false, setFlag<&Options::version>},
};

// An option as written: its entry in the table, and its value when it came after "=".
struct WrittenOption {
    const OptionEntry* entry = nullptr;
    std::string value;
    bool inlineValue = false;
};

// "--name", "--name=value", "-h": which option, or why none.
std::string identifyOption(const std::string& arg, WrittenOption& written) {
    std::string name;
    if (arg.rfind("--", 0) == 0) {
        const size_t equals = arg.find('=');
        name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        if (equals != std::string::npos) {
            written.value = arg.substr(equals + 1);
            written.inlineValue = true;
        }
        for (const OptionEntry& o : OPTIONS)
            if (name == o.name) written.entry = &o;
        if (!written.entry) return "unknown option '--" + name + "' (see --help)";
        return "";
    }
    if (arg.size() == 2)
        for (const OptionEntry& o : OPTIONS)
            if (o.letter != 0 && arg[1] == o.letter) written.entry = &o;
    return written.entry ? "" : "unknown option '" + arg + "' (see --help)";
}

// One option at argv[i], taking its value from the next argument when it needs one.
std::string readOption(int argc, char** argv, int& i, ParseState& state) {
    WrittenOption written;
    if (std::string problem = identifyOption(argv[i], written); !problem.empty()) return problem;
    const std::string shown = std::string("--") + written.entry->name;
    if (written.entry->takesValue && !written.inlineValue) {
        if (i + 1 >= argc) return "option '" + shown + "' needs a value";
        written.value = argv[++i];
    } else if (!written.entry->takesValue && written.inlineValue) {
        return "option '" + shown + "' takes no value";
    }
    return written.entry->apply(state, written.value);
}

// The one operand, a folder or an image, is the driver disk unless --disk named one.
std::string applyOperands(ParseState& state) {
    if (state.operands.empty()) return "";
    if (state.operands.size() > 1)
        return "unexpected argument '" + state.operands[1] + "': one driver disk at most (see --help)";
    if (!state.given.disk) {
        state.options.disk = state.operands[0];
        state.options.diskOrigin.clear();
        state.given.disk = true;
    }
    return "";
}

}  // namespace

std::string findSampleDisk(const char* argv0) {
    std::vector<fs::path> candidates;
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec && argv0) self = fs::absolute(argv0, ec);
    if (!self.empty()) candidates.push_back(self.parent_path().parent_path() / "share" / "torv2util" / "disk");
    candidates.push_back(TORV2_INSTALLED_DISK);
    candidates.push_back(TORV2_SOURCE_DISK);
    for (const auto& c : candidates)
        if (fs::is_directory(c, ec)) return c.string();
    return TORV2_SOURCE_DISK;
}

bool parseOptions(int argc, char** argv, Options& options, std::string& error, GivenSettings* given) {
    GivenSettings ignored;
    ParseState state{options, given ? *given : ignored, {}};
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            state.operands.push_back(arg);
        } else if (std::string problem = readOption(argc, argv, i, state); !problem.empty()) {
            error = problem;
            return false;
        }
    }
    error = applyOperands(state);
    if (!error.empty()) return false;
    if (!options.script.empty()) options.headless = true;
    return true;
}

namespace {

// ----------------------------------------------------------------- gather

// The settings file's values under the command line's: what the command line gives wins, a
// drive letter at a time.
Options mergeSettings(const Options& file, const Options& line, const GivenSettings& given) {
    Options merged = line;
    if (!given.disk) {
        merged.disk = file.disk;
        merged.diskOrigin = file.diskOrigin;
    }
    if (!given.scale) {
        merged.scale = file.scale;
        merged.scaleFit = file.scaleFit;
    }
    if (!given.fullscreen) merged.fullscreen = file.fullscreen;
    if (!given.screenshots) {
        merged.screenshots = file.screenshots;
        merged.screenshotsOrigin = file.screenshotsOrigin;
    }
    merged.drives.clear();
    for (const DriveOption& d : file.drives) {
        bool overridden = false;
        for (const DriveOption& l : line.drives) overridden = overridden || l.letter == d.letter;
        if (!overridden) merged.drives.push_back(d);
    }
    for (const DriveOption& l : line.drives) merged.drives.push_back(l);
    return merged;
}

// The settings file the command line chooses: the one --config names, else the default one;
// empty with --no-config or without a home folder.
fs::path settingsFileOf(const Options& line) {
    if (line.noConfig) return {};
    return line.config.empty() ? defaultSettingsFile() : fs::path(line.config);
}

// Reads the settings file into options: the one --config names (which must exist), else the
// default one when it exists. False after the message.
bool loadSettings(const Options& line, Options& options) {
    const fs::path file = settingsFileOf(line);
    if (file.empty()) return true;
    std::error_code ec;
    if (line.config.empty() && !fs::exists(fs::symlink_status(file, ec))) return true;
    std::string text, error;
    if (!readBoundedFile(file.string(), "the settings file", MAX_SETTINGS_BYTES, text, error) ||
        !readSettings(text, file, options, error)) {
        fail(error);
        return false;
    }
    return true;
}

// The options in force: the command line over the settings file. An exit status when the run
// ends here (help, version, bad input), else -1.
int gatherOptions(int argc, char** argv, Options& options) {
    Options line;
    GivenSettings given;
    std::string error;
    if (!parseOptions(argc, argv, line, error, &given)) return fail(error);
    if (line.help) {
        std::fputs(USAGE_TEXT, stdout);
        return 0;
    }
    if (line.version) {
        std::puts("torv2util 1.10");
        return 0;
    }
    Options fromFile;
    if (!loadSettings(line, fromFile)) return STATUS_BAD_INPUT;
    options = mergeSettings(fromFile, line, given);
    return -1;
}

// ---------------------------------------------------------------- resolve

// "FILE:LINE: " before a message about a setting that came from the settings file.
std::string from(const std::string& origin) { return origin.empty() ? std::string() : origin + ": "; }

// Drive A: as the options name it: a folder, or an image read in place.
struct DiskChoice {
    std::string path;
    bool isImage = false;
    dos::ImageName image;
};

bool resolveDisk(const Options& options, const std::string& sampleDisk, DiskChoice& disk) {
    disk.path = options.disk.empty() ? sampleDisk : options.disk;
    disk.isImage = !isDirectory(disk.path) && dos::parseImageName(disk.path, disk.image);
    disk.image.readOnly = true;
    if (disk.isImage || isDirectory(disk.path)) return true;
    if (exists(disk.path))
        fail(from(options.diskOrigin) + "the disk '" + disk.path + "' is not a directory or a disk image");
    else
        fail(from(options.diskOrigin) + "the disk directory '" + disk.path + "' does not exist");
    return false;
}

bool checkDrives(const Options& options) {
    for (const auto& d : options.drives) {
        if (d.directory == "none" || isDirectory(d.directory)) continue;
        dos::ImageName image;
        if (dos::parseImageName(d.directory, image)) continue;
        const std::string named = "the directory '" + d.directory + "' for drive " + d.letter + ":";
        fail(from(d.origin) + named +
             (exists(d.directory) ? " is not a directory or a disk image" : " does not exist"));
        return false;
    }
    return true;
}

bool checkScreenshotFolder(const Options& options) {
    if (options.screenshots.empty()) return true;
    const std::string problem = checkFolderToMake(options.screenshots);
    if (problem.empty()) return true;
    fail(from(options.screenshotsOrigin) + "the screenshot folder '" + options.screenshots + "' " + problem);
    return false;
}

// Mounts drive A: and the drives the options name on machine; with makeDriveC, also the default
// drive C: when no drive C is named (made on first use). False after the message.
bool mountDrives(platform::System& machine, const Options& options, const DiskChoice& disk, bool makeDriveC) {
    std::string problem =
        disk.isImage ? machine.dos().mountImage('A', disk.image) : machine.dos().mount('A', disk.path, false);
    if (!problem.empty()) return fail(from(options.diskOrigin) + problem), false;
    bool haveC = false;
    for (const auto& d : options.drives) {
        haveC = haveC || d.letter == 'C';
        if (d.directory == "none") continue;
        dos::ImageName image;
        if (isDirectory(d.directory) || !dos::parseImageName(d.directory, image))
            problem = machine.dos().mount(d.letter, d.directory, false);
        else
            problem = machine.dos().mountImage(d.letter, image);
        if (!problem.empty()) return fail(from(d.origin) + problem), false;
    }
    if (haveC || !makeDriveC) return true;
    std::string why;
    const std::string c = defaultDriveC(&why);
    if (!c.empty()) {
        std::error_code ec;
        fs::create_directories(c, ec);
        if (!isDirectory(c)) why = "cannot make the folder '" + c + "'";
    }
    if (isDirectory(c))
        machine.dos().mount('C', c, false);
    else
        std::fprintf(stderr, "torv2util: drive C: is not mounted: %s (use --drive C=DIR)\n", printable(why).c_str());
    return true;
}

// ------------------------------------------------------------------- act

// The settings in force; options.config and noConfig are the command line's.
int printConfig(const Options& options, const std::string& sampleDisk) {
    SettingsDefaults defaults{sampleDisk, defaultDriveC(), ""};
    const fs::path file = settingsFileOf(options);
    if (!options.config.empty()) {
        std::error_code ec;
        const fs::path absolute = fs::absolute(file, ec);
        defaults.settingsFile = (ec ? file : absolute).string() + " (--config)";
    } else {
        const fs::path standard = defaultSettingsFile();
        defaults.settingsFile = standard.empty() ? std::string("none (no home folder)") : standard.string();
        if (options.noConfig) defaults.settingsFile += " (not read: --no-config)";
    }
    std::string text, error;
    if (!formatSettings(options, defaults, text, error)) return fail(error);
    std::fputs(text.c_str(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : fail("cannot write the settings");
}

bool loadScript(const Options& options, Script& script) {
    if (options.script.empty()) return true;
    std::string text, error;
    if (!readBoundedFile(options.script, "the script", MAX_SCRIPT_BYTES, text, error) ||
        !parseScript(text, script, error) || !checkScriptOutputs(script, error)) {
        fail(error);
        return false;
    }
    script.file = options.script;
    return true;
}

// Writes the trace, one flushed line an event, and remembers the first failure to write it.
class TraceFile {
public:
    explicit TraceFile(const std::string& path) : path_(path), out_(path, std::ios::trunc) {}
    bool opened() const { return static_cast<bool>(out_); }
    void write(const std::string& line) {
        if (failed_) return;
        errno = 0;
        out_ << line << '\n';
        out_.flush();
        if (!out_) {
            failed_ = true;
            reason_ = errno ? std::strerror(errno) : "write error";
        }
    }
    // Closes the file; "" when every line reached it, else the message.
    std::string finish() {
        if (!failed_) {
            errno = 0;
            out_.close();
            if (out_.fail()) {
                failed_ = true;
                reason_ = errno ? std::strerror(errno) : "write error";
            }
        }
        return failed_ ? "cannot write the trace file '" + path_ + "': " + reason_ : std::string();
    }

private:
    std::string path_;
    std::ofstream out_;
    bool failed_ = false;
    std::string reason_;
};

// Builds the machine, mounts the drives and runs the program headless or in the window.
int runMachine(const Program& program, const Options& options, const DiskChoice& disk, const Script& script,
               WindowRunner runWindow, const dos::Backends& backends, TerminationSignals& signals) {
    std::unique_ptr<TraceFile> trace;
    if (!options.trace.empty()) {
        trace = std::make_unique<TraceFile>(options.trace);
        if (!trace->opened()) return fail("cannot write the trace file '" + options.trace + "'");
    }
    // Headless runs keep time to themselves unless a clock is given: reproducible screens.
    platform::System machine(options.machine, backends);
    if (trace) {
        TraceFile* t = trace.get();
        machine.setTraceSink([t](const std::string& event) { t->write(event); });
    }
    if (!mountDrives(machine, options, disk, true)) return STATUS_BAD_INPUT;
    machine.dos().selectDrive(0);
    if (int n = pendingTerminationSignal()) return signalStatus(n);

    int status = 0;
    if (options.headless) {
        status = runHeadless(program, machine, script);
    } else {
        // The window sees a signal where it sees its window closed; it has no watchdog, so a
        // second signal ends a program that does not leave.
        signals.letSecondSignalEnd();
        status = runWindow(program, machine, options);
        if (status < 0) status = STATUS_BAD_INPUT;  // the window has said that no display is available
    }
    if (trace) {
        machine.setTraceSink(nullptr);
        const std::string traceProblem = trace->finish();
        if (!traceProblem.empty()) {
            std::fprintf(stderr, "torv2util: %s\n", printable(traceProblem).c_str());
            if (status < 128) status = STATUS_OUTPUT_FAILED;
        }
    }
    return status;
}

// The phases of a run: gather the options, resolve and check every path they name, then
// print the settings or run the program.
int runHost(int argc, char** argv, const Program& program, WindowRunner runWindow, const dos::Backends& backends,
            TerminationSignals& signals) {
    Options options;
    if (const int status = gatherOptions(argc, argv, options); status >= 0) return status;
    const std::string sampleDisk = findSampleDisk(argc > 0 ? argv[0] : nullptr);
    DiskChoice disk;
    if (!resolveDisk(options, sampleDisk, disk) || !checkDrives(options) || !checkScreenshotFolder(options))
        return STATUS_BAD_INPUT;
    if (options.printConfig) {
        // Images are refused here as at start: they are mounted, and let go at once.
        platform::System machine(options.machine, backends);
        if (!mountDrives(machine, options, disk, false)) return STATUS_BAD_INPUT;
        return printConfig(options, sampleDisk);
    }
    if (options.headless && options.script.empty())
        return fail("--headless needs --script FILE, the script that drives the run");
    Script script;
    if (!loadScript(options, script)) return STATUS_BAD_INPUT;
    if (!options.headless && !runWindow) return fail("this build has no window; run with --headless");
    if (int n = pendingTerminationSignal()) return signalStatus(n);
    return runMachine(program, options, disk, script, runWindow, backends, signals);
}

}  // namespace

int hostMain(int argc, char** argv, const Program& program, WindowRunner runWindow, const dos::Backends& backends) {
    // First of all: from here on a termination signal ends the run through this function's
    // normal return, which gives up the disk images' locks and working copies with the drives.
    TerminationSignals signals;
    const int status = runHost(argc, argv, program, runWindow, backends, signals);
    if (const int n = pendingTerminationSignal(); n != 0 && status < 128) return signalStatus(n);
    return status;
}

}  // namespace host
