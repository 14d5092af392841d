// What the window needs to know about the desktop beyond what SDL tells. Kept apart: SDL's
// system header brings X's own names along.
#include "platform/host/window/desktop.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

namespace host::window {

// An X window manager names itself on the root window (_NET_SUPPORTING_WM_CHECK). X is looked
// up in the copy SDL has loaded; other desktops always have a manager.
bool withoutWindowManager(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!x11) return false;
    using InternAtom = unsigned long (*)(Display*, const char*, int);
    using RootWindow = unsigned long (*)(Display*);
    using GetProperty = int (*)(Display*, unsigned long, unsigned long, long, long, int, unsigned long, unsigned long*,
                                int*, unsigned long*, unsigned long*, unsigned char**);
    using Free = int (*)(void*);
    auto internAtom = reinterpret_cast<InternAtom>(dlsym(x11, "XInternAtom"));
    auto rootWindow = reinterpret_cast<RootWindow>(dlsym(x11, "XDefaultRootWindow"));
    auto getProperty = reinterpret_cast<GetProperty>(dlsym(x11, "XGetWindowProperty"));
    auto xFree = reinterpret_cast<Free>(dlsym(x11, "XFree"));
    bool none = false;
    if (internAtom && rootWindow && getProperty && xFree) {
        Display* display = info.info.x11.display;
        const unsigned long check = internAtom(display, "_NET_SUPPORTING_WM_CHECK", 1);
        unsigned long type = 0, items = 0, after = 0;
        int format = 0;
        unsigned char* data = nullptr;
        constexpr unsigned long ANY_TYPE = 0;
        none = check == 0 ||
               getProperty(display, rootWindow(display), check, 0, 1, 0, ANY_TYPE, &type, &format, &items, &after,
                           &data) != 0 ||
               items == 0;
        if (data) xFree(data);
    }
    dlclose(x11);
    return none;
}

}  // namespace host::window
