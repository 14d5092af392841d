// The program in its window on a virtual X display: input from xdotool, pictures from xwd.
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/signal_handlers.h"

namespace fs = std::filesystem;

namespace {

constexpr int PICTURE_W = 640, PICTURE_H = 480;
constexpr auto PATIENCE = std::chrono::seconds(20);  // how long a slow machine gets for each step

// Colours of the main screen as the window shows them (6-bit DAC values scaled to 8 bits).
constexpr uint32_t rgb(int r, int g, int b) {
    return static_cast<uint32_t>((r * 255 / 63) << 16 | (g * 255 / 63) << 8 | (b * 255 / 63));
}
constexpr uint32_t BLACK = rgb(0, 0, 0), WHITE = rgb(63, 63, 63);
constexpr uint32_t BACKGROUND = rgb(28, 28, 28);  // colour 5
constexpr uint32_t PANEL = rgb(14, 21, 36);       // colour 2, the work area
constexpr uint32_t LAMP_ON = rgb(21, 63, 21);     // colour 10
constexpr int LAMP_X = 558, LAMP_Y = 57;          // inside the beep lamp (552,56)-(564,59)
constexpr int BEEP_BUTTON_X = 558, BEEP_BUTTON_Y = 48;
// Inside the notice's black box near the picture's lower left corner, where the main screen has
// its background; the box's white frame runs along picture row 446.
constexpr int NOTICE_X = 12, NOTICE_Y = 450;

bool onPath(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && access((fs::path(dir) / tool).c_str(), X_OK) == 0) return true;
    return false;
}

bool waitFor(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + PATIENCE;
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
}

// A child process, killed if the test leaves it running.
class Child {
public:
    Child() = default;
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& dir,
          const fs::path& out, const fs::path& err, int displayFd = -1) {
        pid_ = fork();
        if (pid_ != 0) return;
        if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
        for (const std::string& setting : env) putenv(strdup(setting.c_str()));
        auto redirect = [](const fs::path& file, int fd) {
            if (file.empty()) return;
            int f = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (f >= 0) dup2(f, fd);
        };
        redirect(out, 1);
        redirect(err, 2);
        if (displayFd >= 0) dup2(displayFd, 3);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(strdup(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    Child(Child&& other) noexcept : pid_(other.pid_), status_(other.status_), killed_(other.killed_) {
        other.pid_ = -1;
    }
    Child& operator=(Child&& other) noexcept {
        std::swap(pid_, other.pid_);
        std::swap(status_, other.status_);
        std::swap(killed_, other.killed_);
        return *this;
    }
    ~Child() {
        if (pid_ > 0 && !ended()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool ended() {
        if (pid_ <= 0 || status_ >= 0) return true;
        int raw = 0;
        if (waitpid(pid_, &raw, WNOHANG) != pid_) return false;
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        killed_ = WIFSIGNALED(raw);
        return true;
    }
    int status() const { return status_; }
    // Whether it ended by a signal's default action rather than by exiting.
    bool killed() const { return killed_; }
    pid_t pid() const { return pid_; }
    void signal(int number) const { kill(pid_, number); }

private:
    pid_t pid_ = -1;
    int status_ = -1;
    bool killed_ = false;
};

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// An XWD dump of a window (32 bits a pixel, as Xvfb gives at depth 24) as 0x00RRGGBB pixels.
struct Shot {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    // A pixel of the 640x480 picture, read at the centre of its block in the scaled window
    // (the picture centred at the largest whole scale that fits, as in fullscreen).
    uint32_t picture(int x, int y) const {
        const int scale = std::min(width / PICTURE_W, height / PICTURE_H);
        if (scale < 1) return 0xFFFFFFFF;
        const int left = (width - PICTURE_W * scale) / 2, top = (height - PICTURE_H * scale) / 2;
        return pixels[static_cast<size_t>(top + y * scale + scale / 2) * width + left + x * scale + scale / 2];
    }
};

uint32_t bigEndian(const std::string& d, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(d[at]) << 24 | static_cast<uint8_t>(d[at + 1]) << 16 |
                                 static_cast<uint8_t>(d[at + 2]) << 8 | static_cast<uint8_t>(d[at + 3]));
}

bool parseXwd(const std::string& d, Shot& shot) {
    if (d.size() < 100) return false;
    const uint32_t headerSize = bigEndian(d, 0), width = bigEndian(d, 16), height = bigEndian(d, 20);
    const uint32_t byteOrder = bigEndian(d, 28), bitsPerPixel = bigEndian(d, 44), bytesPerLine = bigEndian(d, 48);
    const uint32_t colours = bigEndian(d, 76);
    const size_t start = headerSize + static_cast<size_t>(colours) * 12;
    if (bitsPerPixel != 32 || d.size() < start + static_cast<size_t>(bytesPerLine) * height) return false;
    shot.width = static_cast<int>(width);
    shot.height = static_cast<int>(height);
    shot.pixels.resize(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const size_t at = start + static_cast<size_t>(y) * bytesPerLine + x * 4;
            auto b = [&](int k) { return static_cast<uint32_t>(static_cast<uint8_t>(d[at + k])); };
            const uint32_t value = byteOrder == 0 ? (b(0) | b(1) << 8 | b(2) << 16) : (b(3) | b(2) << 8 | b(1) << 16);
            shot.pixels[static_cast<size_t>(y) * width + x] = value & 0xFFFFFF;
        }
    return true;
}

// A PNG file as 0x00RRGGBB pixels; empty when it cannot be read.
struct Png {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

Png readPng(const fs::path& file) {
    Png result;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return result;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgbData(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgbData.data(), 0, nullptr)) return result;
    result.width = static_cast<int>(image.width);
    result.height = static_cast<int>(image.height);
    for (size_t i = 0; i + 2 < rgbData.size(); i += 3)
        result.pixels.push_back(static_cast<uint32_t>(rgbData[i] << 16 | rgbData[i + 1] << 8 | rgbData[i + 2]));
    return result;
}

// The files of a folder, sorted.
std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The rows of the card's pointer: the outline (black) and the silhouette (white inside).
constexpr const char* POINTER_OUTLINE[] = {"XX", "X.X", "X..X", "X...X", "X....X", "X.....X"};
constexpr const char* POINTER_SILHOUETTE[] = {"XX", "XXX", "XXXX", "XXXXX", "XXXXXX", "XXXXXXX"};

class windowRun : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "xwd"})
            if (!onPath(tool)) GTEST_SKIP() << tool << " is not installed (packages xvfb, xdotool, x11-apps)";
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(TORV2_TEST_OUTPUT) / "window" / info->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "c");
        // The desktop's own folders, as xdg-user-dirs writes them: Pictures under another name.
        fs::create_directories(dir_ / "home" / ".config");
        fs::create_directories(dir_ / "home" / "Bilder");
        std::ofstream(dir_ / "home" / ".config" / "user-dirs.dirs")
            << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
               "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
        startDisplay();
    }

    // Where F12 puts its screenshots: a folder of their own in the desktop's Pictures folder.
    fs::path pictures() const { return dir_ / "home" / "Bilder" / "torv2util"; }

    void startDisplay(const std::string& screen = "1600x1200x24") {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // -noreset: a keyboard layout set before the program starts outlives the tool that set it.
        xvfb_ = Child({"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"}, {}, {},
                      dir_ / "xvfb.out", dir_ / "xvfb.err", fds[1]);
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start: " << readAll(dir_ / "xvfb.err");
        display_ = ":" + number;
    }

    void startProgram(const std::vector<std::string>& extra = {}, const std::string& audio = "SDL_AUDIODRIVER=dummy",
                      const std::vector<std::string>& moreEnv = {}) {
        std::vector<std::string> argv{TORV2UTIL_PATH, "--no-config", "--drive", "C=" + (dir_ / "c").string()};
        if (!disk_.empty()) argv.insert(argv.end(), {"--disk", disk_});
        argv.insert(argv.end(), extra.begin(), extra.end());
        // Nothing of the user's own desktop reaches the run.
        std::vector<std::string> env{
            "DISPLAY=" + display_, audio, "HOME=" + (dir_ / "home").string(), "XDG_CONFIG_HOME=", "XDG_DATA_HOME=",
            "XDG_PICTURES_DIR="};
        env.insert(env.end(), moreEnv.begin(), moreEnv.end());
        // Sanitizer builds: what the desktop libraries keep until exit is not the program's leak.
        const char* lsan = std::getenv("LSAN_OPTIONS");
        env.push_back(std::string("LSAN_OPTIONS=") + (lsan ? std::string(lsan) + ":" : "") +
                      "print_suppressions=0:suppressions=" + TORV2_LSAN_SUPPRESSIONS);
        if (audio == "SDL_AUDIODRIVER=disk") env.push_back("SDL_DISKAUDIOFILE=" + (dir_ / "speaker.raw").string());
        program_ = Child(argv, env, dir_, dir_ / "out.txt", dir_ / "err.txt");
        ASSERT_TRUE(waitFor([&] {
            window_ = tool("xdotool search --name '^TORV2 Drivers Utility$'");
            return !window_.empty() || program_.ended();
        })) << "no window appeared";
        ASSERT_FALSE(window_.empty()) << "the program ended without a window: " << readAll(dir_ / "err.txt");
        window_ = window_.substr(0, window_.find('\n'));
        // Keys go to the focused window through the X test extension, as a real keyboard's do.
        tool("xdotool windowfocus " + window_);
        // The main screen is up when the background and the lit beep lamp show.
        ASSERT_TRUE(until([](const Shot& s) {
            return s.picture(5, 5) == BACKGROUND && s.picture(LAMP_X, LAMP_Y) == LAMP_ON;
        })) << "the main screen did not appear";
    }

    // Runs an X tool on the test's display; its standard output.
    std::string tool(const std::string& command) {
        const std::string line = "DISPLAY=" + display_ + " " + command + " 2>/dev/null";
        std::string output;
        if (FILE* pipe = popen(line.c_str(), "r")) {
            char buffer[4096];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
            pclose(pipe);
        }
        return output;
    }

    Shot shot() {
        Shot s;
        parseXwd(tool("xwd -silent -id " + window_), s);
        return s;
    }

    bool until(const std::function<bool(const Shot&)>& holds) {
        return waitFor([&] {
            last_ = shot();
            return holds(last_);
        });
    }

    // Picture position to the window's own coordinates (the window opens at 2x).
    void moveMouse(int x, int y) {
        tool("xdotool mousemove --window " + window_ + " " + std::to_string(2 * x + 1) + " " +
             std::to_string(2 * y + 1));
    }
    void key(const std::string& name) { tool("xdotool key " + name); }

    // The window's size on the display, as "WxH".
    std::string geometry() {
        const std::string out = tool("xdotool getwindowgeometry " + window_);
        const size_t at = out.find("Geometry: ");
        return at == std::string::npos ? "" : out.substr(at + 10, out.find('\n', at) - at - 10);
    }

    // A click with no time between press and release, as a quick finger gives: the pointer goes
    // there first, then the screen must change.
    bool quickClickChanges(int x, int y) {
        moveMouse(x, y);
        if (!until([&](const Shot& s) { return pointerAt(s, x, y); })) return false;
        const Shot before = last_;
        tool("xdotool click 1");
        return until([&](const Shot& s) { return s.width == before.width && s.pixels != before.pixels; });
    }

    static bool pointerAt(const Shot& s, int x, int y) {
        for (int row = 0; row < 6; ++row)
            for (int column = 0; POINTER_SILHOUETTE[row][column]; ++column) {
                const bool outline = POINTER_OUTLINE[row][column] == 'X';
                if (s.picture(x + column, y + row) != (outline ? BLACK : WHITE)) return false;
            }
        return true;
    }

    bool programEnds() {
        return waitFor([&] { return program_.ended(); });
    }

    fs::path dir_;
    std::string disk_ = TORV2_SAMPLE_DISK;  // empty: no --disk (the test names the disk itself)
    std::string display_, window_;
    Child xvfb_, program_;
    Shot last_;
};

}  // namespace

TEST_F(windowRun, the_pointer_follows_the_mouse_and_keys_and_clicks_reach_the_main_loop) {
    startProgram();
    // The work area shows where the pointer is about to go.
    EXPECT_EQ(last_.picture(300, 200), PANEL);

    moveMouse(300, 200);
    EXPECT_TRUE(until([](const Shot& s) { return pointerAt(s, 300, 200); })) << "the pointer did not come to (300,200)";
    moveMouse(400, 300);
    EXPECT_TRUE(until([](const Shot& s) { return pointerAt(s, 400, 300) && s.picture(300, 200) == PANEL; }))
        << "the pointer did not move on to (400,300)";
    // Beyond the main panel the driver holds the pointer at its limits, (623,444).
    moveMouse(639, 479);
    EXPECT_TRUE(until([](const Shot& s) { return pointerAt(s, 623, 444); })) << "the pointer is not at (623,444)";

    // F3 (an extended key) puts the beep out; "=" (typed text, the same code) lights it again.
    key("F3");
    EXPECT_TRUE(until([](const Shot& s) { return s.picture(LAMP_X, LAMP_Y) == BLACK; })) << "F3 left the lamp lit";
    key("equal");
    EXPECT_TRUE(until([](const Shot& s) { return s.picture(LAMP_X, LAMP_Y) == LAMP_ON; }))
        << "\"=\" left the lamp dark";
    // A click on the beep button puts it out again.
    moveMouse(BEEP_BUTTON_X, BEEP_BUTTON_Y);
    EXPECT_TRUE(until([](const Shot& s) { return pointerAt(s, BEEP_BUTTON_X, BEEP_BUTTON_Y); }));
    tool("xdotool click 1");
    EXPECT_TRUE(until([](const Shot& s) { return s.picture(LAMP_X, LAMP_Y) == BLACK; }))
        << "the click left the lamp lit";

    key("Escape");
    ASSERT_TRUE(programEnds()) << "Esc did not end the program";
    EXPECT_EQ(program_.status(), 0);
    EXPECT_EQ(readAll(dir_ / "out.txt"), "Exiting TORV2 DRIVERS UTILITY  v.1.10\n");
}

TEST_F(windowRun, hangup_interrupt_quit_and_terminate_leave_by_the_programs_exit) {
    for (const int number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
        SCOPED_TRACE(number);
        startProgram();
        program_.signal(number);
        ASSERT_TRUE(programEnds()) << "the program did not end";
        EXPECT_EQ(program_.status(), 128 + number);
        EXPECT_EQ(readAll(dir_ / "out.txt"), "Exiting TORV2 DRIVERS UTILITY  v.1.10\n");
        EXPECT_EQ(readAll(dir_ / "err.txt"), "");
    }
}

TEST_F(windowRun, a_signal_ends_a_long_type_in_the_dos_shell) {
    {
        std::ofstream big(dir_ / "c" / "BIG.TXT", std::ios::binary);
        const std::string line(70, 'x');
        for (int i = 0; i < 3'000'000; ++i) big << line << "\r\n";
    }
    startProgram();
    key("alt+d");  // DOS SHELL
    tool("xdotool type --delay 20 'c:'");
    key("Return");
    tool("xdotool type --delay 20 'type big.txt'");
    key("Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    program_.signal(SIGTERM);
    ASSERT_TRUE(programEnds()) << "the program did not end while busy";
    EXPECT_EQ(program_.status(), 128 + SIGTERM);
}

TEST_F(windowRun, f12_writes_a_screenshot_and_the_program_never_sees_it) {
    startProgram({"--machine", "mouse=no"});
    key("F12");
    key("F12");
    const fs::path pictures = this->pictures();
    std::vector<fs::path> shots;
    ASSERT_TRUE(waitFor([&] {
        shots.clear();
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(pictures, ec)) shots.push_back(entry.path());
        std::sort(shots.begin(), shots.end());
        const std::string err = readAll(dir_ / "err.txt");
        return shots.size() == 2 && std::count(err.begin(), err.end(), '\n') == 2;
    })) << readAll(dir_ / "err.txt");
    // torv2util-YYYYMMDD-HHMMSS.png; a second one in the same second gets -1.
    const std::regex name(R"(torv2util-20\d{6}-\d{6}(-1)?\.png)");
    for (const fs::path& shot : shots) EXPECT_TRUE(std::regex_match(shot.filename().string(), name)) << shot;
    const std::string first = shots[0].filename().string();
    if (shots[1].filename().string() == first.substr(0, first.size() - 4) + "-1.png") {
        EXPECT_EQ(readAll(dir_ / "err.txt"), "torv2util: screenshot saved to " + shots[0].string() +
                                                 "\ntorv2util: screenshot saved to " + shots[1].string() + "\n");
    }
    // The window shows the notice over the picture; the screenshots never hold it.
    EXPECT_TRUE(until([](const Shot& s) { return s.picture(NOTICE_X, NOTICE_Y) == BLACK; }));
    for (const fs::path& file : shots) EXPECT_EQ(readPng(file).at(NOTICE_X, NOTICE_Y), BACKGROUND) << file;
    // The window's title says where it went, for a while.
    EXPECT_NE(tool("xdotool getwindowname " + window_).find(" - screenshot saved to " + pictures.string()),
              std::string::npos);
    EXPECT_TRUE(waitFor([&] { return tool("xdotool getwindowname " + window_) == "TORV2 Drivers Utility\n"; }));
    const fs::path png = shots[0];

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, png.c_str()));
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgbData(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgbData.data(), 0, nullptr));
    ASSERT_EQ(image.width, 640u);
    ASSERT_EQ(image.height, 480u);
    auto at = [&](int x, int y) {
        const uint8_t* p = &rgbData[(static_cast<size_t>(y) * 640 + x) * 3];
        return static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
    };
    EXPECT_EQ(at(5, 5), BACKGROUND);
    EXPECT_EQ(at(LAMP_X, LAMP_Y), LAMP_ON);
    EXPECT_EQ(at(320, 240), PANEL);  // no mouse: no pointer
    EXPECT_TRUE(until([](const Shot& s) { return s.picture(NOTICE_X, NOTICE_Y) == BACKGROUND; }))
        << "the notice stayed";

    key("Escape");
    ASSERT_TRUE(programEnds());
    EXPECT_EQ(program_.status(), 0);
    EXPECT_EQ(readAll(dir_ / "out.txt"), "Exiting TORV2 DRIVERS UTILITY  v.1.10\n");
}

TEST_F(windowRun, a_screenshot_that_cannot_be_written_says_so) {
    { std::ofstream blocker(pictures()); }  // a file where the folder should be
    startProgram({"--machine", "mouse=no"});
    key("F12");
    ASSERT_TRUE(waitFor([&] { return !readAll(dir_ / "err.txt").empty(); }));
    EXPECT_EQ(readAll(dir_ / "err.txt"),
              "torv2util: screenshot not saved: cannot make the folder " + pictures().string() + "\n");
    // The notice over the picture says so too.
    EXPECT_TRUE(until([](const Shot& s) { return s.picture(NOTICE_X, NOTICE_Y) == BLACK; }));
    EXPECT_NE(tool("xdotool getwindowname " + window_).find(" - screenshot not saved"), std::string::npos);
    key("Escape");
    ASSERT_TRUE(programEnds());
    EXPECT_EQ(program_.status(), 0);
}

TEST_F(windowRun, alt_enter_covers_the_display_without_a_window_manager_and_comes_back) {
    startProgram();
    EXPECT_EQ(geometry(), "1280x960");
    key("alt+Return");
    EXPECT_TRUE(waitFor([&] { return geometry() == "1600x1200"; })) << geometry();
    // Whole-number scaling: 2x, centred, (160,120) to the picture's corner.
    EXPECT_TRUE(until([](const Shot& s) {
        // Picture pixel (5,5) is the background; the bars beside and above the picture are black.
        return s.width == 1600 && s.pixels[131 * 1600 + 171] == BACKGROUND && s.pixels[119 * 1600 + 171] == BLACK &&
               s.pixels[131 * 1600 + 159] == BLACK;
    }));
    key("alt+Return");
    EXPECT_TRUE(waitFor([&] { return geometry() == "1280x960"; })) << geometry();
    EXPECT_TRUE(until([](const Shot& s) { return s.picture(5, 5) == BACKGROUND; }));
    key("Escape");
    ASSERT_TRUE(programEnds());
    EXPECT_EQ(program_.status(), 0);
}

TEST_F(windowRun, a_scale_too_big_for_the_desktop_says_so_and_takes_the_largest_that_fits) {
    startProgram({"--scale", "3"});
    EXPECT_EQ(geometry(), "1280x960");
    EXPECT_EQ(readAll(dir_ / "err.txt"), "torv2util: --scale 3 does not fit the desktop; using --scale 2\n");
    key("Escape");
    ASSERT_TRUE(programEnds());
}

TEST_F(windowRun, without_a_display_one_line_says_so) {
    const char* lsan = std::getenv("LSAN_OPTIONS");
    Child program({TORV2UTIL_PATH, "--disk", TORV2_SAMPLE_DISK},
                  {"DISPLAY=", "WAYLAND_DISPLAY=", std::string("LSAN_OPTIONS=") + (lsan ? lsan : "")}, dir_,
                  dir_ / "out.txt", dir_ / "err.txt");
    ASSERT_TRUE(waitFor([&] { return program.ended(); }));
    EXPECT_EQ(program.status(), 2);
    EXPECT_EQ(readAll(dir_ / "err.txt"),
              "torv2util: no display for the window: neither DISPLAY nor WAYLAND_DISPLAY is set; "
              "run it with --headless --script FILE\n");
    EXPECT_EQ(readAll(dir_ / "out.txt"), "");
}

// xdotool's click sends press and release together: the loops that test "button down now"
// must still see each one.
TEST_F(windowRun, instantaneous_clicks_act_on_menus_pickers_the_viewer_and_message_boxes) {
    startProgram();
    EXPECT_TRUE(quickClickChanges(60, 50)) << "VIEW did not open";
    EXPECT_TRUE(quickClickChanges(100, 73)) << "the menu's README item did not act";
    // The application list by keys, LOTUS: its picker of two READMEs.
    key("Down Down Down Down Down Down");
    key("Return");
    ASSERT_TRUE(until([](const Shot& s) { return s.picture(230, 50) != s.picture(5, 5); }));
    EXPECT_TRUE(quickClickChanges(230, 50)) << "the picker's button did not act";
    EXPECT_TRUE(quickClickChanges(605, 51)) << "the viewer's pan button did not act";
    EXPECT_TRUE(quickClickChanges(25, 24)) << "the viewer's close box did not act";
    EXPECT_TRUE(quickClickChanges(60, 50)) << "VIEW did not open again";
    EXPECT_TRUE(quickClickChanges(100, 101)) << "VENDOR SUPPORT did not act";
    EXPECT_TRUE(quickClickChanges(25, 24)) << "the message box's close box did not act";
    EXPECT_TRUE(until([](const Shot& s) { return s.picture(300, 200) == PANEL; })) << "not back on the main screen";
    key("Escape");
    ASSERT_TRUE(programEnds());
    EXPECT_EQ(program_.status(), 0);
    EXPECT_EQ(readAll(dir_ / "err.txt"), "");
}

TEST_F(windowRun, the_warning_beep_sounds_1000_hz_then_800_hz) {
    // SDL's disk driver writes what the speaker plays: 16-bit mono samples at 44100 a second.
    startProgram({"--machine", "mouse=no"}, "SDL_AUDIODRIVER=disk");
    key("F3");  // off: silent
    EXPECT_TRUE(until([](const Shot& s) { return s.picture(LAMP_X, LAMP_Y) == BLACK; }));
    key("F3");  // on: the warning beep
    EXPECT_TRUE(until([](const Shot& s) { return s.picture(LAMP_X, LAMP_Y) == LAMP_ON; }));
    const fs::path raw = dir_ / "speaker.raw";
    constexpr size_t TONE_SAMPLES = 44100 / 20;  // 50 ms a tone
    // The speaker's samples without the silence around them (a square wave never sits at 0).
    std::vector<int16_t> sound;
    auto heard = [&] {
        const std::string bytes = readAll(raw);
        sound.clear();
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const auto sample =
                static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
            if (sample != 0) sound.push_back(sample);
        }
        return sound.size() >= 2 * TONE_SAMPLES;
    };
    ASSERT_TRUE(waitFor(heard)) << "the beep was not played";
    EXPECT_EQ(sound.size(), 2 * TONE_SAMPLES);
    // Level changes in each tone: two a period.
    auto changes = [&](size_t from) {
        int n = 0;
        for (size_t i = from + 1; i < from + TONE_SAMPLES; ++i) n += (sound[i] > 0) != (sound[i - 1] > 0);
        return n;
    };
    EXPECT_NEAR(changes(0), 100, 2);            // 1000 Hz for 50 ms
    EXPECT_NEAR(changes(TONE_SAMPLES), 80, 2);  // then 800 Hz
    key("Escape");
    ASSERT_TRUE(programEnds());
    EXPECT_EQ(program_.status(), 0);
}

// ------------------------------------------------------------- the module

namespace {

fs::path moduleTestFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path dir = fs::path(TORV2_TEST_OUTPUT) / "window-module" / info->name();
    fs::remove_all(dir);
    fs::create_directories(dir / "c");
    return dir;
}

std::string lsanSetting() {
    const char* lsan = std::getenv("LSAN_OPTIONS");
    return std::string("LSAN_OPTIONS=") + (lsan ? lsan : "");
}

}  // namespace

// SDL and the libraries behind it are the window module's: a headless run maps none of them,
// neither at its start (read from /proc while it waits for its script) nor later (the dynamic
// loader's own account of the whole run).
TEST(windowModule, a_headless_run_never_loads_sdl) {
    const fs::path dir = moduleTestFolder();
    // A run that waits: its maps are read once the program has set its graphics mode.
    {
        std::ofstream waits(dir / "waits.txt");
        for (int i = 0; i < 40; ++i) waits << "wait 1000000\n";
    }
    Child waiting({TORV2UTIL_PATH, "--no-config", "--disk", TORV2_SAMPLE_DISK, "--drive", "C=" + (dir / "c").string(),
                   "--headless", "--script", (dir / "waits.txt").string(), "--trace", (dir / "trace.txt").string()},
                  {lsanSetting()}, dir, dir / "out.txt", dir / "err.txt");
    ASSERT_TRUE(
        waitFor([&] { return readAll(dir / "trace.txt").find("mode 12h") != std::string::npos || waiting.ended(); }));
    const std::string maps = readAll(fs::path("/proc") / std::to_string(waiting.pid()) / "maps");
    waiting.signal(SIGTERM);
    ASSERT_TRUE(waitFor([&] { return waiting.ended(); }));
    EXPECT_EQ(waiting.status(), 128 + SIGTERM) << readAll(dir / "err.txt");
    ASSERT_NE(maps.find("libpng"), std::string::npos) << "no map of the running program read";
    EXPECT_EQ(maps.find("libSDL2"), std::string::npos) << maps;
    EXPECT_EQ(maps.find("torv2util-window"), std::string::npos);

    const std::string esc = "key esc\n";
    std::ofstream(dir / "esc.txt") << esc;
    Child whole({TORV2UTIL_PATH, "--disk", TORV2_SAMPLE_DISK, "--drive", "C=" + (dir / "c").string(), "--headless",
                 "--script", (dir / "esc.txt").string()},
                {"LD_DEBUG=libs", lsanSetting()}, dir, dir / "out2.txt", dir / "libs.txt");
    ASSERT_TRUE(waitFor([&] { return whole.ended(); }));
    EXPECT_EQ(whole.status(), 0);
    const std::string libs = readAll(dir / "libs.txt");
    ASSERT_NE(libs.find("libpng"), std::string::npos) << "the loader said nothing: " << libs.substr(0, 200);
    EXPECT_EQ(libs.find("libSDL2"), std::string::npos);
    EXPECT_EQ(libs.find("torv2util-window"), std::string::npos);
}

// A program whose window module is not where it looks says so in one line and ends with 2.
TEST(windowModule, a_missing_module_is_one_line_and_status_2) {
    const fs::path dir = moduleTestFolder();
    const fs::path alone = dir / "bin" / "torv2util";
    fs::create_directories(alone.parent_path());
    fs::copy_file(TORV2UTIL_PATH, alone);
    Child program({alone.string(), "--disk", TORV2_SAMPLE_DISK, "--drive", "C=" + (dir / "c").string()},
                  {"DISPLAY=:0", lsanSetting()}, dir, dir / "out.txt", dir / "err.txt");
    ASSERT_TRUE(waitFor([&] { return program.ended(); }));
    EXPECT_EQ(program.status(), 2);
    const std::string err = readAll(dir / "err.txt");
    EXPECT_TRUE(std::regex_match(err, std::regex("torv2util: the window module is missing \\(looked for [^\n]*"
                                                 "torv2util-window\\.so\\); run it with --headless --script FILE\n")))
        << err;
    EXPECT_EQ(readAll(dir / "out.txt"), "");
}

// ------------------------------------------------- the desktop's own ways

// F12 in fullscreen: the picture goes into the Pictures folder of user-dirs.dirs, the notice
// shows over the picture, and neither that picture nor one taken while the notice shows holds it.
TEST_F(windowRun, f12_in_fullscreen_shows_a_notice_that_no_screenshot_holds) {
    startProgram({"--machine", "mouse=no", "--fullscreen"});
    EXPECT_TRUE(waitFor([&] { return geometry() == "1600x1200"; })) << geometry();
    // 2x, centred on the 1600x1200 display.
    auto full = [](const Shot& s, int x, int y) { return s.width == 1600 ? s.picture(x, y) : 0xFFFFFFFF; };
    EXPECT_TRUE(
        until([&](const Shot& s) { return full(s, 5, 5) == BACKGROUND && full(s, NOTICE_X, NOTICE_Y) == BACKGROUND; }));
    key("F12");
    EXPECT_TRUE(until([&](const Shot& s) {
        return full(s, NOTICE_X, NOTICE_Y) == BLACK && full(s, NOTICE_X, 446) == WHITE;
    })) << "no notice over the picture";
    key("F12");  // while the notice shows
    // Each line on standard error comes once its picture is written whole.
    ASSERT_TRUE(waitFor([&] {
        const std::string err = readAll(dir_ / "err.txt");
        return filesIn(pictures()).size() == 2 && std::count(err.begin(), err.end(), '\n') == 2;
    })) << readAll(dir_ / "err.txt");
    for (const fs::path& file : filesIn(pictures())) {
        SCOPED_TRACE(file);
        const Png png = readPng(file);
        ASSERT_EQ(png.width, 640);
        EXPECT_EQ(png.at(5, 5), BACKGROUND);
        EXPECT_EQ(png.at(NOTICE_X, NOTICE_Y), BACKGROUND) << "the notice is in the screenshot";
        EXPECT_EQ(png.at(NOTICE_X, 446), BACKGROUND);
    }
    // It goes after a few seconds, and the picture is whole again.
    EXPECT_TRUE(until([&](const Shot& s) { return full(s, NOTICE_X, NOTICE_Y) == BACKGROUND; }));
    key("Escape");
    ASSERT_TRUE(programEnds());
    EXPECT_EQ(program_.status(), 0);
}

// A folder or a disk image handed over as the file manager does (the one argument) is the driver
// disk: VIEW's FILE item shows its README as a headless run on the same disk shows it.
TEST_F(windowRun, a_folder_or_an_image_as_the_argument_is_the_driver_disk) {
    const fs::path folder = dir_ / "mydisk";
    fs::create_directories(folder);
    std::ofstream(folder / "README") << "THIS IS THE DISK OF THE TEST, NOT THE SAMPLE DISK.\r\n"
                                        "ITS SECOND LINE.\r\n";
    std::vector<std::string> disks = {folder.string()};
    const fs::path image = dir_ / "mydisk.img";
    if (std::system(("mformat -C -f 1440 -i '" + image.string() + "' :: >/dev/null 2>&1 && mcopy -i '" +
                     image.string() + "' '" + (folder / "README").string() + "' ::README")
                        .c_str()) == 0)
        disks.push_back(image.string());
    else
        ADD_FAILURE() << "mtools could not make the image (package mtools)";
    const std::string keys = "key alt+v\nkey down down down down down\nkey enter\ntype README\nkey enter\n";
    std::ofstream(dir_ / "view.txt") << keys << "snap view.png\nkey esc\nkey esc\n";
    disk_.clear();
    for (const std::string& disk : disks) {
        SCOPED_TRACE(disk);
        fs::remove(dir_ / "view.png");
        const std::string headless = "cd '" + dir_.string() + "' && '" + TORV2UTIL_PATH +
                                     "' --no-config --drive C=none --machine mouse=no --script view.txt '" + disk + "'";
        ASSERT_EQ(std::system(headless.c_str()), 0);
        const Png expected = readPng(dir_ / "view.png");
        ASSERT_EQ(expected.width, PICTURE_W);
        startProgram({"--machine", "mouse=no", disk});
        key("alt+v");
        key("Down Down Down Down Down");
        key("Return");
        tool("xdotool type --delay 30 README");
        key("Return");
        EXPECT_TRUE(until([&](const Shot& s) {
            for (int y = 0; y < PICTURE_H; ++y)
                for (int x = 0; x < PICTURE_W; ++x)
                    if (s.picture(x, y) != expected.at(x, y)) return false;
            return true;
        })) << "the window does not show the README the headless run shows";
        key("Escape");
        key("Escape");
        ASSERT_TRUE(programEnds());
        EXPECT_EQ(program_.status(), 0);
        EXPECT_EQ(readAll(dir_ / "err.txt"), "");
    }
}

TEST_F(windowRun, the_window_has_the_programs_icon) {
    if (!onPath("xprop")) GTEST_SKIP() << "xprop is not installed (package x11-utils)";
    startProgram();
    // xprop draws the icon it finds: the pointer's tip at its top left.
    const std::string icon = tool("xprop -id " + window_ + " _NET_WM_ICON");
    EXPECT_EQ(icon.rfind("_NET_WM_ICON(CARDINAL) = \tIcon (48 x 48):\n", 0), 0u) << icon.substr(0, 200);
    EXPECT_GT(std::count(icon.begin(), icon.end(), '\n'), 48) << icon.substr(0, 200);
    key("Escape");
    ASSERT_TRUE(programEnds());
}

// Without --scale the window takes the largest scale that fits, and says nothing.
TEST_F(windowRun, a_1280x1024_screen_starts_at_2x_without_a_word) {
    startDisplay("1280x1024x24");
    startProgram();
    EXPECT_EQ(geometry(), "1280x960");
    key("Escape");
    ASSERT_TRUE(programEnds());
    EXPECT_EQ(program_.status(), 0);
    EXPECT_EQ(readAll(dir_ / "err.txt"), "");
}

// Nothing holds a window to its minimum size without a window manager: the program does.
TEST_F(windowRun, without_a_window_manager_the_window_stays_at_least_640x480) {
    startProgram();
    for (const char* size : {"300 200", "1000 100", "100 700"}) {
        SCOPED_TRACE(size);
        tool("xdotool windowsize " + window_ + " " + size);
        EXPECT_TRUE(waitFor([&] {
            int w = 0, h = 0;
            return std::sscanf(geometry().c_str(), "%dx%d", &w, &h) == 2 && w >= 640 && h >= 480 &&
                   geometry() != "1280x960";
        })) << geometry();
    }
    EXPECT_TRUE(until([](const Shot& s) { return s.picture(5, 5) == BACKGROUND; }));
    key("Escape");
    ASSERT_TRUE(programEnds());
    EXPECT_EQ(program_.status(), 0);
}

// A DOS path typed on a German or French keyboard (\ and : are AltGr and shifted keys there)
// reaches the program as typed: MD in the DOS shell makes the folder.
TEST_F(windowRun, german_and_french_layouts_type_a_dos_path) {
    if (!onPath("setxkbmap")) GTEST_SKIP() << "setxkbmap is not installed (package x11-xkb-utils)";
    for (const char* layout : {"de", "fr"}) {
        SCOPED_TRACE(layout);
        tool(std::string("setxkbmap ") + layout);
        const std::string query = tool("setxkbmap -query");
        ASSERT_NE(query.find(std::string("layout:     ") + layout), std::string::npos)
            << "the layout was not set: " << query;
        const std::string folder = std::string("C:\\WORD") + (layout[0] == 'd' ? "DE" : "FR");
        startProgram({"--machine", "mouse=no"});
        key("alt+d");
        tool("xdotool type --delay 40 'MD " + folder + "'");
        key("Return");
        tool("xdotool type --delay 40 'EXIT'");
        key("Return");
        EXPECT_TRUE(until([](const Shot& s) { return s.picture(LAMP_X, LAMP_Y) == LAMP_ON; })) << "not back";
        key("Escape");
        ASSERT_TRUE(programEnds());
        EXPECT_EQ(program_.status(), 0);
        const std::string made = folder.substr(3);
        bool found = false;
        for (const fs::path& entry : filesIn(dir_ / "c")) {
            std::string name = entry.filename().string();
            for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            found = found || name == made;
        }
        EXPECT_TRUE(found) << "no folder " << made << " on C:";
    }
}

// The handlers are in place before the window module, SDL or the display are touched: signals at
// random moments of the first 100 ms of a window run with a long command line all end it with
// 128 + N, never by the signal's default action.
TEST_F(windowRun, a_signal_in_the_first_100_ms_always_ends_with_128_plus_n) {
    std::vector<std::string> argv{TORV2UTIL_PATH,    "--no-config", "--disk",
                                  TORV2_SAMPLE_DISK, "--drive",     "C=" + (dir_ / "c").string()};
    for (int i = 0; i < 2000; ++i)
        argv.insert(argv.end(), {"--machine", "rom_text=D000:0000:decoy" + std::to_string(i)});
    const char* lsan = std::getenv("LSAN_OPTIONS");
    const std::vector<std::string> env{"DISPLAY=" + display_, "SDL_AUDIODRIVER=dummy",
                                       "HOME=" + (dir_ / "home").string(),
                                       std::string("LSAN_OPTIONS=") + (lsan ? std::string(lsan) + ":" : "") +
                                           "print_suppressions=0:suppressions=" + TORV2_LSAN_SUPPRESSIONS};
    unsigned seed = 20261225;
    const int signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
    for (int round = 0; round < 100; ++round) {
        const int n = signals[round % 4];
        seed = seed * 1103515245u + 12345u;
        const int delayUs = static_cast<int>(seed >> 8) % 100'000;
        Child program(argv, env, dir_, dir_ / "out.txt", dir_ / "err.txt");
        // The moments count from main: until the handlers show, the dynamic loader still runs.
        const auto until = std::chrono::steady_clock::now() + PATIENCE;
        while (!catchesTerminationSignals(program.pid()) && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
        program.signal(n);
        ASSERT_TRUE(waitFor([&] { return program.ended(); })) << "round " << round;
        EXPECT_EQ(program.status(), 128 + n)
            << strsignal(n) << " after " << delayUs << " us: " << readAll(dir_ / "err.txt");
        EXPECT_FALSE(program.killed()) << strsignal(n) << " after " << delayUs << " us took its default action";
    }
}
