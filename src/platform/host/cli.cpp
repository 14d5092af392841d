#include "platform/host/cli.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/dos/image_fs.h"
#include "platform/dos/dos.h"
#include "platform/host/headless/headless.h"
#include "platform/host/settings.h"
#include "platform/host/signals.h"

namespace fs = std::filesystem;

namespace host {

const char USAGE_TEXT[] =
    "Usage: torv2util [OPTION]...\n"
    "The TORV2 Drivers Utility on a simulated PC with the TORV2 VGA card.\n"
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
    "  --scale N|fit          window scale factor (default 2; fit = largest that fits)\n"
    "  --fullscreen           start in fullscreen (Alt+Enter toggles); --no-fullscreen: in a window\n"
    "  --screenshots DIR      where the window's screenshots go (default: $XDG_PICTURES_DIR,\n"
    "                         else ~/.local/share/torv2util); F12 in the window saves one\n"
    "                         there as torv2util-YYYYMMDD-HHMMSS.png\n"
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
    "Machine keys: signature=SEG:OFF|none (C000:0040), display=vga|cga|mono (vga), mouse=yes|no (yes),\n"
    "  video_memory=256|512 (512), base_memory=KB (639), extended_memory=KB (3072),\n"
    "  ems=none|PAGES|status=HH (none), fpu=yes|no (no), sr09=HH, sr0a=HH (00), sr0f=HH (from memory),\n"
    "  dcc=PP,SS (08,00), bios_segment=HHHH (C000), clock=YYYY-MM-DDTHH:MM:SS (host time),\n"
    "  display=HH,HH (the two BIOS display bytes), rom_text=SEG:OFF:TEXT (extra bytes in memory)\n"
    "\n"
    "Script commands (one a line, # at the start of a line begins a comment):\n"
    "  key NAME...   esc enter backspace tab space up down left right home end pgup pgdn ins del\n"
    "                f1-f12 alt+LETTER alt+DIGIT ctrl+LETTER, or one printable character\n"
    "  type TEXT     the rest of the line as plain keys\n"
    "  code N[:S]    a raw keystroke: character N, scan code S\n"
    "  move X Y, press, release, click X Y, wait N (frames at 70 a second)\n"
    "  snap FILE.png (the screen as shown), dump FILE (PGM of palette indices, or the text screen)\n"
    "\n"
    "Exit status: the program's (0; 1 after a start-up refusal), 2 bad input, 3 script ended first,\n"
    "4 the program hung, 5 an output could not be written, 128+N ended by signal N.\n";

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "torv2util: %s\n", message.c_str());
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

// A long option of the command line.
struct LongOption {
    const char* name;
    bool takesValue;
};
constexpr LongOption LONG_OPTIONS[] = {
    {"disk", true},       {"drive", true},         {"headless", false},   {"script", true},
    {"trace", true},      {"machine", true},       {"scale", true},       {"fullscreen", false},
    {"no-fullscreen", false}, {"screenshots", true}, {"config", true},    {"no-config", false},
    {"print-config", false},  {"help", false},     {"version", false},
};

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
    GivenSettings& set = given ? *given : ignored;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            error = "unexpected argument '" + arg + "' (see --help)";
            return false;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name, v;
        bool inlineValue = false;
        if (arg == "-h") {
            name = "help";
        } else if (arg == "-V") {
            name = "version";
        } else if (arg.rfind("--", 0) == 0) {
            const size_t equals = arg.find('=');
            name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            if (equals != std::string::npos) {
                v = arg.substr(equals + 1);
                inlineValue = true;
            }
        } else {
            error = "unknown option '" + arg + "' (see --help)";
            return false;
        }
        const LongOption* option = nullptr;
        for (const LongOption& o : LONG_OPTIONS)
            if (name == o.name) option = &o;
        if (!option) {
            error = "unknown option '" + (inlineValue ? arg.substr(0, arg.find('=')) : arg) + "' (see --help)";
            return false;
        }
        const std::string shown = "--" + name;
        if (option->takesValue && !inlineValue) {
            if (i + 1 >= argc) {
                error = "option '" + shown + "' needs a value";
                return false;
            }
            v = argv[++i];
        } else if (!option->takesValue && inlineValue) {
            error = "option '" + shown + "' takes no value";
            return false;
        }

        if (name == "disk") {
            options.disk = v;
            options.diskOrigin.clear();
            set.disk = true;
        } else if (name == "drive") {
            char letter = 0;
            if (v.size() < 3 || v[1] != '=' || !std::isalpha(static_cast<unsigned char>(v[0]))) {
                error = "--drive takes L=DIR, not '" + v + "'";
                return false;
            }
            if (!parseDriveLetter(v[0], letter)) {
                error = "drive A: is the driver disk; use --disk";
                return false;
            }
            for (const DriveOption& d : options.drives) {
                if (d.letter == letter) {
                    const std::string named(1, letter);
                    error = "drive " + named + ": is given twice (--drive " + named + "=" + d.directory +
                            " and --drive " + v + ")";
                    return false;
                }
            }
            options.drives.push_back({letter, v.substr(2), ""});
        } else if (name == "headless") {
            options.headless = true;
        } else if (name == "script") {
            options.script = v;
        } else if (name == "trace") {
            options.trace = v;
        } else if (name == "machine") {
            std::string problem = pc::applyMachineSetting(options.machine, v);
            if (!problem.empty()) {
                error = problem;
                return false;
            }
        } else if (name == "scale") {
            if (!parseScale(v, options)) {
                error = "--scale takes a number from 1 to 8 or 'fit', not '" + v + "'";
                return false;
            }
            set.scale = true;
        } else if (name == "fullscreen" || name == "no-fullscreen") {
            options.fullscreen = name == "fullscreen";
            set.fullscreen = true;
        } else if (name == "screenshots") {
            if (v.empty()) {
                error = "--screenshots needs a folder";
                return false;
            }
            options.screenshots = v;
            set.screenshots = true;
        } else if (name == "config") {
            options.config = v;
            options.noConfig = false;
        } else if (name == "no-config") {
            options.noConfig = true;
            options.config.clear();
        } else if (name == "print-config") {
            options.printConfig = true;
        } else if (name == "help") {
            options.help = true;
        } else if (name == "version") {
            options.version = true;
        }
    }
    if (!options.script.empty()) options.headless = true;
    return true;
}

namespace {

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
    if (!given.screenshots) merged.screenshots = file.screenshots;
    merged.drives.clear();
    for (const DriveOption& d : file.drives) {
        bool overridden = false;
        for (const DriveOption& l : line.drives) overridden = overridden || l.letter == d.letter;
        if (!overridden) merged.drives.push_back(d);
    }
    for (const DriveOption& l : line.drives) merged.drives.push_back(l);
    return merged;
}

// Reads the settings file into options: the one --config names (which must exist), else the
// default one when it exists. False after the message.
bool loadSettings(const Options& line, Options& options) {
    if (line.noConfig) return true;
    fs::path file = line.config.empty() ? defaultSettingsFile() : fs::path(line.config);
    if (file.empty()) return true;
    std::error_code ec;
    auto status = fs::status(file, ec);
    if (line.config.empty() && !fs::exists(status)) return true;
    if (fs::is_directory(status)) {
        fail("the settings file '" + file.string() + "' is a directory");
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        fail("cannot read the settings file '" + file.string() + "'");
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    if (!readSettings(text.str(), file, options, error)) {
        fail(error);
        return false;
    }
    return true;
}

// "FILE:LINE: " before a message about a setting that came from the settings file.
std::string from(const std::string& origin) { return origin.empty() ? std::string() : origin + ": "; }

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

}  // namespace

int hostMain(int argc, char** argv, const Program& program, WindowRunner runWindow) {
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
    Options options = mergeSettings(fromFile, line, given);
    const std::string sampleDisk = findSampleDisk(argc > 0 ? argv[0] : nullptr);
    if (options.printConfig) {
        std::string text;
        if (!formatSettings(options, sampleDisk, defaultDriveC(), text, error)) return fail(error);
        std::fputs(text.c_str(), stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : fail("cannot write the settings");
    }
    if (options.headless && options.script.empty())
        return fail("--headless needs --script FILE, the script that drives the run");

    // From here on a termination signal ends the run through this function's normal return,
    // which gives up the disk images' locks and working copies with the drives.
    TerminationSignals signals;
    if (options.disk.empty()) options.disk = sampleDisk;
    // A disk image as the driver disk is read in place, read-only.
    dos::ImageName diskImage;
    const bool diskIsImage = !isDirectory(options.disk) && dos::parseImageName(options.disk, diskImage);
    diskImage.readOnly = true;
    if (!diskIsImage && !isDirectory(options.disk)) {
        if (exists(options.disk))
            return fail(from(options.diskOrigin) + "the disk '" + options.disk + "' is not a directory or a disk image");
        return fail(from(options.diskOrigin) + "the disk directory '" + options.disk + "' does not exist");
    }
    bool haveC = false;
    for (const auto& d : options.drives) {
        if (d.letter == 'C') haveC = true;
        if (d.directory == "none" || isDirectory(d.directory)) continue;
        dos::ImageName image;
        if (!dos::parseImageName(d.directory, image)) {
            const std::string named = "the directory '" + d.directory + "' for drive " + d.letter + ":";
            return fail(from(d.origin) + named + (exists(d.directory) ? " is not a directory or a disk image" : " does not exist"));
        }
    }

    Script script;
    if (!options.script.empty()) {
        std::ifstream in(options.script, std::ios::binary);
        if (!in || isDirectory(options.script)) return fail("cannot read the script '" + options.script + "'");
        std::ostringstream text;
        text << in.rdbuf();
        if (!parseScript(text.str(), script, error)) return fail(error);
        if (!checkScriptOutputs(script, error)) return fail(error);
        script.file = options.script;
    }
    std::unique_ptr<TraceFile> trace;
    if (!options.trace.empty()) {
        trace = std::make_unique<TraceFile>(options.trace);
        if (!trace->opened()) return fail("cannot write the trace file '" + options.trace + "'");
    }
    if (!options.headless && !runWindow) return fail("this build has no window; run with --headless");

    // Headless runs keep time to themselves unless a clock is given: reproducible screens.
    pc::Machine machine(options.machine);
    if (trace) {
        TraceFile* t = trace.get();
        machine.setTraceSink([t](const std::string& event) { t->write(event); });
    }
    std::string problem =
        diskIsImage ? machine.dos().mountImage('A', diskImage) : machine.dos().mount('A', options.disk, false);
    if (!problem.empty()) return fail(from(options.diskOrigin) + problem);
    for (const auto& d : options.drives) {
        if (d.directory == "none") continue;
        dos::ImageName image;
        if (isDirectory(d.directory) || !dos::parseImageName(d.directory, image))
            problem = machine.dos().mount(d.letter, d.directory, false);
        else
            problem = machine.dos().mountImage(d.letter, image);
        if (!problem.empty()) return fail(from(d.origin) + problem);
    }
    if (!haveC) {
        std::string why;
        std::string c = defaultDriveC(&why);
        if (!c.empty()) {
            std::error_code ec;
            fs::create_directories(c, ec);
            if (!isDirectory(c)) why = "cannot make the folder '" + c + "'";
        }
        if (isDirectory(c))
            machine.dos().mount('C', c, false);
        else
            std::fprintf(stderr, "torv2util: drive C: is not mounted: %s (use --drive C=DIR)\n", why.c_str());
    }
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
        std::string traceProblem = trace->finish();
        if (!traceProblem.empty()) {
            std::fprintf(stderr, "torv2util: %s\n", traceProblem.c_str());
            if (status < 128) status = STATUS_OUTPUT_FAILED;
        }
    }
    return status;
}

}  // namespace host
