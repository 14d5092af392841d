// The VIDEO STATUS page: the card's memory, the refresh settings of its
// extended modes, the two displays the video BIOS reports and where the
// active video BIOS lies. Painted into the upper work area; returns at once.
#include "card/card.h"
#include "card/ports.h"
#include "platform/services.h"
#include "screens/screens.h"
#include "ui/boxes.h"
#include "ui/palette.h"
#include "ui/text.h"

// Vector 6Dh holds the entry of the active video BIOS; its segment word sits at 0000:01B6h.
constexpr uint16_t VECTOR_6D_SEGMENT_LOW = 0x01B6;
constexpr uint16_t VECTOR_6D_SEGMENT_HIGH = 0x01B7;
constexpr uint16_t ROM_BIOS_SEGMENT_C000 = 0xC000;
constexpr uint16_t ROM_BIOS_SEGMENT_E000 = 0xE000;

// Only this memory code means 512 KB here; every other code is reported as 256 KB.
constexpr uint16_t MEMORY_CODE_512K = 1;

constexpr int16_t TEXT_HEIGHT = 14;
constexpr int16_t VALUE_X = 311;

constexpr char TITLE[] = "TORV2/VIDEO STATUS:";
constexpr char MEMORY_LABEL[] = "Available Video Memory:";
constexpr char MODES_LABEL[] = "State of Extended Modes:";
constexpr char MONITORS_LABEL[] = "Two Monitor Configuration:";
constexpr char PRIMARY_LABEL[] = "Primary Display:";
constexpr char SECONDARY_LABEL[] = "Secondary Display:";
constexpr char BIOS_LABEL[] = "Active Video BIOS:";

constexpr char MEMORY_512K[] = "512k.";
constexpr char MEMORY_256K[] = "256k.";
constexpr char NOT_AVAILABLE[] = "Not Available.";

// The value texts of the two-bit refresh fields, indexed by the field's value.
constexpr const char* TEXT_MODE_REFRESH[4] = {"70Hz, one font.", "60Hz, two fonts.", "70Hz, two fonts.",
                                              "70Hz, one font."};
constexpr const char* MODE_58_5C_REFRESH[4] = {"56Hz.", "60Hz.", "72Hz.", "56Hz."};
constexpr const char* MODE_5D_REFRESH[4] = {"44Hz, Interlaced.", "60Hz.", "70Hz.", "44Hz, Interlaced."};
constexpr const char* MODE_5F_REFRESH[4] = {"60Hz.", "72Hz.", "60Hz.", "60Hz."};

// One line of the extended-mode list: its label, the register and bit position
// of its field, its value texts, and whether it needs the 512 KB card.
struct ModeLine {
    int16_t y;
    const char* label;
    bool fromRa;
    uint8_t shift;
    const char* const* texts;
    bool needs512k;
};
constexpr int16_t MODE_LABEL_X = 95;
constexpr ModeLine MODE_LINES[] = {
    {145, "Mode 54 (132x43):", true, 6, TEXT_MODE_REFRESH, false},
    {160, "Mode 55 (132x25):", true, 6, TEXT_MODE_REFRESH, false},
    {175, "Mode 58 (800x600x16):", false, 0, MODE_58_5C_REFRESH, false},
    {190, "Mode 5C (800x600x256):", false, 6, MODE_58_5C_REFRESH, true},
    {205, "Mode 5D (1024x768x16):", false, 2, MODE_5D_REFRESH, true},
    {220, "Mode 5F (640x480x256):", false, 4, MODE_5F_REFRESH, true},
};

// The display combination codes 00h-0Ch; the unused codes have no text.
constexpr const char* DISPLAY_TEXTS[] = {
    "no display.",
    "MDA.",
    "CGA.",
    "EGA with ECD display.",
    "EGA with CD display.",
    "EGA with monochrome display.",
    "PGC.",
    "VGA with monochrome display.",
    "VGA with color display.",
    nullptr,
    nullptr,
    "MCGA with monochrome display.",
    "MCGA with color display.",
};
constexpr uint8_t DISPLAY_CODE_COUNT = sizeof DISPLAY_TEXTS / sizeof DISPLAY_TEXTS[0];

// Draws the text of a display combination code at y; a code without a text leaves its place empty.
static void drawDisplayText(int16_t y, uint8_t code) {
    if (code >= DISPLAY_CODE_COUNT || DISPLAY_TEXTS[code] == nullptr) return;
    drawText(y, VALUE_X, DISPLAY_TEXTS[code], COLOUR_WHITE, 1, TEXT_HEIGHT);
}

void showVideoStatus() {
    // 1. The refresh settings, behind the extension lock.
    unlockExtensions();
    outPortByte(SEQUENCER_INDEX, SEQ_REFRESH_R9);
    const uint8_t r9 = inPortByte(SEQUENCER_DATA);
    outPortByte(SEQUENCER_INDEX, SEQ_REFRESH_RA);
    const uint8_t ra = inPortByte(SEQUENCER_DATA);
    lockExtensions();

    // 2. The memory size, read again.
    readVideoMemorySize();
    const bool has512k = VideoMemoryCode == MEMORY_CODE_512K;

    // 3-5. The page and its labels.
    clearUpperWorkArea(COLOUR_PANEL_BLUE);
    drawText(74, 75, TITLE, COLOUR_YELLOW, 0, TEXT_HEIGHT);
    drawText(105, 85, MEMORY_LABEL, COLOUR_WHITE, 1, TEXT_HEIGHT);
    drawText(126, 85, MODES_LABEL, COLOUR_WHITE, 1, TEXT_HEIGHT);
    for (const ModeLine& line : MODE_LINES) drawText(line.y, MODE_LABEL_X, line.label, COLOUR_WHITE, 1, TEXT_HEIGHT);
    drawText(250, 85, MONITORS_LABEL, COLOUR_WHITE, 1, TEXT_HEIGHT);
    drawText(270, 95, PRIMARY_LABEL, COLOUR_WHITE, 1, TEXT_HEIGHT);
    drawText(285, 95, SECONDARY_LABEL, COLOUR_WHITE, 1, TEXT_HEIGHT);
    drawText(305, 85, BIOS_LABEL, COLOUR_WHITE, 1, TEXT_HEIGHT);

    // 6. Memory and refresh values.
    drawText(105, VALUE_X, has512k ? MEMORY_512K : MEMORY_256K, COLOUR_WHITE, 1, TEXT_HEIGHT);
    for (const ModeLine& line : MODE_LINES) {
        const uint8_t field = static_cast<uint8_t>(((line.fromRa ? ra : r9) >> line.shift) & 0x03);
        const char* text = line.needs512k && !has512k ? NOT_AVAILABLE : line.texts[field];
        drawText(line.y, VALUE_X, text, COLOUR_WHITE, 1, TEXT_HEIGHT);
    }

    // 7. The display combination: BL primary, BH secondary.
    videoBiosCall(0x1A, 0x00, 0, 0, 0, 0, 0, 0);
    const uint8_t primary = OutRegisters.h.bl;
    const uint8_t secondary = OutRegisters.h.bh;
    drawDisplayText(270, primary);
    drawDisplayText(285, secondary);

    // 8. Where the active video BIOS lies, from the segment of vector 6Dh.
    const uint16_t biosSegment =
        static_cast<uint16_t>(peekByte(0, VECTOR_6D_SEGMENT_LOW) | peekByte(0, VECTOR_6D_SEGMENT_HIGH) << 8);
    const char* biosText = "RAMBIOS.";
    if (biosSegment == ROM_BIOS_SEGMENT_C000) biosText = "ROMBIOS at C000h.";
    if (biosSegment == ROM_BIOS_SEGMENT_E000) biosText = "ROMBIOS at E000h.";
    drawText(305, VALUE_X, biosText, COLOUR_WHITE, 1, TEXT_HEIGHT);
}
