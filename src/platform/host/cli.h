// The host program's command line.
#pragma once
#include <string>
#include <vector>

#include "platform/host/program_runner.h"
#include "platform/pc/machine.h"

namespace host {

struct DriveOption {
    char letter;
    std::string directory;
};

struct Options {
    std::string disk;                 // drive A:; empty = the sample driver disk
    std::vector<DriveOption> drives;  // --drive L=DIR
    bool headless = false;
    std::string script;
    std::string trace;
    pc::MachineConfig machine;
    int scale = 2;
    bool scaleFit = false;
    bool fullscreen = false;
    bool help = false;
    bool version = false;
};

// Parses argv; on bad input returns false with a one-line message.
bool parseOptions(int argc, char** argv, Options& options, std::string& error);

// Runs program in a window; returns its status, or -1 when no display is available.
using WindowRunner = int (*)(const Program& program, pc::Machine& machine, const Options& options);

// The whole host program: parse, check, mount, run program headless or (with a runner) in the window.
int hostMain(int argc, char** argv, const Program& program, WindowRunner runWindow);

// Where the sample driver disk is: next to an installed program, or in the source tree.
std::string findSampleDisk(const char* argv0);

extern const char USAGE_TEXT[];

}  // namespace host
