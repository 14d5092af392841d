// What the window needs to know about the desktop beyond what SDL tells.
#pragma once
#include <SDL.h>

namespace host::window {

// True when the window is on an X server where no window manager runs (a bare X server):
// nobody then acts on a request for full screen, and the window covers the display itself.
bool withoutWindowManager(SDL_Window* window);

}  // namespace host::window
