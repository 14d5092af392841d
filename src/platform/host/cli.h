// The host program's command line and settings file.
#pragma once
#include <string>
#include <vector>

#include "platform/dos/backends.h"
#include "platform/host/program_runner.h"
#include "platform/pc/machine.h"

namespace host {

struct DriveOption {
    char letter;
    std::string directory;  // "none": the drive stays unmounted
    std::string origin;     // "FILE:LINE" when the settings file gave it, else empty
};

struct Options {
    std::string disk;                 // drive A:; empty = the sample driver disk
    std::string diskOrigin;           // "FILE:LINE" when the settings file gave the disk
    std::vector<DriveOption> drives;  // --drive L=DIR
    bool headless = false;
    std::string script;
    std::string trace;
    pc::MachineConfig machine;
    int scale = 2;         // a scale asked for (when scaleFit is false)
    bool scaleFit = true;  // the largest scale that fits the desktop: the default
    bool fullscreen = false;
    std::string screenshots;        // the window's screenshot folder; empty = Pictures/torv2util, else the data folder
    std::string screenshotsOrigin;  // "FILE:LINE" when the settings file gave the screenshot folder
    // Only on the command line:
    std::string config;        // --config FILE: the settings file to read instead of the default
    bool noConfig = false;     // --no-config: read no settings file
    bool printConfig = false;  // --print-config
    bool help = false;
    bool version = false;
};

// Which of the settings a settings file can hold the command line gave (they win over the file).
struct GivenSettings {
    bool disk = false, scale = false, fullscreen = false, screenshots = false;
};

// Parses argv; on bad input returns false with a one-line message. One argument that is not an
// option names the driver disk, as --disk does (which wins when both are given).
bool parseOptions(int argc, char** argv, Options& options, std::string& error, GivenSettings* given = nullptr);

// Runs program in a window; returns its status, or -1 when no display is available.
using WindowRunner = int (*)(const Program& program, pc::Machine& machine, const Options& options);

// The whole host program: parse, read the settings, check, put the PC together (platform::System,
// with backends for disk images and printing), mount, run headless or (with a runner) in the window.
int hostMain(int argc, char** argv, const Program& program, WindowRunner runWindow, const dos::Backends& backends);

// Where the sample driver disk is: next to an installed program, or in the source tree.
std::string findSampleDisk(const char* argv0);

// The exit statuses of the host program besides the program's own 0 and 1 (and 128 + N after
// termination signal N).
constexpr int STATUS_BAD_INPUT = 2;
constexpr int STATUS_SCRIPT_ENDED = 3;
constexpr int STATUS_HANG = 4;
constexpr int STATUS_OUTPUT_FAILED = 5;
constexpr int STATUS_PROGRAM_ENDED_FIRST = 6;  // the program ended before the script's last command

extern const char USAGE_TEXT[];

}  // namespace host
