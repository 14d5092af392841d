// How a drive names a disk image: "FILE.img", "FILE.img:2", "FILE.img:ro", "FILE.img:2:ro".
// Apart from the image drive itself, so that a front end without the image drive (the web page)
// still tells an image from a folder.
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/dos/image_fs.h"

namespace dos {

namespace fs = std::filesystem;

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
        if (!isFile(path) && colon != std::string::npos && colon + 2 == path.size() && path[colon + 1] >= '1' &&
            path[colon + 1] <= '4') {
            wanted.partition = path[colon + 1] - '0';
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
