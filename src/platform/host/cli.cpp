#include "platform/host/cli.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/dos/disk_image.h"
#include "platform/dos/dos.h"
#include "platform/host/headless/headless.h"

namespace fs = std::filesystem;

namespace host {

const char USAGE_TEXT[] =
    "Usage: torv2util [OPTION]...\n"
    "The TORV2 Drivers Utility on a simulated PC with the TORV2 VGA card.\n"
    "\n"
    "  --disk DIR|IMAGE       the driver disk: DIR, or a FAT12/FAT16 image (read-only), becomes drive A:\n"
    "                         (default: the sample disk)\n"
    "  --drive L=DIR          mount DIR as drive L: (default C: on ~/.local/share/torv2util/c;\n"
    "                         --drive C=none leaves C: unmounted)\n"
    "  --headless             run without a window (driven by --script)\n"
    "  --script FILE          the script a headless run follows\n"
    "  --trace FILE           write mode changes, tones, commands and the exit to FILE\n"
    "  --machine KEY=VALUE    set up the simulated PC (see below)\n"
    "  --scale N|fit          window scale factor (default 2; fit = largest that fits)\n"
    "  --fullscreen           start in fullscreen (Alt+Enter toggles)\n"
    "                         (in the window F12 saves a screenshot torv2util-YYYYMMDD-HHMMSS.png in\n"
    "                         $XDG_PICTURES_DIR, else ~/.local/share/torv2util)\n"
    "  --help                 this text\n"
    "  --version              the program's version\n"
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
    "4 the program hung.\n";

namespace {

bool isDirectory(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

std::string defaultDriveC() {
    const char* data = std::getenv("XDG_DATA_HOME");
    fs::path base;
    if (data && *data) {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home && *home ? home : ".") / ".local" / "share";
    }
    return (base / "torv2util" / "c").string();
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

bool parseOptions(int argc, char** argv, Options& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = "option '" + arg + "' needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--disk") {
            if (!value(options.disk)) return false;
        } else if (arg == "--drive") {
            if (!value(v)) return false;
            if (v.size() < 3 || v[1] != '=' || !std::isalpha(static_cast<unsigned char>(v[0]))) {
                error = "--drive takes L=DIR, not '" + v + "'";
                return false;
            }
            char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(v[0])));
            if (letter == 'A') {
                error = "drive A: is the driver disk; use --disk";
                return false;
            }
            options.drives.push_back({letter, v.substr(2)});
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--script") {
            if (!value(options.script)) return false;
        } else if (arg == "--trace") {
            if (!value(options.trace)) return false;
        } else if (arg == "--machine") {
            if (!value(v)) return false;
            std::string problem = pc::applyMachineSetting(options.machine, v);
            if (!problem.empty()) {
                error = problem;
                return false;
            }
        } else if (arg == "--scale") {
            if (!value(v)) return false;
            if (v == "fit") {
                options.scaleFit = true;
            } else {
                char* end = nullptr;
                long n = std::strtol(v.c_str(), &end, 10);
                if (!end || *end || n < 1 || n > 8) {
                    error = "--scale takes a number from 1 to 8 or 'fit', not '" + v + "'";
                    return false;
                }
                options.scale = static_cast<int>(n);
            }
        } else if (arg == "--fullscreen") {
            options.fullscreen = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else {
            error = "unknown option '" + arg + "' (see --help)";
            return false;
        }
    }
    if (!options.script.empty()) options.headless = true;
    return true;
}

int hostMain(int argc, char** argv, WindowRunner runWindow) {
    Options options;
    std::string error;
    auto fail = [](const std::string& message) {
        std::fprintf(stderr, "torv2util: %s\n", message.c_str());
        return 2;
    };
    if (!parseOptions(argc, argv, options, error)) return fail(error);
    if (options.help) {
        std::fputs(USAGE_TEXT, stdout);
        return 0;
    }
    if (options.version) {
        std::puts("torv2util 1.10");
        return 0;
    }
    if (options.disk.empty()) options.disk = findSampleDisk(argc > 0 ? argv[0] : nullptr);
    // A disk image: its tree, extracted into a private folder (removed on return), is drive A:, read-only.
    dos::ExtractedDisk extractedDisk;
    {
        std::error_code ec;
        if (fs::is_regular_file(options.disk, ec)) {
            fs::path folder;
            std::string problem = dos::extractDiskImage(options.disk, folder);
            if (!problem.empty()) return fail(problem);
            extractedDisk = dos::ExtractedDisk(folder);
            options.disk = folder.string();
        }
    }
    if (!isDirectory(options.disk)) return fail("the disk directory '" + options.disk + "' does not exist");
    bool haveC = false;
    for (const auto& d : options.drives) {
        if (d.directory == "none") {
            if (d.letter == 'C') haveC = true;
            continue;
        }
        if (!isDirectory(d.directory))
            return fail("the directory '" + d.directory + "' for drive " + d.letter + ": does not exist");
        if (d.letter == 'C') haveC = true;
    }

    Script script;
    if (!options.script.empty()) {
        std::ifstream in(options.script, std::ios::binary);
        if (!in) return fail("cannot read the script '" + options.script + "'");
        std::ostringstream text;
        text << in.rdbuf();
        if (!parseScript(text.str(), script, error)) return fail(error);
        if (!checkScriptOutputs(script, error)) return fail(error);
    }
    std::unique_ptr<std::ofstream> trace;
    if (!options.trace.empty()) {
        trace = std::make_unique<std::ofstream>(options.trace, std::ios::trunc);
        if (!*trace) return fail("cannot write the trace file '" + options.trace + "'");
    }
    if (!options.headless && !runWindow) return fail("this build has no window; run with --headless");

    // Headless runs keep time to themselves unless a clock is given: reproducible screens.
    pc::Machine machine(options.machine);
    if (trace) {
        std::ofstream* t = trace.get();
        machine.setTraceSink([t](const std::string& line) {
            *t << line << '\n';
            t->flush();
        });
    }
    std::string problem = machine.dos().mount('A', options.disk, !extractedDisk.folder().empty());
    if (!problem.empty()) return fail(problem);
    for (const auto& d : options.drives) {
        if (d.directory == "none") continue;
        problem = machine.dos().mount(d.letter, d.directory, false);
        if (!problem.empty()) return fail(problem);
    }
    if (!haveC) {
        std::string c = defaultDriveC();
        std::error_code ec;
        fs::create_directories(c, ec);
        if (isDirectory(c)) machine.dos().mount('C', c, false);
    }
    machine.dos().selectDrive(0);

    if (options.headless) return runHeadless(machine, script);
    int status = runWindow(machine, options);
    if (status < 0) return 2;  // the window has said that no display is available
    return status;
}

}  // namespace host
