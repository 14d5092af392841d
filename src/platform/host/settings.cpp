#include "platform/host/settings.h"

#include <cctype>
#include <cstdlib>

namespace fs = std::filesystem;

namespace host {

namespace {

constexpr std::string_view SECTION = "torv2util";

// A normal form without a trailing separator: "/tmp/." and "/tmp/" are "/tmp".
std::string tidy(fs::path p) {
    p = p.lexically_normal();
    if (!p.has_filename() && p != p.root_path() && !p.empty()) p = p.parent_path();
    return p.string();
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A path of the file: ~/ is the home folder, a relative path starts at the file's folder.
std::string filePath(std::string_view value, const fs::path& file) {
    std::string v(value);
    if (v == "~" || v.rfind("~/", 0) == 0) {
        const char* home = std::getenv("HOME");
        if (home && *home == '/') return tidy(fs::path(home) / v.substr(v.size() > 1 ? 2 : 1));
    }
    fs::path p(v);
    if (p.is_absolute()) return tidy(p);
    std::error_code ec;
    fs::path base = fs::absolute(file, ec).parent_path();
    return tidy(base / p);
}

std::string absolutePath(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    return ec ? path : tidy(p);
}

}  // namespace

bool parseScale(std::string_view value, Options& options) {
    if (value == "fit") {
        options.scaleFit = true;
        return true;
    }
    if (value.size() == 1 && value[0] >= '1' && value[0] <= '8') {
        options.scale = value[0] - '0';
        options.scaleFit = false;
        return true;
    }
    return false;
}

bool parseDriveLetter(char c, char& letter) {
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return letter >= 'B' && letter <= 'Z';
}

fs::path defaultSettingsFile() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return fs::path(config) / "torv2util" / "torv2util.conf";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return fs::path(home) / ".config" / "torv2util" / "torv2util.conf";
    return {};
}

fs::path defaultScreenshotFolder() {
    if (const char* pictures = std::getenv("XDG_PICTURES_DIR"); pictures && pictures[0] == '/') return pictures;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') return fs::path(data) / "torv2util";
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return fs::path(home) / ".local" / "share" / "torv2util";
    return {};
}

bool readSettings(std::string_view text, const fs::path& file, Options& options, std::string& error) {
    bool inSection = false;
    bool seenDisk = false, seenScale = false, seenFullscreen = false, seenScreenshots = false;
    std::vector<char> seenDrives;
    int lineNumber = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = trim(text.substr(pos, end - pos));
        pos = end + 1;
        ++lineNumber;
        const std::string where = file.string() + ":" + std::to_string(lineNumber);
        auto fail = [&](const std::string& why) {
            error = where + ": " + why;
            return false;
        };
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        if (line.front() == '[') {
            if (line.back() != ']') return fail("a section line ends in ']'");
            std::string_view name = trim(line.substr(1, line.size() - 2));
            if (name != SECTION) return fail("unknown section '[" + std::string(name) + "]' (only [torv2util])");
            inSection = true;
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) return fail("'" + std::string(line) + "' is not KEY = VALUE");
        const std::string key = lower(trim(line.substr(0, equals)));
        const std::string_view value = trim(line.substr(equals + 1));
        if (!inSection) return fail("'" + key + "' stands before the [torv2util] section");
        if (value.empty()) return fail("'" + key + "' has no value");
        auto once = [&](bool& seen) {
            if (seen) return false;
            seen = true;
            return true;
        };
        if (key == "disk") {
            if (!once(seenDisk)) return fail("'disk' is given twice");
            options.disk = filePath(value, file);
            options.diskOrigin = where;
        } else if (key.size() == 7 && key.rfind("drive.", 0) == 0) {
            char letter = 0;
            if (key[6] == 'a') return fail("drive A: is the driver disk; use 'disk ='");
            if (!parseDriveLetter(key[6], letter)) return fail("unknown key '" + key + "'");
            for (char seen : seenDrives)
                if (seen == letter) return fail("drive " + std::string(1, letter) + ": is given twice");
            seenDrives.push_back(letter);
            std::string directory = value == "none" ? std::string("none") : filePath(value, file);
            options.drives.push_back({letter, directory, where});
        } else if (key == "scale") {
            if (!once(seenScale)) return fail("'scale' is given twice");
            if (!parseScale(value, options))
                return fail("'scale' takes a number from 1 to 8 or 'fit', not '" + std::string(value) + "'");
        } else if (key == "fullscreen") {
            if (!once(seenFullscreen)) return fail("'fullscreen' is given twice");
            if (value != "yes" && value != "no")
                return fail("'fullscreen' takes yes or no, not '" + std::string(value) + "'");
            options.fullscreen = value == "yes";
        } else if (key == "screenshots") {
            if (!once(seenScreenshots)) return fail("'screenshots' is given twice");
            options.screenshots = filePath(value, file);
        } else {
            return fail("unknown key '" + key + "'");
        }
    }
    return true;
}

bool formatSettings(const Options& options, const std::string& sampleDisk, const std::string& defaultC,
                    std::string& text, std::string& error) {
    auto path = [&](const std::string& p, std::string& out) {
        if (p.find_first_of("\r\n") != std::string::npos) {
            error = "the path '" + p + "' has a line break, which the settings file cannot hold";
            return false;
        }
        out = p == "none" ? p : absolutePath(p);
        if (out != trim(out)) {
            error = "the path '" + p + "' begins or ends with a blank, which the settings file cannot hold";
            return false;
        }
        return true;
    };
    std::string out = "# torv2util settings (torv2util --print-config); see torv2util(1).\n[torv2util]\n";
    std::string p;
    if (options.disk.empty()) {
        out += "# disk = " + sampleDisk + "\n";
    } else {
        if (!path(options.disk, p)) return false;
        out += "disk = " + p + "\n";
    }
    bool haveC = false;
    for (const DriveOption& d : options.drives) {
        if (!path(d.directory, p)) return false;
        out += std::string("drive.") + d.letter + " = " + p + "\n";
        haveC = haveC || d.letter == 'C';
    }
    if (!haveC) out += "# drive.C = " + (defaultC.empty() ? std::string("none") : defaultC) + "\n";
    out += "scale = " + (options.scaleFit ? std::string("fit") : std::to_string(options.scale)) + "\n";
    out += std::string("fullscreen = ") + (options.fullscreen ? "yes" : "no") + "\n";
    if (options.screenshots.empty()) {
        const fs::path folder = defaultScreenshotFolder();
        out += "# screenshots = " + (folder.empty() ? std::string("(none: no home folder)") : folder.string()) + "\n";
    } else {
        if (!path(options.screenshots, p)) return false;
        out += "screenshots = " + p + "\n";
    }
    text = out;
    return true;
}

}  // namespace host
