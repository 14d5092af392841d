// The window's thread: SDL events in, pictures out. The program runs on a thread of its own
// and alone touches the machine; the two meet in WindowHost's event queue and FrameExchange.
#include "platform/host/window/window.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>

#include "platform/host/program_runner.h"
#include "platform/host/window/layout.h"
#include "platform/host/window/sound.h"
#include "platform/host/window/window_host.h"

namespace host {

namespace {

using window::FrameExchange;
using window::HostEvent;
using window::Viewport;
using window::WindowHost;

constexpr const char* TITLE = "TORV2 Drivers Utility";
constexpr int PICTURE_W = 640, PICTURE_H = 480;
// Room left on the desktop for the window's frame and title bar when the scale is chosen.
constexpr int DECORATION_W = 16, DECORATION_H = 64;
constexpr Uint32 EVENT_WAIT_MS = 500;  // a safety net only: every change wakes the loop itself
constexpr int STATUS_INTERNAL_ERROR = 2;
constexpr int FINAL_SOUND_MS = 400;    // the last beep may finish before the window closes

void reportNoDisplay(const char* what) {
    std::fprintf(stderr, "torv2util: no display available for the window (%s: %s); run with --headless\n", what,
                 SDL_GetError());
}

// The largest scale whose window fits the desktop, or 0 when the desktop's size is unknown.
int desktopScale() {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 0;
    return window::fitScale(usable.w - DECORATION_W, usable.h - DECORATION_H, PICTURE_W, PICTURE_H);
}

class Window {
public:
    Window(const Program& program, pc::Machine& machine, const WindowOptions& options)
        : program_(program), machine_(machine), options_(options) {}
    ~Window() {
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
    }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool open();
    int run();

private:
    void handle(const SDL_Event& event);
    void handleKey(const SDL_KeyboardEvent& key);
    void postMouse(int x, int y, HostEvent::Kind then);
    void upload(const pc::Frame& frame);
    void present();
    void toggleFullscreen();

    Program program_;
    pc::Machine& machine_;
    WindowOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int pictureW_ = PICTURE_W, pictureH_ = PICTURE_H;
    Uint32 frameEvent_ = 0, endedEvent_ = 0;
    WindowHost* host_ = nullptr;
    FrameExchange* exchange_ = nullptr;
    bool ended_ = false;
    bool quitAsked_ = false;
    bool needPresent_ = true;
    bool fullscreen_ = false;
};

bool Window::open() {
    int scale = options_.scale < 1 ? 1 : options_.scale;
    if (int fit = desktopScale(); fit > 0) scale = options_.fitDesktop ? fit : std::min(scale, fit);
    fullscreen_ = options_.fullscreen;
    Uint32 flags = SDL_WINDOW_RESIZABLE | (fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    window_ = SDL_CreateWindow(TITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, PICTURE_W * scale,
                               PICTURE_H * scale, flags);
    if (!window_) {
        reportNoDisplay("window");
        return false;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        reportNoDisplay("renderer");
        return false;
    }
    frameEvent_ = SDL_RegisterEvents(2);
    if (frameEvent_ == static_cast<Uint32>(-1)) {
        reportNoDisplay("events");
        return false;
    }
    endedEvent_ = frameEvent_ + 1;
    SDL_ShowCursor(SDL_DISABLE);  // the card's pointer is the only pointer
    SDL_StartTextInput();
    present();
    return true;
}

int Window::run() {
    window::TonePlayer sound;
    FrameExchange exchange(frameEvent_);
    WindowHost host(machine_, exchange, sound);
    host_ = &host;
    exchange_ = &exchange;

    std::atomic<int> status{0};
    std::atomic<bool> finished{false};
    const Uint32 endedEvent = endedEvent_;
    std::thread program([&] {
        int result = STATUS_INTERNAL_ERROR;
        try {
            result = runProgram(program_, machine_, host);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "torv2util: the program stopped: %s\n", error.what());
        } catch (...) {
            std::fprintf(stderr, "torv2util: the program stopped on an unexpected error\n");
        }
        status = result;
        finished = true;
        SDL_Event event{};
        event.type = endedEvent;
        SDL_PushEvent(&event);
    });

    while (!ended_) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, EVENT_WAIT_MS)) {
            handle(event);
            while (!ended_ && SDL_PollEvent(&event)) handle(event);
        }
        if (finished) ended_ = true;
        if (needPresent_ && !ended_) present();
    }
    program.join();
    sound.drain(FINAL_SOUND_MS);
    host_ = nullptr;
    exchange_ = nullptr;
    return status;
}

void Window::handle(const SDL_Event& event) {
    if (event.type == endedEvent_) {
        ended_ = true;
        return;
    }
    if (event.type == frameEvent_) {
        exchange_->take([this](const pc::Frame& frame) { upload(frame); });
        return;
    }
    switch (event.type) {
    case SDL_QUIT:
        if (quitAsked_) {
            // Asked twice and the program has not left: it is stuck somewhere no input reaches.
            std::fprintf(stderr, "torv2util: the program did not end; stopping it\n");
            std::_Exit(STATUS_INTERNAL_ERROR);
        }
        quitAsked_ = true;
        SDL_HideWindow(window_);
        host_->requestQuit();
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            event.window.event == SDL_WINDOWEVENT_RESTORED)
            needPresent_ = true;
        // A button let go in another window never reaches this one: count it released here.
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) host_->post(HostEvent::of(HostEvent::Kind::Release));
        break;
    case SDL_KEYDOWN:
        handleKey(event.key);
        break;
    case SDL_TEXTINPUT: {
        HostEvent text;
        text.kind = HostEvent::Kind::Text;
        SDL_strlcpy(text.text, event.text.text, sizeof text.text);
        host_->post(text);
        break;
    }
    case SDL_MOUSEMOTION:
        postMouse(event.motion.x, event.motion.y, HostEvent::Kind::Move);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT)
            postMouse(event.button.x, event.button.y,
                      event.type == SDL_MOUSEBUTTONDOWN ? HostEvent::Kind::Press : HostEvent::Kind::Release);
        break;
    default:
        break;
    }
}

void Window::handleKey(const SDL_KeyboardEvent& key) {
    const SDL_Keycode code = key.keysym.sym;
    // The window keeps two keys for itself: F12 takes a screenshot, Alt+Enter toggles full screen.
    if (code == SDLK_F12) {
        if (!key.repeat) host_->post(HostEvent::of(HostEvent::Kind::Screenshot));
        return;
    }
    if ((code == SDLK_RETURN || code == SDLK_KP_ENTER) && (key.keysym.mod & KMOD_ALT)) {
        if (!key.repeat) toggleFullscreen();
        return;
    }
    if (key.keysym.scancode == SDL_SCANCODE_NUMLOCKCLEAR && key.repeat) return;  // a lock key toggles once
    HostEvent press;
    press.kind = HostEvent::Kind::Key;
    press.key = {code, key.keysym.scancode, key.keysym.mod};
    host_->post(press);
}

void Window::postMouse(int x, int y, HostEvent::Kind then) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const Viewport viewport = window::pictureViewport(w, h, pictureW_, pictureH_);
    const window::PicturePoint point = window::pictureFromWindow(viewport, pictureW_, pictureH_, x, y);
    HostEvent move;
    move.kind = HostEvent::Kind::Move;
    move.x = point.x;
    move.y = point.y;
    host_->post(move);
    if (then != HostEvent::Kind::Move) host_->post(HostEvent::of(then));
}

void Window::upload(const pc::Frame& frame) {
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.pixels.size() < static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height))
        return;
    if (!texture_ || frame.width != pictureW_ || frame.height != pictureH_) {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, frame.width,
                                     frame.height);
        pictureW_ = frame.width;
        pictureH_ = frame.height;
        if (!texture_) return;
    }
    SDL_UpdateTexture(texture_, nullptr, frame.pixels.data(), frame.width * static_cast<int>(sizeof(uint32_t)));
    needPresent_ = true;
}

void Window::present() {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(renderer_);
    if (texture_) {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        const Viewport viewport = window::pictureViewport(w, h, pictureW_, pictureH_);
        const SDL_Rect target{viewport.x, viewport.y, viewport.w, viewport.h};
        SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    }
    SDL_RenderPresent(renderer_);
    needPresent_ = false;
}

void Window::toggleFullscreen() {
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    needPresent_ = true;
}

// SDL itself, for the lifetime of one run.
struct SdlSession {
    bool ok = false;
    SdlSession() {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        // A 640x480 picture that changes now and then needs no graphics driver: SDL's own
        // renderer on a plain window surface keeps the process small (the environment's
        // SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION still choose otherwise).
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        ok = SDL_Init(SDL_INIT_VIDEO) == 0;
    }
    ~SdlSession() { SDL_Quit(); }
    SdlSession(const SdlSession&) = delete;
    SdlSession& operator=(const SdlSession&) = delete;
};

}  // namespace

int runWindow(const Program& program, pc::Machine& machine, const WindowOptions& options) {
    SdlSession sdl;
    if (!sdl.ok) {
        reportNoDisplay("video");
        return -1;
    }
    // Without a display SDL falls back to drivers that show nothing; only take them when asked to.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
        !(asked && SDL_strcasecmp(asked, driver) == 0)) {
        SDL_SetError("only the %s video driver is available", driver);
        reportNoDisplay("video");
        return -1;
    }
    Window window(program, machine, options);
    if (!window.open()) return -1;
    return window.run();
}

}  // namespace host
