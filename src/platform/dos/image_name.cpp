// How a drive names a disk image: "FILE.img", "FILE.img:2", "FILE.img:ro", "FILE.img:5:ro".
// Apart from the image drive itself, so that a front end without the image drive (the web page)
// still tells an image from a folder.
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/dos/image_drive.h"

namespace dos {

namespace fs = std::filesystem;

// "5" as 5: a partition number from 1 to HIGHEST_PARTITION written without a leading zero; 0 otherwise.
static int partitionNumber(std::string_view digits) {
    if (digits.empty() || digits.size() > 3 || digits[0] == '0') return 0;
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n <= HIGHEST_PARTITION ? n : 0;
}

bool parseImageName(const std::string& text, ImageName& wanted) {
    wanted = ImageName{};
    std::string path = text;
    bool suffixed = false;
    auto isFile = [](const std::string& p) {
        std::error_code ec;
        return fs::is_regular_file(p, ec);
    };
    if (!isFile(path)) {
        if (path.size() > 3 && path.compare(path.size() - 3, 3, ":ro") == 0) {
            path.resize(path.size() - 3);
            wanted.readOnly = true;
            suffixed = true;
        }
        size_t colon = path.rfind(':');
        int number = colon == std::string::npos ? 0 : partitionNumber(std::string_view(path).substr(colon + 1));
        if (!isFile(path) && number != 0) {
            wanted.partition = number;
            path.resize(colon);
            suffixed = true;
        }
    }
    wanted.file = path;
    std::error_code ec;
    auto status = fs::status(path, ec);
    return fs::is_regular_file(status) || (suffixed && !fs::is_directory(status));
}

}  // namespace dos
