// torv2util in a web page: the program on the simulated PC, drawn into the page's canvas.
// Drive A: is the sample disk built into the page (or a folder the user loads); drive C: is a
// folder of the page's own file system kept in the browser's IndexedDB between visits.
// Built into the web page only (emscripten); the native build leaves this file empty.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/dos/backends.h"
#include "platform/dos/image_drive.h"

#include "platform/host/cli.h"
#include "platform/host/program_runner.h"
#include "platform/host/web/page_main.h"
#include "platform/host/web/web_host.h"
#include "platform/pc/machine_config.h"
#include "platform/system.h"

namespace {

using host::web::Page;
using host::web::PageEvent;
using host::web::WebHost;

constexpr const char* SAMPLE_DISK = "/sample";
constexpr const char* DRIVE_C = "/c";
constexpr const char* CANVAS = "#screen";
constexpr int PICTURE_W = 640, PICTURE_H = 480;

// The event callbacks and the command line runner have no other way to the page, nor the
// page's script to the backends DOS mounts images with.
Page* thePage = nullptr;
const dos::Backends* theBackends = nullptr;

// The disk images mounted as C: and D: (set by the page's script through torv2_mount_image);
// an image as A: is the page's disk. C: is the page's folder when no image stands in for it.
std::map<char, std::string> imageDrives;

// clang-format off
EM_JS(void, torv2_js_ended, (int status), { Module.torv2Ended(status); });
EM_JS(int, torv2_js_typing_in_page, (), {
    var e = document.activeElement;
    return e && (e.tagName === "INPUT" || e.tagName === "TEXTAREA" || e.tagName === "SELECT") ? 1 : 0;
});
// clang-format on

bool isModifier(const char* code) {
    static const char* const MODIFIERS[] = {"ShiftLeft", "ShiftRight", "ControlLeft", "ControlRight", "AltLeft",
                                            "AltRight",  "MetaLeft",   "MetaRight",   "CapsLock",     "ScrollLock"};
    for (const char* m : MODIFIERS)
        if (std::strcmp(code, m) == 0) return true;
    return false;
}

EM_BOOL onKeyDown(int, const EmscriptenKeyboardEvent* e, void*) {
    if (torv2_js_typing_in_page()) return EM_FALSE;
    if (isModifier(e->code)) return EM_FALSE;
    if (host::web::leftToBrowser({e->code, e->key, e->shiftKey != 0, e->ctrlKey != 0, e->altKey != 0}, e->metaKey))
        return EM_FALSE;
    PageEvent event;
    if (std::strcmp(e->code, "NumLock") == 0) {
        if (e->repeat) return EM_TRUE;  // a lock key toggles once
        event.kind = PageEvent::Kind::NumLock;
    } else {
        event.kind = PageEvent::Kind::Key;
        std::snprintf(event.code, sizeof event.code, "%s", e->code);
        std::snprintf(event.key, sizeof event.key, "%s", e->key);
        event.shift = e->shiftKey;
        event.ctrl = e->ctrlKey;
        event.alt = e->altKey;
    }
    thePage->post(event);
    return EM_TRUE;  // the browser does nothing of its own with the key (no scrolling, no menus)
}

// The picture pixel under the mouse: the canvas is scaled by its style, the picture is not.
PageEvent mouseAt(const EmscriptenMouseEvent* e) {
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(CANVAS, &cssW, &cssH);
    int w = PICTURE_W, h = PICTURE_H;
    emscripten_get_canvas_element_size(CANVAS, &w, &h);
    PageEvent event;
    event.kind = PageEvent::Kind::Move;
    if (cssW > 0 && cssH > 0) {
        event.x = static_cast<int>(e->targetX * w / cssW);
        event.y = static_cast<int>(e->targetY * h / cssH);
    }
    event.x = std::max(0, std::min(event.x, w - 1));
    event.y = std::max(0, std::min(event.y, h - 1));
    return event;
}

EM_BOOL onMouseMove(int, const EmscriptenMouseEvent* e, void*) {
    thePage->post(mouseAt(e));
    return EM_TRUE;
}

EM_BOOL onMouseDown(int, const EmscriptenMouseEvent* e, void*) {
    if (e->button != 0) return EM_FALSE;
    thePage->post(mouseAt(e));
    PageEvent press;
    press.kind = PageEvent::Kind::Press;
    thePage->post(press);
    return EM_TRUE;
}

// Anywhere in the page: a button let go outside the canvas is released all the same.
EM_BOOL onMouseUp(int, const EmscriptenMouseEvent* e, void*) {
    if (e->button != 0) return EM_FALSE;
    PageEvent release;
    release.kind = PageEvent::Kind::Release;
    thePage->post(release);
    return EM_FALSE;
}

int runInPage(const host::Program& program, pc::Machine& machine, const host::Options&) {
    WebHost host(machine, *thePage);
    return host::runProgram(program, machine, host);
}

// The page's address may set up the machine: ?machine=KEY=VALUE (repeatable).
// clang-format off
EM_JS(char*, torv2_js_machine_settings, (), {
    var list = new URLSearchParams(location.search).getAll("machine");
    return allocateUTF8(list.join("\n"));
});
// clang-format on

// The lines of a text the page's script handed over (and the text freed), empty ones left out.
std::vector<std::string> linesOf(char* text) {
    std::vector<std::string> lines;
    std::string all = text ? text : "";
    std::free(text);
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        if (end > start) lines.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> machineSettings() { return linesOf(torv2_js_machine_settings()); }

}  // namespace

// Called by the page's own keys (the touch keyboard): a key press as a KeyboardEvent names it.
extern "C" EMSCRIPTEN_KEEPALIVE void torv2_press_key(const char* code, const char* key, int alt) {
    if (!thePage || !code || !key) return;
    PageEvent event;
    event.kind = PageEvent::Kind::Key;
    std::snprintf(event.code, sizeof event.code, "%s", code);
    std::snprintf(event.key, sizeof event.key, "%s", key);
    event.alt = alt != 0;
    thePage->post(event);
}

// Called by the page's script when the user loads a folder as drive A:.
extern "C" EMSCRIPTEN_KEEPALIVE void torv2_load_disk(const char* folder) {
    if (thePage) thePage->restartOn(folder ? folder : SAMPLE_DISK);
}

namespace {

// "" when path mounts as drive letter (A: read in place, read-only; C: or D: writable), else
// why not, in the native program's words.
std::string imageProblem(int letter, const std::string& path) {
    dos::ImageName wanted;
    if (!dos::parseImageName(path, wanted)) return "the disk image '" + path + "' does not exist";
    wanted.readOnly = wanted.readOnly || letter == 'A';
    std::string problem;
    if (!theBackends || !theBackends->openImage || !theBackends->openImage(wanted, problem)) return problem;
    return {};
}

// Makes path drive letter for the next run ("" gives the drive back: A: the sample disk, C:
// its folder, D: nothing).
void useImage(Page& page, int letter, const std::string& path) {
    if (letter == 'A')
        page.setDisk(path.empty() ? SAMPLE_DISK : path);
    else if (path.empty())
        imageDrives.erase(static_cast<char>(letter));
    else
        imageDrives[static_cast<char>(letter)] = path;
}

// clang-format off
EM_JS(char*, torv2_js_kept_images, (), { return allocateUTF8(Module.torv2KeptImages()); });
EM_JS(void, torv2_js_image_dropped, (int letter, const char* message), {
    Module.torv2ImageDropped(String.fromCharCode(letter), UTF8ToString(message));
});
// clang-format on

// The images the page kept from its last visit, mounted again where they still mount.
void mountKeptImages(Page& page) {
    for (const std::string& line : linesOf(torv2_js_kept_images())) {
        if (line.size() < 3 || line[1] != '=') continue;
        const std::string problem = imageProblem(line[0], line.substr(2));
        if (problem.empty())
            useImage(page, line[0], line.substr(2));
        else
            torv2_js_image_dropped(line[0], problem.c_str());
    }
}

}  // namespace

// Called by the page's script with a disk image it has put into the page's file system: if it
// mounts as drive letter, the program starts again with it and the answer is ""; else it is
// why not, in the native program's words, and nothing has changed. An empty path gives the
// drive back.
extern "C" EMSCRIPTEN_KEEPALIVE const char* torv2_mount_image(int letter, const char* path) {
    static std::string answer;
    if (!thePage || (letter != 'A' && letter != 'C' && letter != 'D')) return "there is no such drive in the page";
    const std::string image = path ? path : "";
    answer = image.empty() ? std::string() : imageProblem(letter, image);
    if (!answer.empty()) return answer.c_str();
    useImage(*thePage, letter, image);
    thePage->restartOn(thePage->disk());
    return "";
}

// The browser compiles the page's WebAssembly a routine at a time, when each is first called,
// so the first command that copies into a disk image would also wait on compiling the image
// drive, the command interpreter's COPY and the lookups on the way. The page's script calls this
// once while the page is idle after it has started, with a folder holding one file and a floppy
// image it has made: a PC of the page's own, seen nowhere, copies the file onto the image (and
// lists it), so that those routines are ready when the user's first copy comes. 0 when it did.
extern "C" EMSCRIPTEN_KEEPALIVE int torv2_warm_drives(const char* folder, const char* image) {
    if (!theBackends || !folder || !image) return -1;
    platform::System scratch(pc::MachineConfig{}, *theBackends);
    scratch.setStandardOutputSink([](std::string_view) {});
    dos::Dos& dos = scratch.dos();
    if (!dos.mount('A', folder, true).empty() || !dos.mountImage('C', dos::ImageName{image, 0, false}).empty())
        return -1;
    dos.selectDrive(0);
    const int status = dos.runCommandLine("COPY *.* C:\\") | dos.runCommandLine("DIR C:\\");
    return dos.settle() ? status : -1;
}

int host::web::runPage(const host::Program& program, const dos::Backends& backends) {
    Page page;
    thePage = &page;
    theBackends = &backends;
    page.setDisk(SAMPLE_DISK);
    mountKeptImages(page);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, onKeyDown);
    emscripten_set_mousemove_callback(CANVAS, nullptr, EM_TRUE, onMouseMove);
    emscripten_set_mousedown_callback(CANVAS, nullptr, EM_TRUE, onMouseDown);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onMouseUp);

    const std::vector<std::string> settings = machineSettings();
    for (;;) {
        std::vector<std::string> args = {"torv2util", "--disk", page.disk()};
        for (const char letter : {'C', 'D'}) {
            auto image = imageDrives.find(letter);
            if (image != imageDrives.end())
                args.insert(args.end(), {"--drive", std::string(1, letter) + "=" + image->second});
            else if (letter == 'C')
                args.insert(args.end(), {"--drive", std::string("C=") + DRIVE_C});
        }
        for (const std::string& s : settings) {
            args.push_back("--machine");
            args.push_back(s);
        }
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        page.clearQuit();
        const int status = host::hostMain(static_cast<int>(args.size()), argv.data(), program, runInPage, backends);
        if (page.quitAsked()) continue;  // a new disk was loaded: start again on it
        // The program ended on its own: the page says so and waits for a restart.
        torv2_js_ended(status);
        while (!page.quitAsked()) Page::wait(1e9);
    }
}

#endif  // __EMSCRIPTEN__
