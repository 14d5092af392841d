// The window's input-to-picture timestamps, taken from outside the program: loaded with
// LD_PRELOAD, this library stands in front of SDL's event and window-surface calls and writes
// one line per event and per present to the file that TORV2_LATENCY_LOG names:
//   input NS key SYM      a key-down SDL delivered to the program (NS: CLOCK_REALTIME)
//   input NS click X Y    a left button press
//   input NS release X Y  its release, which completes the click
//   present NS            the picture pushed to the window (SDL_UpdateWindowSurface[Rects])
// bench/latency.py reads it. Nothing of the program is changed or knows of it.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace {

long long realtimeNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

class Log {
public:
    Log() {
        if (const char* path = std::getenv("TORV2_LATENCY_LOG")) file_ = std::fopen(path, "w");
    }
    ~Log() {
        if (file_) std::fclose(file_);
    }
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    template <typename... Args>
    void line(const char* format, Args... args) {
        if (!file_) return;
        std::lock_guard lock(mutex_);
        std::fprintf(file_, format, args...);
        std::fflush(file_);
    }

private:
    std::FILE* file_ = nullptr;
    std::mutex mutex_;
};

Log& log() {
    static Log theLog;
    return theLog;
}

// SDL's own function: the window module is opened with its libraries kept local, so they are
// looked up in SDL's library itself where the global search after this one finds nothing.
template <typename Function>
Function real(const char* name) {
    if (void* next = dlsym(RTLD_NEXT, name)) return reinterpret_cast<Function>(next);
    static void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    return reinterpret_cast<Function>(sdl ? dlsym(sdl, name) : nullptr);
}

void noteEvent(const SDL_Event* event, int got) {
    if (got != 1 || !event) return;
    if (event->type == SDL_KEYDOWN)
        log().line("input %lld key %d\n", realtimeNs(), static_cast<int>(event->key.keysym.sym));
    else if (event->type == SDL_MOUSEBUTTONDOWN && event->button.button == SDL_BUTTON_LEFT)
        log().line("input %lld click %d %d\n", realtimeNs(), event->button.x, event->button.y);
    else if (event->type == SDL_MOUSEBUTTONUP && event->button.button == SDL_BUTTON_LEFT)
        log().line("input %lld release %d %d\n", realtimeNs(), event->button.x, event->button.y);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int SDL_WaitEventTimeout(SDL_Event* event, int timeout) {
    static auto next = real<int (*)(SDL_Event*, int)>("SDL_WaitEventTimeout");
    const int got = next(event, timeout);
    noteEvent(event, got);
    return got;
}

__attribute__((visibility("default"))) int SDL_PollEvent(SDL_Event* event) {
    static auto next = real<int (*)(SDL_Event*)>("SDL_PollEvent");
    const int got = next(event);
    noteEvent(event, got);
    return got;
}

__attribute__((visibility("default"))) int SDL_UpdateWindowSurface(SDL_Window* window) {
    static auto next = real<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
    const int result = next(window);
    log().line("present %lld\n", realtimeNs());
    return result;
}

__attribute__((visibility("default"))) int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects,
                                                                        int count) {
    static auto next = real<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
    const int result = next(window, rects, count);
    log().line("present %lld\n", realtimeNs());
    return result;
}
}
