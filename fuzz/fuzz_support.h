// Helpers shared by the fuzz targets: scratch directories on the host, a fixed little tree
// with links that lead out of it, and snapshots that show whether anything outside changed.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz_support {

namespace fs = std::filesystem;

// Stops the run with a message; libFuzzer records the input that led here.
[[noreturn]] inline void fail(const std::string& why) {
    std::fprintf(stderr, "fuzz invariant broken: %s\n", why.c_str());
    std::fflush(stderr);
    std::abort();
}

// A fresh directory under TMPDIR, removed when the process ends normally.
inline fs::path scratchDirectory(const char* name) {
    std::string pattern = (fs::temp_directory_path() / (std::string("torv2-fuzz-") + name + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) fail("cannot make a scratch directory");
    fs::path dir = fs::canonical(pattern);
    static std::set<std::string> made;
    if (made.empty())
        std::atexit([] {
            std::error_code ec;
            for (const auto& d : made) fs::remove_all(d, ec);
        });
    made.insert(dir.string());
    return dir;
}

inline void writeFile(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void link(const fs::path& target, const fs::path& at) {
    std::error_code ec;
    fs::create_symlink(target, at, ec);
}

// The tree a drive holds: files and folders in 8.3 and host-style names, and links: one inside,
// one dangling, one looping, and three that lead to `outside` (a sibling of the drive root),
// among them upper-case 8.3 names that a DOS name could be mistaken for.
inline void buildDriveTree(const fs::path& root, const fs::path& outside) {
    fs::create_directories(root / "SUB" / "DEEP");
    fs::create_directories(root / "empty dir");
    writeFile(root / "README", "line one\r\nline two\r\n\x1a tail");
    writeFile(root / "UPDATE.DRV", "update\r\n");
    writeFile(root / "Long Name.txt", "long\n");
    writeFile(root / "SUB" / "FILE.TXT", "in sub\r\n");
    writeFile(root / "SUB" / "DEEP" / "X.DAT", std::string(300, 'x'));
    writeFile(root / ".hidden", "hidden\n");
    link("SUB", root / "inlink");
    link("nowhere", root / "dangling");
    link("loop", root / "loop");
    link(outside, root / "OUTSIDE");
    link(outside / "secret.txt", root / "SECRET.TXT");
    link("../" + outside.filename().string(), root / "up");
}

inline void buildOutsideTree(const fs::path& outside) {
    fs::create_directories(outside / "dir");
    writeFile(outside / "secret.txt", "secret\r\n");
    writeFile(outside / "dir" / "inner.txt", "inner\r\n");
}

// What a directory tree holds: each entry's kind, size, mode, link target and contents.
inline std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, fs::directory_options::none, ec), end; !ec && it != end;
         it.increment(ec)) {
        const fs::path& p = it->path();
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0) continue;
        std::string what = std::to_string(st.st_mode) + ":" + std::to_string(st.st_size);
        if (S_ISLNK(st.st_mode)) {
            what += "->" + fs::read_symlink(p, ec).string();
        } else if (S_ISREG(st.st_mode)) {
            std::ifstream in(p, std::ios::binary);
            what += ":" + std::string(std::istreambuf_iterator<char>(in), {});
        }
        out[fs::relative(p, dir).string()] = what;
    }
    return out;
}

// The names directly in dir.
inline std::set<std::string> names(const fs::path& dir) {
    std::set<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        out.insert(it->path().filename().string());
    return out;
}

// True when path (made canonical as far as it exists) is root or lies inside it.
inline bool inside(const fs::path& path, const fs::path& root) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(path, ec);
    if (ec) return false;
    auto rel = p.lexically_relative(root);
    return !rel.empty() && *rel.begin() != "..";
}

// The host files this process has open (the targets of /proc/self/fd).
inline std::set<std::string> openFiles() {
    std::set<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) {
        fs::path target = fs::read_symlink(it->path(), ec);
        // The listing's own descriptor is left out, and so are folders: the drives keep a few
        // recent listings (each with its folder open) for the next search.
        if (!ec && target.string().rfind("/proc/", 0) != 0 && !fs::is_directory(target, ec))
            out.insert(it->path().filename().string() + "=" + target.string());
        ec.clear();
    }
    return out;
}

// Splits fuzz bytes into lines at '\n' and NUL; at most maxLines of them.
inline std::vector<std::string> splitLines(const uint8_t* data, size_t size, size_t maxLines) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n' || data[i] == 0) {
            if (lines.size() == maxLines) break;
            lines.emplace_back();
        } else {
            lines.back() += static_cast<char>(data[i]);
        }
    }
    return lines;
}

}  // namespace fuzz_support
