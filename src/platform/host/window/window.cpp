// The window's thread: SDL events in, pictures out. The program runs on a thread of its own
// and alone touches the machine; the two meet in WindowHost's event queue and FrameExchange.
#include "platform/host/window/window.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/program_runner.h"
#include "platform/host/signals.h"
#include "platform/host/window/desktop.h"
#include "platform/host/window/icon.h"
#include "platform/host/window/layout.h"
#include "platform/host/window/sound.h"
#include "platform/host/window/window_host.h"
#include "platform/pc/fonts.h"

namespace host {

namespace {

using window::FrameExchange;
using window::HostEvent;
using window::TitleNotice;
using window::WindowHost;

constexpr const char* TITLE = "TORV2 Drivers Utility";
constexpr int PICTURE_W = 640, PICTURE_H = 480;
constexpr Uint32 EVENT_WAIT_MS = 500;  // a safety net only: every change wakes the loop itself
constexpr int STATUS_INTERNAL_ERROR = 2;
constexpr int FINAL_SOUND_MS = 400;  // the last beep may finish before the window closes
constexpr Uint32 NOTICE_MS = 4000;   // how long the notice shows where a screenshot went
// The notice: a line of the 8x16 ROM font in a framed black box near the picture's lower left
// corner, in picture pixels (scaled with the picture).
constexpr int NOTICE_FONT_H = 16, NOTICE_PAD = 4, NOTICE_MARGIN = 8;
constexpr uint32_t NOTICE_INK = 0xFFFFFF, NOTICE_PAPER = 0x000000;

const char* environment(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// The one line said when no window can be opened.
void reportNoWindow(const std::string& why) {
    std::fprintf(stderr, "torv2util: %s; run it with --headless --script FILE\n", why.c_str());
}

void reportNoDisplay(const char* what) {
    std::string displays;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = environment(name))
            displays += std::string(displays.empty() ? "" : ", ") + name + "=" + value;
    reportNoWindow("cannot open a window on the display (" + displays + ": " + what + ": " + SDL_GetError() + ")");
}

// WAYLAND_DISPLAY names a socket in XDG_RUNTIME_DIR unless it is a path of its own; without
// that folder the Wayland library would only complain.
bool waylandReachable() {
    const char* name = environment("WAYLAND_DISPLAY");
    return name && (name[0] == '/' || environment("XDG_RUNTIME_DIR"));
}

// ------------------------------------------------------------------- sound

// The ALSA library reports a machine without a sound card line by line on stderr before SDL
// hears of it; with its reports silenced SDL simply finds no audio device. The library is
// looked up, not linked: SDL itself loads it only when it is there.
extern "C" void ignoreAlsaReport(const char*, int, const char*, int, const char*, ...) {}

void silenceAlsa() {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);  // kept open: SDL uses the same copy
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(ignoreAlsaReport);
}

// ----------------------------------------------------------------- display

// The largest scale whose window fits the desktop's usable area (in physical pixels), with room
// for the window manager's frame where SDL knows it; 0 when the area is unknown.
int desktopScale(SDL_Window* window, int pixelsPerPoint) {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window), &usable) != 0) return 0;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
    return window::fitScale((usable.w - left - right) * pixelsPerPoint, (usable.h - top - bottom) * pixelsPerPoint,
                            PICTURE_W, PICTURE_H);
}

// A line of text in the ROM font on a surface of its own, framed: what the notice shows.
// Characters outside printable ASCII show as '?'.
SDL_Surface* renderNotice(const std::string& text, int maxWidth) {
    const uint8_t* font = pc::romFont(NOTICE_FONT_H);
    const int room = std::max(1, (maxWidth - 2 * NOTICE_PAD - 2) / 8);
    const int length = std::min(static_cast<int>(text.size()), room);
    const int w = length * 8 + 2 * NOTICE_PAD + 2, h = NOTICE_FONT_H + 2 * NOTICE_PAD + 2;
    SDL_Surface* box = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
    if (!box || !font) return box;
    SDL_FillRect(box, nullptr, NOTICE_INK);
    SDL_Rect inside{1, 1, w - 2, h - 2};
    SDL_FillRect(box, &inside, NOTICE_PAPER);
    for (int i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[static_cast<size_t>(i)]);
        const uint8_t* glyph = font + (c >= 0x20 && c < 0x7F ? c : '?') * NOTICE_FONT_H;
        for (int row = 0; row < NOTICE_FONT_H; ++row) {
            auto* line = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(box->pixels) +
                                                     static_cast<size_t>(1 + NOTICE_PAD + row) * box->pitch);
            for (int bit = 0; bit < 8; ++bit)
                if (glyph[row] & (0x80 >> bit)) line[1 + NOTICE_PAD + i * 8 + bit] = NOTICE_INK;
        }
    }
    return box;
}

class Window {
public:
    Window(const Program& program, pc::Machine& machine, const WindowOptions& options)
        : program_(program), machine_(machine), options_(options) {}
    ~Window() {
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
    void upload(const window::FrameRows& rows);
    void present();
    void draw(SDL_Surface* surface, const window::Viewport& at, int first, int last);
    void toggleFullscreen();
    void setFullscreen(bool on);
    int pixelsPerPoint() const;
    void showNotice(const std::string& text);
    void expireNotice();
    bool drawNotice(SDL_Surface* surface, const window::Viewport& at, SDL_Rect& where);
    void keepMinimumSize(int w, int h);
    int chooseScale(int ratio);

    Program program_;
    pc::Machine& machine_;
    WindowOptions options_;
    SDL_Window* window_ = nullptr;
    window::FrameRows rows_;  // the latest batch taken from the program thread
    int pictureW_ = PICTURE_W, pictureH_ = PICTURE_H;
    std::vector<uint32_t> picture_;             // the whole picture as last taken, 0x00RRGGBB
    int changedFirst_ = -1, changedLast_ = -1;  // its rows not yet on the window
    Uint32 frameEvent_ = 0, endedEvent_ = 0, noticeEvent_ = 0;
    WindowHost* host_ = nullptr;
    FrameExchange* exchange_ = nullptr;
    TitleNotice* notice_ = nullptr;
    Uint32 noticeUntil_ = 0;  // SDL ticks when the notice goes, 0 while there is none
    std::string noticeText_;  // shown over the picture until then; never part of the picture itself
    bool ended_ = false;
    bool quitAsked_ = false;
    bool needPresent_ = true;
    bool fullscreen_ = false;
    bool covering_ = false;  // full screen made by the window itself: no window manager
    SDL_Rect windowed_{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, PICTURE_W, PICTURE_H};
};

bool Window::open() {
    // Hidden at 1x until the pixels a point and the desktop's size are known.
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    window_ = SDL_CreateWindow(TITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, PICTURE_W, PICTURE_H, flags);
    if (!window_) {
        reportNoDisplay("window");
        return false;
    }
    if (!SDL_GetWindowSurface(window_)) {
        reportNoDisplay("window surface");
        return false;
    }
    frameEvent_ = SDL_RegisterEvents(3);
    if (frameEvent_ == static_cast<Uint32>(-1)) {
        reportNoDisplay("events");
        return false;
    }
    endedEvent_ = frameEvent_ + 1;
    noticeEvent_ = frameEvent_ + 2;

    picture_.assign(static_cast<size_t>(pictureW_) * pictureH_, 0);

    if (SDL_Surface* icon = window::makeWindowIcon()) {
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
    }
    const int ratio = pixelsPerPoint();
    const int scale = chooseScale(ratio);
    // The picture at 1x always fits: the window keeps at least 640x480 physical pixels.
    SDL_SetWindowMinimumSize(window_, (PICTURE_W + ratio - 1) / ratio, (PICTURE_H + ratio - 1) / ratio);
    SDL_SetWindowSize(window_, std::max(1, PICTURE_W * scale / ratio), std::max(1, PICTURE_H * scale / ratio));
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    SDL_ShowWindow(window_);
    if (options_.fullscreen) setFullscreen(true);
    SDL_ShowCursor(SDL_DISABLE);  // the card's pointer is the only pointer
    SDL_StartTextInput();
    present();
    return true;
}

// The scale asked for, or by default the largest that fits the desktop; a scale asked for that
// does not fit is said once and the largest that fits taken instead.
int Window::chooseScale(int ratio) {
    const int fit = desktopScale(window_, ratio);
    if (options_.fitDesktop) return fit > 0 ? fit : 1;
    const int asked = options_.scale < 1 ? 1 : options_.scale;
    if (fit <= 0 || asked <= fit) return asked;
    std::fprintf(stderr, "torv2util: --scale %d does not fit the desktop; using --scale %d\n", asked, fit);
    return fit;
}

// Physical pixels per window coordinate: 2 on a doubled high-density desktop, else 1.
int Window::pixelsPerPoint() const {
    int w = 0, h = 0, pixelsW = 0, pixelsH = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GetWindowSizeInPixels(window_, &pixelsW, &pixelsH);
    if (w <= 0 || pixelsW <= w) return 1;
    return pixelsW / w;
}

int Window::run() {
    window::TonePlayer sound;
    FrameExchange exchange(frameEvent_);
    TitleNotice notice(noticeEvent_);
    std::filesystem::path screenshots =
        options_.screenshotDir.empty() ? window::defaultScreenshotDir() : options_.screenshotDir;
    WindowHost host(machine_, exchange, sound, notice, std::move(screenshots));
    host_ = &host;
    exchange_ = &exchange;
    notice_ = &notice;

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
        if (pendingTerminationSignal() != 0 && !quitAsked_) {
            quitAsked_ = true;  // the program thread has seen it too, at its next frame
            SDL_HideWindow(window_);
        }
        expireNotice();
        if ((needPresent_ || changedFirst_ >= 0) && !ended_) present();
    }
    program.join();
    sound.drain(FINAL_SOUND_MS);
    host_ = nullptr;
    exchange_ = nullptr;
    notice_ = nullptr;
    if (int n = pendingTerminationSignal()) return signalStatus(n);
    return status;
}

void Window::handle(const SDL_Event& event) {
    if (event.type == endedEvent_) {
        ended_ = true;
        return;
    }
    if (event.type == frameEvent_) {
        if (exchange_->take(rows_)) upload(rows_);
        return;
    }
    if (event.type == noticeEvent_) {
        std::string text;
        if (notice_->take(text)) showNotice(text);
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
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) keepMinimumSize(event.window.data1, event.window.data2);
        // A button let go in another window never reaches this one: count it released here.
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) host_->post(HostEvent::of(HostEvent::Kind::Release));
        break;
    case SDL_KEYDOWN: handleKey(event.key); break;
    case SDL_TEXTINPUT: {
        HostEvent text;
        text.kind = HostEvent::Kind::Text;
        SDL_strlcpy(text.text, event.text.text, sizeof text.text);
        host_->post(text);
        break;
    }
    case SDL_MOUSEMOTION: postMouse(event.motion.x, event.motion.y, HostEvent::Kind::Move); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT)
            postMouse(event.button.x, event.button.y,
                      event.type == SDL_MOUSEBUTTONDOWN ? HostEvent::Kind::Press : HostEvent::Kind::Release);
        break;
    default: break;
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
    // Window coordinates to physical pixels to picture pixels; on the black bars the position
    // lies beyond the picture's edges, which count as the nearest edge.
    int pixelsW = 0, pixelsH = 0;
    SDL_GetWindowSizeInPixels(window_, &pixelsW, &pixelsH);
    const int ratio = pixelsPerPoint();
    const window::PicturePoint at = window::pictureFromWindow(
        window::pictureViewport(pixelsW, pixelsH, pictureW_, pictureH_), pictureW_, pictureH_, x * ratio, y * ratio);
    HostEvent move;
    move.kind = HostEvent::Kind::Move;
    move.x = at.x;
    move.y = at.y;
    host_->post(move);
    if (then != HostEvent::Kind::Move) host_->post(HostEvent::of(then));
}

// The changed rows go into the picture; the next present puts only them on the window.
void Window::upload(const window::FrameRows& rows) {
    if (rows.width <= 0 || rows.height <= 0 || rows.empty() || rows.last >= rows.height ||
        rows.pixels.size() < static_cast<size_t>(rows.width) * static_cast<size_t>(rows.last - rows.first + 1))
        return;
    if (rows.width != pictureW_ || rows.height != pictureH_) {
        pictureW_ = rows.width;
        pictureH_ = rows.height;
        picture_.assign(static_cast<size_t>(pictureW_) * pictureH_, 0);
        needPresent_ = true;  // a picture of another size sits elsewhere on the window
    }
    const auto count = static_cast<std::ptrdiff_t>(rows.width) * (rows.last - rows.first + 1);
    std::copy(rows.pixels.begin(), rows.pixels.begin() + count,
              picture_.begin() + static_cast<std::ptrdiff_t>(rows.width) * rows.first);
    changedFirst_ = changedFirst_ < 0 ? rows.first : std::min(changedFirst_, rows.first);
    changedLast_ = std::max(changedLast_, rows.last);
}

// The picture is drawn on the window's own surface by this code, not by an SDL renderer: a
// renderer scales and sends the whole window at every present, where a moved pointer changes a
// strip of rows. Only those rows are scaled and sent (SDL_UpdateWindowSurfaceRects); exposes,
// resizes and new picture sizes draw everything. The placement (centred, the largest whole
// scale the window's physical pixels hold, shrunk with its aspect kept in a smaller window)
// and the mouse's way back are layout.cpp's.
void Window::present() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    const window::Viewport at = window::pictureViewport(surface->w, surface->h, pictureW_, pictureH_);
    SDL_Rect rects[2];
    if (needPresent_) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        draw(surface, at, 0, pictureH_ - 1);
        drawNotice(surface, at, rects[0]);
        SDL_UpdateWindowSurface(window_);
    } else if (changedFirst_ >= 0) {
        draw(surface, at, changedFirst_, changedLast_);
        // Whole picture rows, a pixel of slack for a shrunk picture's rounding.
        const int top = at.y + static_cast<int>(static_cast<long long>(changedFirst_) * at.h / pictureH_);
        const int bottom = at.y + static_cast<int>((static_cast<long long>(changedLast_) + 1) * at.h / pictureH_);
        SDL_Rect& strip = rects[0];
        strip = {at.x, std::max(at.y, top - 1), at.w, 0};
        strip.h = std::min(at.y + at.h, bottom + 1) - strip.y;
        // The notice stays over the rows drawn beneath it.
        const int count = drawNotice(surface, at, rects[1]) ? 2 : 1;
        if (strip.h > 0) SDL_UpdateWindowSurfaceRects(window_, rects, count);
    }
    needPresent_ = false;
    changedFirst_ = changedLast_ = -1;
}

// Rows first..last of the picture onto the surface at its place.
void Window::draw(SDL_Surface* surface, const window::Viewport& at, int first, int last) {
    if (at.w <= 0 || at.h <= 0 || picture_.empty()) return;
    const int scale = at.w / pictureW_;
    const bool whole = scale >= 1 && at.w == pictureW_ * scale && at.h == pictureH_ * scale;
    const SDL_PixelFormat* format = surface->format;
    const bool direct = format->BytesPerPixel == 4 && format->Rmask == 0x00FF0000 && format->Gmask == 0x0000FF00 &&
                        format->Bmask == 0x000000FF;
    if (whole && direct) {
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
        auto* base = static_cast<uint8_t*>(surface->pixels);
        auto line = [&](int y) {
            return reinterpret_cast<uint32_t*>(base + static_cast<size_t>(y) * surface->pitch) + at.x;
        };
        for (int y = first; y <= last; ++y) {
            const uint32_t* from = picture_.data() + static_cast<size_t>(y) * pictureW_;
            uint32_t* row = line(at.y + y * scale);
            if (scale == 1)
                std::copy(from, from + pictureW_, row);
            else
                for (int x = 0; x < pictureW_; ++x) std::fill_n(row + x * scale, scale, from[x]);
            for (int copy = 1; copy < scale; ++copy) std::copy(row, row + at.w, line(at.y + y * scale + copy));
        }
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        return;
    }
    // Any other surface, or a picture shrunk: SDL converts and scales the whole picture.
    SDL_Surface* source =
        SDL_CreateRGBSurfaceWithFormatFrom(picture_.data(), pictureW_, pictureH_, 32,
                                           pictureW_ * static_cast<int>(sizeof(uint32_t)), SDL_PIXELFORMAT_RGB888);
    if (!source) return;
    SDL_Rect target{at.x, at.y, at.w, at.h};
    if (whole && scale == 1)
        SDL_BlitSurface(source, nullptr, surface, &target);
    else
        SDL_BlitScaled(source, nullptr, surface, &target);
    SDL_FreeSurface(source);
}

// A screenshot's notice: over the picture (so that it shows in fullscreen too) and in the title.
void Window::showNotice(const std::string& text) {
    SDL_SetWindowTitle(window_, (std::string(TITLE) + " - " + text).c_str());
    noticeText_ = text;
    needPresent_ = true;
    noticeUntil_ = SDL_GetTicks() + NOTICE_MS;
    if (noticeUntil_ == 0) noticeUntil_ = 1;
}

void Window::expireNotice() {
    if (noticeUntil_ == 0 || !SDL_TICKS_PASSED(SDL_GetTicks(), noticeUntil_)) return;
    SDL_SetWindowTitle(window_, TITLE);
    noticeUntil_ = 0;
    noticeText_.clear();
    needPresent_ = true;  // the picture alone again
}

// Draws the notice, if there is one, over the picture on the window's surface only; where is
// the window's rectangle it covers.
bool Window::drawNotice(SDL_Surface* surface, const window::Viewport& at, SDL_Rect& where) {
    if (noticeText_.empty() || at.w <= 0 || at.h <= 0) return false;
    const int scale = std::max(1, at.w / pictureW_);
    SDL_Surface* box = renderNotice(noticeText_, at.w / scale - 2 * NOTICE_MARGIN);
    if (!box) return false;
    where = {at.x + NOTICE_MARGIN * scale, at.y + at.h - (NOTICE_MARGIN + box->h) * scale, box->w * scale,
             box->h * scale};
    SDL_BlitScaled(box, nullptr, surface, &where);
    SDL_FreeSurface(box);
    const SDL_Rect whole{0, 0, surface->w, surface->h};
    SDL_IntersectRect(&where, &whole, &where);
    return where.w > 0 && where.h > 0;
}

// Without a window manager nothing holds a window to its minimum size: it is put back here.
void Window::keepMinimumSize(int w, int h) {
    if (fullscreen_ || covering_) return;
    int minW = 0, minH = 0;
    SDL_GetWindowMinimumSize(window_, &minW, &minH);
    if (w < minW || h < minH) SDL_SetWindowSize(window_, std::max(w, minW), std::max(h, minH));
}

void Window::toggleFullscreen() { setFullscreen(!fullscreen_); }

void Window::setFullscreen(bool on) {
    if (on == fullscreen_) return;
    fullscreen_ = on;
    needPresent_ = true;
    if (on) {
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
        SDL_Rect display;
        if (window::withoutWindowManager(window_) &&
            SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &display) == 0) {
            covering_ = true;
            SDL_SetWindowBordered(window_, SDL_FALSE);
            SDL_SetWindowPosition(window_, display.x, display.y);
            SDL_SetWindowSize(window_, display.w, display.h);
            SDL_RaiseWindow(window_);
        } else {
            SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
        return;
    }
    if (covering_) {
        covering_ = false;
        SDL_SetWindowBordered(window_, SDL_TRUE);
    } else {
        SDL_SetWindowFullscreen(window_, 0);
    }
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
}

// SDL itself, for the lifetime of one run.
struct SdlSession {
    bool ok = false;
    SdlSession() {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        // A 640x480 picture that changes now and then needs no graphics driver: the window's
        // surface is a plain image of the desktop's (where a desktop has none, SDL makes it
        // with its own software renderer), which keeps the process small. The environment's
        // SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION still choose otherwise.
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the host's TerminationSignals answer them
        // Only the desktops the environment names are tried: a missing one then fails quietly
        // instead of through its library's complaints.
        if (!environment("SDL_VIDEODRIVER")) {
            const bool x11 = environment("DISPLAY"), wayland = waylandReachable();
            SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 && wayland ? "x11,wayland" : x11 ? "x11" : "wayland");
        }
        silenceAlsa();
        ok = SDL_Init(SDL_INIT_VIDEO) == 0;
    }
    ~SdlSession() { SDL_Quit(); }
    SdlSession(const SdlSession&) = delete;
    SdlSession& operator=(const SdlSession&) = delete;
};

}  // namespace

int runWindow(const Program& program, pc::Machine& machine, const WindowOptions& options) {
    if (!environment("SDL_VIDEODRIVER") && !environment("DISPLAY") && !waylandReachable()) {
        reportNoWindow(environment("WAYLAND_DISPLAY")
                           ? "no display for the window: DISPLAY is not set and WAYLAND_DISPLAY needs XDG_RUNTIME_DIR"
                           : "no display for the window: neither DISPLAY nor WAYLAND_DISPLAY is set");
        return -1;
    }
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

// The module's entry point (platform/host/window_module.h).
extern "C" __attribute__((visibility("default"))) int torv2utilRunWindow(const host::Program& program,
                                                                         pc::Machine& machine,
                                                                         const host::WindowOptions& options) {
    return host::runWindow(program, machine, options);
}
