/*
 * Reads the settings file into Options and writes Options back as the text of such a file, with
 * the default folders worked out from the environment. readSettings passes each line through
 * readSettingsLine, which checks its form, to applySetting, which checks and stores the value.
 * SeenKeys and the in-section flag live for one call of readSettings and carry state from line to
 * line. Paths are stored in absolute form where one can be formed, and formatSettings refuses
 * those that would not survive being read again.
 */
#include "platform/host/settings.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <system_error>

#include "platform/host/user_input.h"

namespace fs = std::filesystem;

namespace host {

namespace {

// The name is also spelled out in the messages of readSettingsLine and in the header that
// formatSettings writes, so a change must reach them all.
constexpr std::string_view SECTION = "torv2util";

// A normal form without a trailing separator: "/tmp/." and "/tmp/" are "/tmp".
std::string tidy(fs::path p) {
    // This works on the text alone: the path need not exist and links are not followed, so
    // "/a/link/../b" becomes "/a/b" wherever link points.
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
        // The "~/" is cut off whole, because joining a path that begins with a slash would replace
        // the home folder. With HOME=/home/u, "~/disks/a" gives "/home/u/disks/a". Without an
        // absolute HOME, the value falls through and "~" counts as an ordinary relative name.
        if (home && *home == '/') return tidy(fs::path(home) / v.substr(v.size() > 1 ? 2 : 1));
    }
    fs::path p(v);
    if (p.is_absolute()) return tidy(p);
    std::error_code ec;
    // The file's own path is made absolute first, so the result does not depend on how the file
    // was named. For /etc/x/my.conf, the value "../img" gives "/etc/img".
    fs::path base = fs::absolute(file, ec).parent_path();
    return tidy(base / p);
}

// Unlike filePath, this starts a relative path at the current directory. If that fails, the path
// comes back as given.
std::string absolutePath(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    return ec ? path : tidy(p);
}

}  // namespace

// Accepts exactly "fit" or one digit from 1 to 8, so "10" and "Fit" are refused and leave options
// alone. A digit also clears scaleFit, while "fit" keeps the old scale number.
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

// Takes either case and gives a capital: 'c' becomes 'C'. A is refused because that drive is set
// through disk. The letter is written even on false, so use it only after true.
bool parseDriveLetter(char c, char& letter) {
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return letter >= 'B' && letter <= 'Z';
}

// A variable that holds a relative path is ignored, as if it were unset. The result is empty when
// neither variable gives an absolute path.
fs::path defaultSettingsFile() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return fs::path(config) / "torv2util" / "torv2util.conf";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return fs::path(home) / ".config" / "torv2util" / "torv2util.conf";
    return {};
}

namespace {

bool isFolder(const fs::path& p) {
    // The error_code form makes a failed lookup count as no folder instead of throwing.
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// The value of XDG_PICTURES_DIR in user-dirs.dirs: one NAME="VALUE" a line, VALUE an absolute
// path or one that starts with $HOME/; a folder set to the home folder itself is switched off.
fs::path picturesFromUserDirs(const fs::path& home) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const fs::path base = config && config[0] == '/' ? fs::path(config) : home.empty() ? fs::path() : home / ".config";
    if (base.empty()) return {};
    std::string text, error;
    if (!readBoundedFile((base / "user-dirs.dirs").string(), "the user folders", MAX_SETTINGS_BYTES, text, error))
        return {};
    constexpr std::string_view NAME = "XDG_PICTURES_DIR=\"";
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string_view line = trim(std::string_view(text).substr(pos, end - pos));
        pos = end + 1;
        // The prefix already ends in the opening quote, so a line that stops there also ends in a
        // quote. The length test refuses it, and keeps the length computed below from wrapping
        // around.
        if (line.rfind(NAME, 0) != 0 || line.size() < NAME.size() + 1 || line.back() != '"') continue;
        std::string_view value = line.substr(NAME.size(), line.size() - NAME.size() - 1);
        if (firstControlByte(value) >= 0) return {};
        if (value == "$HOME" || value == "$HOME/") return {};
        // "$HOME/" is six characters long; what follows is joined to home, so "$HOME/Pictures"
        // gives /home/u/Pictures. The first line of the right form settles the answer, as each
        // branch from here returns.
        if (value.rfind("$HOME/", 0) == 0) return home.empty() ? fs::path() : home / value.substr(6);
        if (!value.empty() && value.front() == '/') return fs::path(value);
        return {};
    }
    return {};
}

}  // namespace

// An absolute XDG_PICTURES_DIR in the environment wins over the user-dirs.dirs file, and if it is
// not an existing folder the file is not tried. Both sides of the last comparison are tidied, so
// "/home/u/" is still recognised as the home folder.
fs::path desktopPicturesFolder() {
    const char* home = std::getenv("HOME");
    const fs::path homeFolder = home && home[0] == '/' ? fs::path(home) : fs::path();
    fs::path pictures;
    if (const char* env = std::getenv("XDG_PICTURES_DIR"); env && env[0] == '/')
        pictures = env;
    else
        pictures = picturesFromUserDirs(homeFolder);
    if (pictures.empty() || !isFolder(pictures)) return {};
    pictures = fs::path(tidy(pictures));
    return pictures == fs::path(tidy(homeFolder)) ? fs::path() : pictures;
}

// Only names a folder and creates nothing. The pictures folder must already exist to be chosen;
// the two fallbacks are not checked. Empty means that no place was found.
fs::path defaultScreenshotFolder() {
    if (fs::path pictures = desktopPicturesFolder(); !pictures.empty()) return pictures / "torv2util";
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') return fs::path(data) / "torv2util";
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return fs::path(home) / ".local" / "share" / "torv2util";
    return {};
}

// Returns "" when the folder can be used or made, otherwise a phrase meant to follow the folder's
// name in a message.
std::string checkFolderToMake(const fs::path& folder) {
    std::error_code ec;
    fs::path p = fs::absolute(folder, ec);
    if (ec) p = folder;
    const fs::file_status status = fs::status(p, ec);
    if (fs::exists(status)) {
        if (!fs::is_directory(status)) return "is not a directory";
        // Making a file in a directory needs both write and search permission on it, hence the two
        // flags.
        return ::access(p.c_str(), W_OK | X_OK) == 0 ? "" : "cannot be written";
    }
    // Made at the first screenshot, below the nearest folder that exists.
    for (fs::path parent = p.parent_path(); !parent.empty(); parent = parent.parent_path()) {
        const fs::file_status up = fs::status(parent, ec);
        if (!fs::exists(up)) {
            // The parent of the root is the root itself, so without this break the loop would not
            // end.
            if (parent == parent.root_path()) break;
            continue;
        }
        if (!fs::is_directory(up)) return "cannot be made: '" + parent.string() + "' is not a directory";
        // Only the nearest existing ancestor counts: for /a/b/c where just /a exists, /a must
        // allow new entries.
        return ::access(parent.c_str(), W_OK | X_OK) == 0 ? "" : "cannot be made in '" + parent.string() + "'";
    }
    return "cannot be made";
}

namespace {

// The keys a settings file has seen, each allowed once.
struct SeenKeys {
    // Duplicates are judged by these marks and not by the values in options, so a value that was
    // there before the file was read does not count as a first mention.
    bool disk = false, scale = false, fullscreen = false, screenshots = false;
    std::vector<char> drives;
};

// Sets one key's value into options; "" or why the line is refused.
std::string applySetting(const std::string& key, std::string_view value, const fs::path& file, const std::string& where,
                         Options& options, SeenKeys& seen) {
    // Marks the key as seen and returns true only the first time.
    auto once = [&](bool& was) {
        const bool first = !was;
        was = true;
        return first;
    };
    if (key == "disk") {
        if (!once(seen.disk)) return "'disk' is given twice";
        options.disk = filePath(value, file);
        options.diskOrigin = where;
    } else if (key.size() == 7 && key.rfind("drive.", 0) == 0) {
        char letter = 0;
        // The key arrives in lower case, so testing for 'a' is enough. It comes before
        // parseDriveLetter, which would refuse A with a less helpful message.
        if (key[6] == 'a') return "drive A: is the driver disk; use 'disk ='";
        if (!parseDriveLetter(key[6], letter)) return "unknown key '" + key + "'";
        for (char had : seen.drives)
            if (had == letter) return "drive " + std::string(1, letter) + ": is given twice";
        seen.drives.push_back(letter);
        // "none" is kept as a word, since filePath would make it a folder beside the settings
        // file. A folder of that name can be given as "./none".
        std::string directory = value == "none" ? std::string("none") : filePath(value, file);
        options.drives.push_back({letter, directory, where});
    } else if (key == "scale") {
        if (!once(seen.scale)) return "'scale' is given twice";
        if (!parseScale(value, options))
            return "'scale' takes a number from 1 to 8 or 'fit', not '" + std::string(value) + "'";
    } else if (key == "fullscreen") {
        if (!once(seen.fullscreen)) return "'fullscreen' is given twice";
        if (value != "yes" && value != "no") return "'fullscreen' takes yes or no, not '" + std::string(value) + "'";
        options.fullscreen = value == "yes";
    } else if (key == "screenshots") {
        if (!once(seen.screenshots)) return "'screenshots' is given twice";
        options.screenshots = filePath(value, file);
        options.screenshotsOrigin = where;
    } else {
        return "unknown key '" + key + "'";
    }
    return "";
}

// One line of the file, trimmed; "" or why it is refused.
std::string readSettingsLine(std::string_view line, const fs::path& file, const std::string& where, bool& inSection,
                             Options& options, SeenKeys& seen) {
    if (line.size() > MAX_LINE_BYTES) return "the line is longer than " + std::to_string(MAX_LINE_BYTES) + " bytes";
    // A comment takes a whole line. In "scale = 2 # big" the value is "2 # big", which is refused,
    // and a path may therefore contain '#'.
    if (line.empty() || line.front() == '#' || line.front() == ';') return "";
    if (line.front() == '[') {
        // A lone "[" fails here, so the line has at least two characters when the brackets are cut
        // off.
        if (line.back() != ']') return "a section line ends in ']'";
        std::string_view name = trim(line.substr(1, line.size() - 2));
        if (name != SECTION) return "unknown section '[" + std::string(name) + "]' (only [torv2util])";
        inSection = true;
        return "";
    }
    // The first '=' splits the line, so a value may contain more of them: "disk = /a=b" gives
    // "/a=b". Only the key is lowered, as paths depend on case.
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) return "'" + std::string(line) + "' is not KEY = VALUE";
    const std::string key = lower(trim(line.substr(0, equals)));
    const std::string_view value = trim(line.substr(equals + 1));
    if (firstControlByte(key) >= 0) return "a control byte in the key '" + key + "'";
    if (!inSection) return "'" + key + "' stands before the [torv2util] section";
    if (value.empty()) return "'" + key + "' has no value";
    if (firstControlByte(value) >= 0) return "a control byte in the value of '" + key + "'";
    return applySetting(key, value, file, where, options, seen);
}

}  // namespace

// Stops at the first refused line and puts the file and line number before the reason. Settings
// from the lines above it remain in options, so a caller that gets false holds a partly filled
// set.
bool readSettings(std::string_view text, const fs::path& file, Options& options, std::string& error) {
    bool inSection = false;
    SeenKeys seen;
    int lineNumber = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trim(text.substr(pos, end - pos));
        pos = end + 1;
        ++lineNumber;
        const std::string where = file.string() + ":" + std::to_string(lineNumber);
        const std::string problem = readSettingsLine(line, file, where, inSection, options, seen);
        if (!problem.empty()) {
            error = printable(where + ": " + problem);
            return false;
        }
    }
    return true;
}

bool formatSettings(const Options& options, const SettingsDefaults& defaults, std::string& text, std::string& error) {
    // A path as the file holds it: absolute, and nothing the file's lines cannot carry.
    auto path = [&](const std::string& p, std::string& out) {
        if (firstControlByte(p) >= 0 || p.find('\t') != std::string::npos) {
            error = printable("the path '" + p + "' has a control character, which the settings file cannot hold");
            return false;
        }
        out = p == "none" ? p : absolutePath(p);
        // The reader trims values, so a blank at the end would be lost. The test follows
        // absolutePath because a relative " a" becomes "/dir/ a", where the blank is inside and
        // does no harm.
        if (out != trim(out)) {
            error = "the path '" + p + "' begins or ends with a blank, which the settings file cannot hold";
            return false;
        }
        return true;
    };
    std::string out = "# torv2util settings (torv2util --print-config); see torv2util(1).\n";
    out += "# The settings file: " + defaults.settingsFile + "\n";
    out += "# Settings left at their defaults stand as comments.\n[torv2util]\n";
    std::string p;
    if (options.disk.empty()) {
        out += "# disk = " + defaults.sampleDisk + "\n";
    } else {
        if (!path(options.disk, p)) return false;
        out += "disk = " + p + "\n";
    }
    bool haveC = false;
    for (const DriveOption& d : options.drives) {
        if (!path(d.directory, p)) return false;
        // The capital letter reads back correctly, because the reader lowers the key and
        // parseDriveLetter raises the letter again.
        out += std::string("drive.") + d.letter + " = " + p + "\n";
        haveC = haveC || d.letter == 'C';
    }
    if (!haveC) out += "# drive.C = " + (defaults.driveC.empty() ? std::string("none") : defaults.driveC) + "\n";
    // A default-constructed Options supplies the values that scaleFit and fullscreen are compared
    // with; a match puts "# " before the line.
    const Options plain;
    const std::string scale = options.scaleFit ? std::string("fit") : std::to_string(options.scale);
    out += std::string(options.scaleFit == plain.scaleFit ? "# " : "") + "scale = " + scale + "\n";
    out += std::string(options.fullscreen == plain.fullscreen ? "# " : "") +
           "fullscreen = " + (options.fullscreen ? "yes" : "no") + "\n";
    if (options.screenshots.empty()) {
        const fs::path folder = defaultScreenshotFolder();
        out += "# screenshots = " + (folder.empty() ? std::string("(none: no home folder)") : folder.string()) + "\n";
    } else {
        if (!path(options.screenshots, p)) return false;
        out += "screenshots = " + p + "\n";
    }
    // The text is handed over only here, so a refused path leaves the caller's text unchanged.
    text = out;
    return true;
}

}  // namespace host
