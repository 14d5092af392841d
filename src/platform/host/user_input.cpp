/*
 * Reads a file the user named whole, under a size bound, and checks or escapes text for control
 * bytes. readBoundedFile opens first and examines the descriptor afterwards, so its checks concern
 * the very file it then reads. The two text functions treat a tab differently: printable escapes
 * it, firstControlByte lets it pass.
 */
#include "platform/host/user_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {

namespace {

// A descriptor closed when it goes.
class OpenFile {
public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// A larger unit is used only when it divides evenly: 4194304 gives "4 MB", 1536 stays "1536
// bytes".
std::string sizeText(size_t bytes) {
    if (bytes >= (size_t{1} << 20) && bytes % (size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MB";
    if (bytes >= (size_t{1} << 10) && bytes % (size_t{1} << 10) == 0) return std::to_string(bytes >> 10) + " KB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

bool readBoundedFile(const std::string& path, const char* what, size_t limit, std::string& text, std::string& error) {
    const std::string named = std::string(what) + " '" + path + "'";
    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    OpenFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.fd() < 0) {
        error = "cannot read " + named + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(file.fd(), &st) != 0) {
        error = "cannot read " + named + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        error = named + " is a directory";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = named + " is not a regular file";
        return false;
    }
    // Refuses early, before the buffer is allocated; the count of bytes read decides in the end.
    if (static_cast<unsigned long long>(st.st_size) > limit) {
        error = named + " is larger than " + sizeText(limit);
        return false;
    }
    // The size may change while it is read: never more than the bound and a byte.
    text.clear();
    // The extra byte tells a full file from one too large: with a limit of 4096, reading 4097
    // bytes means refusal. A failure after this point leaves the buffer's contents in text, while
    // earlier ones leave the caller's text untouched.
    text.resize(limit + 1);
    size_t have = 0;
    while (have < text.size()) {
        const ssize_t n = ::read(file.fd(), text.data() + have, text.size() - have);
        // A signal interrupted the read before it gave any data, so it is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = "cannot read " + named + ": " + std::strerror(errno);
            return false;
        }
        if (n == 0) break;
        have += static_cast<size_t>(n);
    }
    if (have > limit) {
        error = named + " is larger than " + sizeText(limit);
        return false;
    }
    text.resize(have);
    return true;
}

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    auto escape = [&](unsigned char c) {
        // Room for the backslash, the x, two digits and the terminating null.
        char code[5];
        std::snprintf(code, sizeof code, "\\x%02X", c);
        out += code;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            escape(c);
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // U+0080-U+009F: the terminal's second set of controls (CSI among them).
            escape(c);
            // Takes the second byte too, so C2 9B becomes \xC2\x9B, while C2 A9 is copied
            // unchanged.
            escape(static_cast<unsigned char>(text[++i]));
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int firstControlByte(std::string_view text) {
    for (char ch : text) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for controls without
        // this cast.
        const auto c = static_cast<unsigned char>(ch);
        // The result is the byte's value, not its position; a null byte gives 0, so only -1 means
        // none.
        if ((c < 0x20 && c != '\t') || c == 0x7F) return c;
    }
    return -1;
}

}  // namespace host
