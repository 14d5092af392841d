#include "platform/pc/fonts.h"

namespace pc {

namespace {
#include "platform/pc/font_data.inc"
}  // namespace

const uint8_t* romFont(int height) {
    switch (height) {
    case 16: return kFont16;
    case 14: return kFont14;
    case 8: return kFont8;
    default: return nullptr;
    }
}

char32_t cp437ToUnicode(uint8_t code) { return kCp437Unicode[code]; }

}  // namespace pc
