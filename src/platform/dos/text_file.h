// Text files opened read-only: lines with CR LF turned into '\n', the text ending at a
// Ctrl-Z byte, positions as raw byte offsets; and the bounded table of open handles.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/dos/drive_backend.h"

namespace dos {

class TextFile {
public:
    // Reads an opened plain file (from DriveBackend::openRead); nullptr when there is none.
    static std::unique_ptr<TextFile> open(Fd file);
    // A plain host file outside the drives.
    static std::unique_ptr<TextFile> open(const std::filesystem::path& hostFile) {
        return open(hostfs::openReadOnly(hostFile));
    }
    ~TextFile() = default;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // fgets semantics: at most size - 1 characters up to and including '\n', NUL after them.
    // Returns false at the end of the text (nothing read).
    bool readLine(char* buffer, int size);
    // Raw byte offset of the next unread byte.
    int64_t tell() const { return bufferStart_ + static_cast<int64_t>(position_); }
    void seek(int64_t offset);

private:
    explicit TextFile(Fd fd);
    // Keeps the unread bytes, reads more behind them; false when nothing more came.
    bool fill();

    static constexpr size_t BUFFER_SIZE = 64 * 1024;
    Fd fd_;
    std::vector<char> buffer_;
    int64_t bufferStart_ = 0;  // file offset of buffer_[0]
    size_t length_ = 0;        // valid bytes in buffer_
    size_t position_ = 0;      // next unread byte in buffer_
};

// DOS keeps the standard handles 0-4; the program's files get 5 and up.
constexpr int FIRST_FILE_HANDLE = 5;
constexpr int MAX_OPEN_FILES = 15;

class FileTable {
public:
    // The handle, or -1 when the table is full.
    int add(std::unique_ptr<TextFile> file);
    TextFile* get(int handle);
    bool close(int handle);
    int openCount() const;

private:
    std::array<std::unique_ptr<TextFile>, MAX_OPEN_FILES> files_;
};

}  // namespace dos
