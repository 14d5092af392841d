// The program in a window: the picture, keyboard, mouse and speaker through SDL.
#pragma once

#include "platform/host/program_runner.h"
#include "platform/pc/machine.h"

namespace host {

struct WindowOptions {
    int scale = 2;            // whole-number magnification of the 640x480 picture
    bool fitDesktop = false;  // the largest scale that fits the desktop instead
    bool fullscreen = false;  // start full screen (Alt+Enter toggles)
};

// Runs program in a window until it ends; returns its exit status. Returns -1 (with a
// message on stderr naming --headless) when no display is available.
int runWindow(const Program& program, pc::Machine& machine, const WindowOptions& options);

}  // namespace host
