/*
 * Decodes the embedded PNG through libpng's simplified API into a packed RGBA buffer, then copies
 * that into a surface SDL owns the pixels of.
 */
#include "platform/host/window/icon.h"

#include <png.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace host::window {

// The package's icon, built in by cmake/embed_file.cmake.
extern const uint8_t ICON_PNG[];
extern const size_t ICON_PNG_SIZE;

SDL_Surface* makeWindowIcon() {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, ICON_PNG, ICON_PNG_SIZE)) return nullptr;
    // Set between the two reads: the buffer size and the finishing read both go by it, giving 4
    // bytes a pixel.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return nullptr;
    }
    const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!icon) return nullptr;
    // Row by row, since the surface's pitch may exceed the w * 4 bytes of a packed row.
    for (int y = 0; y < h; ++y)
        std::memcpy(static_cast<uint8_t*>(icon->pixels) + static_cast<size_t>(y) * icon->pitch,
                    pixels.data() + static_cast<size_t>(y) * w * 4, static_cast<size_t>(w) * 4);
    return icon;
}

}  // namespace host::window
