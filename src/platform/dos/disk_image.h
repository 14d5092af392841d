// FAT12 and FAT16 floppy and disk images as a driver disk: the image's whole tree is copied
// with mtools into a private temporary folder, which is then mounted read-only. The image
// itself is only ever read (mtools works on a private copy of it).
#pragma once
#include <filesystem>
#include <string>

namespace dos {

// Checks the image and extracts its tree into a fresh temporary folder whose files and
// directories are read-only. Returns "" on success with folder set, otherwise a one-line
// message (folder is then empty and nothing is left behind).
std::string extractDiskImage(const std::filesystem::path& image, std::filesystem::path& folder);

// Owns an extracted folder and removes it (read-only entries included) when it goes away.
class ExtractedDisk {
public:
    ExtractedDisk() = default;
    explicit ExtractedDisk(std::filesystem::path folder) : folder_(std::move(folder)) {}
    ~ExtractedDisk() { remove(); }
    ExtractedDisk(const ExtractedDisk&) = delete;
    ExtractedDisk& operator=(const ExtractedDisk&) = delete;
    ExtractedDisk(ExtractedDisk&& other) noexcept : folder_(std::move(other.folder_)) { other.folder_.clear(); }
    ExtractedDisk& operator=(ExtractedDisk&& other) noexcept;

    const std::filesystem::path& folder() const { return folder_; }
    void remove();
    // Gives up the folder without removing it.
    std::filesystem::path release() {
        std::filesystem::path f = std::move(folder_);
        folder_.clear();
        return f;
    }

private:
    std::filesystem::path folder_;
};

// Removes a folder tree after giving its directories write permission again.
void removeReadOnlyTree(const std::filesystem::path& folder);

}  // namespace dos
