// The program in a window: the picture, keyboard, mouse and speaker through SDL.
#pragma once

#include <filesystem>

#include "platform/host/program_runner.h"
#include "platform/pc/machine.h"

namespace host {

struct WindowOptions {
    int scale = 2;            // whole-number magnification of the 640x480 picture asked for
    bool fitDesktop = false;  // the largest scale that fits the desktop instead (the command line's default)
    bool fullscreen = false;  // start full screen (Alt+Enter toggles)
    // Where F12 saves its screenshots; empty: a torv2util folder in the desktop's Pictures
    // folder, else ~/.local/share/torv2util (host::defaultScreenshotFolder).
    std::filesystem::path screenshotDir;
};

// Runs program in a window until it ends; returns its exit status, 128 + the signal's
// number when SIGHUP, SIGINT, SIGQUIT or SIGTERM ended it (the caller's host::TerminationSignals
// note them; the window asks pendingTerminationSignal where it looks for a closed window). Returns -1 (with one line on stderr
// naming DISPLAY, WAYLAND_DISPLAY and --headless) when no display is available.
int runWindow(const Program& program, pc::Machine& machine, const WindowOptions& options);

}  // namespace host
