// The window's icon: the program's own, the 48x48 picture of the card's pointer that the
// desktop's menu shows too.
#pragma once
#include <SDL.h>

namespace host::window {

// The icon as a surface for SDL_SetWindowIcon (the caller frees it); nullptr if it cannot be
// made, and the window then simply has none.
SDL_Surface* makeWindowIcon();

}  // namespace host::window
