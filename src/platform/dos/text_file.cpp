// Buffered text reading over a host file descriptor.
#include "platform/dos/text_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dos {

constexpr char CONTROL_Z = 0x1A;

std::unique_ptr<TextFile> TextFile::open(Fd file) {
    if (!file) return nullptr;
    return std::unique_ptr<TextFile>(new TextFile(std::move(file)));
}

TextFile::TextFile(Fd fd) : fd_(std::move(fd)), buffer_(BUFFER_SIZE) {}

// Moves the unread bytes to the front, so position_ becomes 0 and any buffer index held by the
// caller is stale; tell() keeps its value because bufferStart_ grows by the same amount.
bool TextFile::fill() {
    if (position_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + position_, length_ - position_);
        bufferStart_ += static_cast<int64_t>(position_);
        length_ -= position_;
        position_ = 0;
    }
    if (length_ == buffer_.size()) return true;
    for (;;) {
        // Reads at an explicit offset, so the descriptor's own file position plays no part. End of
        // file and a read error both give false.
        ssize_t n = ::pread(fd_.get(), buffer_.data() + length_, buffer_.size() - length_,
                            bufferStart_ + static_cast<int64_t>(length_));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        length_ += static_cast<size_t>(n);
        return true;
    }
}

bool TextFile::readLine(char* out, int size) {
    if (size <= 0) return false;
    const size_t limit = static_cast<size_t>(size - 1);
    size_t n = 0;
    while (n < limit) {
        if (position_ == length_ && !fill()) break;
        char c = buffer_[position_];
        // Later calls stop at this byte again and return false until a seek moves past it.
        if (c == CONTROL_Z) break;  // the end of the text; it stays unread
        if (c == '\r') {
            // A CR in the last buffered byte needs its successor: with position_ 65535 and length_
            // 65536, fill() leaves the CR at index 0 and reads on from index 1. A CR without LF is
            // stored as it is.
            if (position_ + 1 == length_) fill();
            if (position_ + 1 < length_ && buffer_[position_ + 1] == '\n') {
                out[n++] = '\n';
                position_ += 2;
                break;
            }
        }
        out[n++] = c;
        ++position_;
        if (c == '\n') break;
    }
    out[n] = 0;
    return n > 0;
}

void TextFile::seek(int64_t offset) {
    if (offset < 0) offset = 0;
    // The end of the buffered bytes counts as inside: with bufferStart_ 1000 and length_ 200,
    // offset 1200 gives position_ 200, and the next readLine refills from there.
    if (offset >= bufferStart_ && offset <= bufferStart_ + static_cast<int64_t>(length_)) {
        position_ = static_cast<size_t>(offset - bufferStart_);
        return;
    }
    bufferStart_ = offset;
    length_ = 0;
    position_ = 0;
}

// Takes the lowest free slot, so a closed handle's number is given out again; slots 0 to 14 are
// handles 5 to 19. When the table is full, the file passed in is destroyed.
int FileTable::add(std::unique_ptr<TextFile> file) {
    for (size_t i = 0; i < files_.size(); ++i)
        if (!files_[i]) {
            files_[i] = std::move(file);
            return FIRST_FILE_HANDLE + static_cast<int>(i);
        }
    return -1;
}

// The table keeps ownership: the pointer is good only until close() on that handle. A free slot
// gives nullptr too.
TextFile* FileTable::get(int handle) {
    int i = handle - FIRST_FILE_HANDLE;
    if (i < 0 || i >= MAX_OPEN_FILES) return nullptr;
    return files_[static_cast<size_t>(i)].get();
}

bool FileTable::close(int handle) {
    int i = handle - FIRST_FILE_HANDLE;
    if (i < 0 || i >= MAX_OPEN_FILES || !files_[static_cast<size_t>(i)]) return false;
    files_[static_cast<size_t>(i)].reset();
    return true;
}

int FileTable::openCount() const {
    int n = 0;
    for (const auto& f : files_)
        if (f) ++n;
    return n;
}

}  // namespace dos
