// The planar VGA with the card's extended registers and hardware pointer.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/pc/card_access.h"

namespace pc {

// The 16 colours the BIOS loads into DAC registers 0-15 at a mode set (6-bit values), which are
// also the colours of the text mode's attributes.
inline constexpr std::array<std::array<uint8_t, 3>, 16> STANDARD_COLOURS{{
    {0, 0, 0},
    {0, 0, 42},
    {0, 42, 0},
    {0, 42, 42},
    {42, 0, 0},
    {42, 0, 42},
    {42, 21, 0},
    {42, 42, 42},
    {21, 21, 21},
    {21, 21, 63},
    {21, 63, 21},
    {21, 63, 63},
    {63, 21, 21},
    {63, 21, 63},
    {63, 63, 21},
    {63, 63, 63},
}};

// VgaConfig::sr0f's value meaning "the memory configuration follows videoMemoryKb".
constexpr int SR0F_FROM_MEMORY_SIZE = -1;

struct VgaConfig {
    int videoMemoryKb = 512;  // 256 or 512: four planes of 64 KB or 128 KB
    uint8_t sr09 = 0x00;      // extended modes' refresh settings
    uint8_t sr0a = 0x00;
    // Sequencer 0Fh (memory configuration) as the card reports it: 0-255, or
    // SR0F_FROM_MEMORY_SIZE for 08h on a 512 KB card and 00h on a 256 KB card.
    int sr0f = SR0F_FROM_MEMORY_SIZE;
};

// The 32x32 hardware pointer as the card shows it.
struct PointerState {
    bool shown = false;
    int x = 0, y = 0;
    std::array<uint8_t, 3> colour0{63, 63, 63};  // shown where only the silhouette is set
    std::array<uint8_t, 3> colour1{0, 0, 0};     // where outline and silhouette are both set
    uint8_t pattern = 0;
    bool operator==(const PointerState&) const = default;
};

// What changed on the card since the last Vga::takeDirty(): the front ends compose and
// show a frame only when something did.
struct VgaDirty {
    int firstRow = -1, lastRow = -1;  // mode 12h pixel rows written (inclusive), -1 when none
    bool text = false;                // the text screen's characters, attributes or cursor position
    bool palette = false;             // a DAC register
    bool pointer = false;             // the pointer's position, colours, visibility, pattern number or pattern bits
    bool mode = false;                // a mode set or the screen switched on or off: everything
    bool any() const { return firstRow >= 0 || text || palette || pointer || mode; }
};

class Vga {
public:
    explicit Vga(const VgaConfig& config);
    ~Vga();
    // The access state points into the card's own planes.
    Vga(const Vga&) = delete;
    Vga& operator=(const Vga&) = delete;

    // The frame: 70 a second, the vertical retrace during its first tenth. Every front end
    // paces its pictures by it and a script's "wait" counts it.
    static constexpr uint64_t FRAME_NS = 1'000'000'000ull / 70;
    static constexpr uint64_t RETRACE_NS = FRAME_NS / 10;

    static constexpr int WIDTH = 640, HEIGHT = 480;  // mode 12h
    static constexpr int BYTES_PER_ROW = 80;
    static constexpr int TEXT_COLUMNS = 80, TEXT_ROWS = 25;  // mode 03h

    // The A000h window (offset 0000h-FFFFh), through latches, read map select,
    // set/reset, bit mask, map mask and the card's offset registers 09h/0Ah.
    // Defined below: the machine's memory and port dispatch inlines the common cases.
    uint8_t readWindow(uint16_t offset);
    void writeWindow(uint16_t offset, uint8_t value);
    // A word at offset and offset + 1 (offset below FFFFh): the two byte accesses in
    // address order, as the card sees a 16-bit access.
    uint16_t readWindowWord(uint16_t offset);
    void writeWindowWord(uint16_t offset, uint16_t value);

    // Ports 3C0h-3CFh and 3D4h/3D5h, 3DAh (input status 1; bit 3 = inRetrace).
    uint8_t readPort(uint16_t port, bool inRetrace);
    void writePort(uint16_t port, uint8_t value);

    // Everything that changed since the last call, which starts a new record.
    VgaDirty takeDirty();
    // True when the record holds a change of the picture other than the pointer's registers
    // (pixels, the pointer's pattern bits, text, palette, mode): the pointer's position and
    // colours are rewritten at every poll with the same values, so whoever shows the picture
    // compares those itself. The record is left as it is.
    bool contentDirty() const;

    // BIOS-level state.
    void setMode(int mode);  // 0x12 or 0x03: clears the screen, standard DAC, default registers
    int mode() const { return mode_; }
    void setDac(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);  // honours sequencer 12h bit 1
    std::array<uint8_t, 3> dac(uint8_t index) const;
    void setScreenEnabled(bool on) {
        if (on != screenOn_) modeDirty_ = true;
        screenOn_ = on;
    }
    bool screenEnabled() const { return screenOn_; }
    void setAddressingEnabled(bool on) {
        access_->addressingOn = on ? 1 : 0;
        updatePlain();
    }
    bool addressingEnabled() const { return access_->addressingOn != 0; }

    // Direct plane access for the graphics layer, the frame composer and tests.
    // addr is the byte address inside a plane (0 .. planeSize-1).
    uint8_t planeByte(int plane, uint32_t addr) const {
        return static_cast<uint8_t>(memory_[addr & planeMask_] >> (8 * (plane & 3)));
    }
    void setPlaneByte(int plane, uint32_t addr, uint8_t value) {
        addr &= planeMask_;
        const int shift = 8 * (plane & 3);
        uint32_t& cell = memory_[addr];
        cell = (cell & ~(0xFFu << shift)) | (uint32_t{value} << shift);
        markWritten(addr);
    }
    // The same byte into all four planes at addr.
    void setAllPlanesByte(uint32_t addr, uint8_t value) {
        addr &= planeMask_;
        memory_[addr] = value * 0x01010101u;
        markWritten(addr);
    }
    // count bytes of all four planes from src to dst, as if byte by byte in the direction
    // that keeps an overlapping source intact (a memmove); both ranges inside the planes.
    void copyAllPlanes(uint32_t dst, uint32_t src, uint32_t count);
    uint32_t planeSize() const { return planeSize_; }
    // All four planes at once: one word per plane address, plane p in bits 8p-8p+7.
    const uint32_t* packedPlanes() const { return memory_.data(); }
    // Colour index of a visible pixel (mode 12h), pointer not included.
    uint8_t pixel(int x, int y) const;
    // Writes one pixel into all four planes, ignored while addressing is off or off the screen.
    void putPixel(int x, int y, uint8_t colour);
    // putPixel for the pixels x1..x2 (inclusive, any order) of row y, a byte at a time.
    void fillSpan(int x1, int x2, int y, uint8_t colour);

    // The 80x25 text screen: character and attribute pairs (B800h), cursor.
    // The writable view counts as a change of the text screen.
    std::array<uint8_t, 80 * 25 * 2>& textBuffer() {
        textDirty_ = true;
        return text_;
    }
    const std::array<uint8_t, 80 * 25 * 2>& textBuffer() const { return text_; }
    int cursorRow = 0, cursorColumn = 0;  // from 0

    // The hardware pointer as the card registers and the pattern area define it.
    PointerState pointer() const;
    // The pointer pattern bits: row 0-31, column 0-31; plane 0 = outline, 1 = silhouette.
    bool pointerBit(int bitPlane, int row, int column) const;
    // A whole row of one bit plane of the pattern: column 0 in bit 31.
    uint32_t pointerRow(int bitPlane, int row) const;

    // Registers, exposed for tests (no side effects, whatever the lock).
    uint8_t sequencer(uint8_t index) const;
    uint8_t graphicsController(uint8_t index) const;
    bool extensionsUnlocked() const;
    // Sequencer 0Fh shifted right by three, as the program reads it.
    uint8_t videoMemoryCode() const { return static_cast<uint8_t>(seq_.memory_config >> 3); }
    // The four latches, packed as packedPlanes() describes.
    uint32_t latches() const { return access_->latches; }
    // The registers and derived values of the window and of the index and data ports that the
    // machine services answer inline. They live in the card itself, or, while the card is
    // the current machine's, in card_access::Bound, where the services reach them without a
    // pointer; shareAccess(&card_access::Bound) moves them there, shareAccess(nullptr) back.
    // Either way there is one copy.
    void shareAccess(card_access::CardAccess* shared) {
        card_access::CardAccess* home = shared != nullptr ? shared : &ownAccess_;
        if (home == access_) return;
        *home = *access_;
        access_ = home;
    }
    bool accessShared() const { return access_ != &ownAccess_; }
    // Moves this card's access state into card_access::Bound, the one it held before back
    // into its own card; the machine made current does this for its card.
    void bindAccess();
    // Moves the state in card_access::Bound back into its card and leaves Bound with the state
    // of no card (card_access::Unbound): with no machine current.
    static void unbindAccess();

private:
    // Sequencer, ports 3C4h/3C5h. The card decodes the low five bits of the index;
    // the index register keeps all eight because the pointer position's fine bits ride in it.
    // The index (3C4h) and the map mask (02h) are in access_->
    struct Sequencer {
        uint8_t reset = 0x03;            // 00h: 01h synchronous reset, 03h run
        uint8_t clocking_mode = 0x01;    // 01h
        uint8_t character_map = 0x00;    // 03h
        uint8_t memory_mode = 0x06;      // 04h
        uint8_t extension_lock = 0x00;   // 06h: 12h opens the registers below
        uint8_t refresh_09 = 0x00;       // 09h: extended modes' refresh settings
        uint8_t refresh_0a = 0x00;       // 0Ah
        uint8_t memory_config = 0x00;    // 0Fh: bits 3-7 the memory code
        uint16_t pointer_x = 0;          // 10h: data = bits 3-10, index bits 5-7 = bits 0-2
        uint16_t pointer_y = 0;          // 11h: likewise
        uint8_t pointer_attributes = 0;  // 12h: bit 0 shown, bit 1 DAC 00h/3Fh -> pointer colours
        uint8_t pointer_pattern = 0;     // 13h
    };
    // Graphics controller, ports 3CEh/3CFh. The index (3CEh), set/reset (00h), enable
    // set/reset (01h), read map select (04h) and bit mask (08h) are in access_->
    struct GraphicsController {
        uint8_t colour_compare = 0x00;    // 02h
        uint8_t data_rotate = 0x00;       // 03h: bits 0-2 rotate, 3-4 function
        uint8_t graphics_mode = 0x00;     // 05h: bits 0-1 write mode, bit 3 read mode
        uint8_t miscellaneous = 0x05;     // 06h
        uint8_t colour_dont_care = 0x0F;  // 07h
        uint8_t offset_0 = 0x00;          // 09h: the card's window offset, in 4 KB steps
        uint8_t offset_1 = 0x00;          // 0Ah: second offset, kept only
    };
    // DAC, ports 3C6h-3C9h: the read and write index and the colour component due next.
    struct Dac {
        uint8_t pel_mask = 0xFF;  // 3C6h
        uint8_t write_index = 0;  // 3C8h
        uint8_t read_index = 0;   // 3C7h
        int write_component = 0;
        int read_component = 0;
        std::array<uint8_t, 3> pending{};  // the colour being written through 3C9h
    };
    // One byte of ones for each set bit of a four-bit plane selection.
    static constexpr uint32_t planeBytes(unsigned bits) { return card_access::CardAccess::planeBytes(bits); }
    // The dirty record's granularity: one mark per 64 bytes of plane address.
    static constexpr int DIRTY_SHIFT = 6;
    void markWritten(uint32_t addr) { dirtyBlocks_[addr >> DIRTY_SHIFT] = 1; }
    void markWrittenRange(uint32_t addr, uint32_t count);
    // The dirty block of the pointer pattern shown: its 64 bytes are one block.
    uint32_t pointerPatternBlock() const;
    void updatePlain() {
        access_->modeAndRotate = static_cast<uint16_t>((gc_.graphics_mode & 0x03) | gc_.data_rotate);
        access_->updatePlain();
    }
    void deriveRotateAndFunction();
    void writePortSlow(uint16_t port, uint8_t value);
    void writeSequencer(uint8_t value);
    uint8_t readSequencer() const;
    void writeGraphics(uint8_t value);
    void writeDacComponent(uint8_t value);
    void storeDac(uint8_t index, const std::array<uint8_t, 3>& colour);
    void deriveWritePath();
    void resetRegisters();
    void clearText();  // blanks with attribute 07h
    uint32_t planeAddress(uint16_t offset) const { return (offset + access_->windowBase) & planeMask_; }
    static bool isExtendedSequencerIndex(uint8_t index);

    VgaConfig config_;
    int mode_ = 0x03;
    bool screenOn_ = true;
    uint32_t planeSize_ = 0;
    uint32_t planeMask_ = 0;
    std::vector<uint32_t> memory_;  // the four planes, packed as packedPlanes() describes
    std::array<uint8_t, 80 * 25 * 2> text_{};
    std::array<std::array<uint8_t, 3>, 256> dac_{};
    std::array<uint8_t, 3> pointerColour0_{63, 63, 63};
    std::array<uint8_t, 3> pointerColour1_{0, 0, 0};
    Sequencer seq_;
    GraphicsController gc_;
    Dac dacPort_;
    static Vga* boundCard_;  // the card whose state card_access::Bound holds
    card_access::CardAccess ownAccess_;
    card_access::CardAccess* access_ = &ownAccess_;
    uint8_t miscOutput_ = 0x67;        // 3C2h write, 3CCh read
    uint8_t crtcIndex_ = 0;            // 3D4h
    std::array<uint8_t, 256> crtc_{};  // 3D5h, kept only
    // The dirty record: written 64-byte blocks of the planes and the flags of VgaDirty.
    std::vector<uint16_t> dirtyBlocks_;  // 16-bit marks: see card_access::CardAccess
    bool textDirty_ = true, paletteDirty_ = true, pointerDirty_ = true, modeDirty_ = true;
    int takenCursorRow_ = -1, takenCursorColumn_ = -1;
};

// ---- the per-access paths, kept to a few operations in the common states

inline uint8_t Vga::readWindow(uint16_t offset) { return card_access::readByte(*access_, planeAddress(offset)); }

inline void Vga::writeWindow(uint16_t offset, uint8_t value) {
    if (!access_->addressingOn) return;
    card_access::writeByte(*access_, planeAddress(offset), value);
}

inline uint16_t Vga::readWindowWord(uint16_t offset) {
    const uint8_t low = readWindow(offset);
    return static_cast<uint16_t>(low | readWindow(static_cast<uint16_t>(offset + 1)) << 8);
}

inline void Vga::writeWindowWord(uint16_t offset, uint16_t value) {
    writeWindow(offset, static_cast<uint8_t>(value));
    writeWindow(static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

inline void Vga::writePort(uint16_t port, uint8_t value) {
    // The index ports, the map mask and the graphics controller's data carry nearly all
    // the traffic of the drawing routines.
    switch (port) {
    case 0x3C4: access_->seqIndex = value; return;
    case 0x3CE: access_->gcIndex = value; return;
    case 0x3C5:
        if ((access_->seqIndex & 0x1F) == 0x02) {  // sequencer 02h: map mask
            access_->mapMask = value & 0x0F;
            access_->planeSelect = planeBytes(value);
            return;
        }
        break;
    case 0x3CF:
        // Graphics 04h, read map select, between the words of a plane copy; 00h, set/reset,
        // for every pixel of the font renderer. Neither changes the write path's state.
        if (access_->gcIndex == 0x04) {
            access_->readMapSelect = value & 0x03;
            access_->readShift = 8 * (value & 0x03);
            return;
        }
        // Enable set/reset and the bit mask: the pixel routine's other two, around every pixel.
        switch (access_->gcIndex) {
        case 0x00:
            access_->setReset = value & 0x0F;
            access_->setResetBytes = planeBytes(value);
            return;
        case 0x01:
            access_->enableSetReset = value & 0x0F;
            access_->enableSetResetBytes = planeBytes(value);
            updatePlain();
            return;
        case 0x08:
            access_->bitMask = value;
            access_->bitMaskBytes = value * 0x01010101u;
            updatePlain();
            return;
        default: break;
        }
        writeGraphics(value);
        return;
    default: break;
    }
    writePortSlow(port, value);
}

// Inline: the graphics layer's fills call it for every row.
inline void Vga::fillSpan(int x1, int x2, int y, uint8_t colour) {
    if (!access_->addressingOn || y < 0 || y >= HEIGHT) return;
    if (x1 > x2) std::swap(x1, x2);
    x1 = std::max(x1, 0);
    x2 = std::min(x2, WIDTH - 1);
    if (x1 > x2) return;
    const uint32_t colourBytes = planeBytes(colour & 0x0F);
    uint32_t* row = &memory_[y * BYTES_PER_ROW];
    const int first = x1 / 8, last = x2 / 8;
    // The partial bytes at either end keep their other pixels; the bytes between take the
    // colour whole.
    const uint32_t firstMask = (0xFFu >> (x1 & 7)) * 0x01010101u;
    const uint32_t lastMask = (0xFF00u >> ((x2 & 7) + 1) & 0xFFu) * 0x01010101u;
    if (first == last) {
        const uint32_t mask = firstMask & lastMask;
        row[first] = (row[first] & ~mask) | (colourBytes & mask);
    } else {
        row[first] = (row[first] & ~firstMask) | (colourBytes & firstMask);
        // The whole bytes four plane addresses (16 bytes) to a store.
        const uint32_t four[4] = {colourBytes, colourBytes, colourBytes, colourBytes};
        uint32_t* at = row + first + 1;
        uint32_t* const end = row + last;
        for (; end - at >= 4; at += 4) std::memcpy(at, four, sizeof four);
        for (; at < end; ++at) *at = colourBytes;
        row[last] = (row[last] & ~lastMask) | (colourBytes & lastMask);
    }
    const uint32_t rowStart = static_cast<uint32_t>(y * BYTES_PER_ROW);
    for (uint32_t block = (rowStart + first) >> DIRTY_SHIFT; block <= (rowStart + last) >> DIRTY_SHIFT; ++block)
        dirtyBlocks_[block] = 1;
}

}  // namespace pc
