// The planar VGA with the card's extended registers and hardware pointer.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace pc {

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
    bool text = false;     // the text screen's characters, attributes or cursor position
    bool palette = false;  // a DAC register
    bool pointer = false;  // the pointer's position, colours, visibility, pattern number or pattern bits
    bool mode = false;     // a mode set or the screen switched on or off: everything
    bool any() const { return firstRow >= 0 || text || palette || pointer || mode; }
};

class Vga {
public:
    explicit Vga(const VgaConfig& config);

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
    void setAddressingEnabled(bool on) { addressingOn_ = on; }
    bool addressingEnabled() const { return addressingOn_; }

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
    uint32_t latches() const { return latches_; }

private:
    // Sequencer, ports 3C4h/3C5h. The card decodes the low five bits of the index;
    // the index register keeps all eight because the pointer position's fine bits ride in it.
    struct Sequencer {
        uint8_t index = 0;                 // 3C4h
        uint8_t reset = 0x03;              // 00h: 01h synchronous reset, 03h run
        uint8_t clocking_mode = 0x01;      // 01h
        uint8_t map_mask = 0x0F;           // 02h
        uint8_t character_map = 0x00;      // 03h
        uint8_t memory_mode = 0x06;        // 04h
        uint8_t extension_lock = 0x00;     // 06h: 12h opens the registers below
        uint8_t refresh_09 = 0x00;         // 09h: extended modes' refresh settings
        uint8_t refresh_0a = 0x00;         // 0Ah
        uint8_t memory_config = 0x00;      // 0Fh: bits 3-7 the memory code
        uint16_t pointer_x = 0;            // 10h: data = bits 3-10, index bits 5-7 = bits 0-2
        uint16_t pointer_y = 0;            // 11h: likewise
        uint8_t pointer_attributes = 0;    // 12h: bit 0 shown, bit 1 DAC 00h/3Fh -> pointer colours
        uint8_t pointer_pattern = 0;       // 13h
    };
    // Graphics controller, ports 3CEh/3CFh.
    struct GraphicsController {
        uint8_t index = 0;                 // 3CEh
        uint8_t set_reset = 0x00;          // 00h
        uint8_t enable_set_reset = 0x00;   // 01h
        uint8_t colour_compare = 0x00;     // 02h
        uint8_t data_rotate = 0x00;        // 03h: bits 0-2 rotate, 3-4 function
        uint8_t read_map_select = 0x00;    // 04h
        uint8_t graphics_mode = 0x00;      // 05h: bits 0-1 write mode, bit 3 read mode
        uint8_t miscellaneous = 0x05;      // 06h
        uint8_t colour_dont_care = 0x0F;   // 07h
        uint8_t bit_mask = 0xFF;           // 08h
        uint8_t offset_0 = 0x00;           // 09h: the card's window offset, in 4 KB steps
        uint8_t offset_1 = 0x00;           // 0Ah: second offset, kept only
    };
    // DAC, ports 3C6h-3C9h: the read and write index and the colour component due next.
    struct Dac {
        uint8_t pel_mask = 0xFF;           // 3C6h
        uint8_t write_index = 0;           // 3C8h
        uint8_t read_index = 0;            // 3C7h
        int write_component = 0;
        int read_component = 0;
        std::array<uint8_t, 3> pending{};  // the colour being written through 3C9h
    };
    // What the write path needs, worked out whenever one of its registers changes.
    struct WritePath {
        uint32_t plane_mask = 0xFFFFFFFF;  // map mask, one byte of ones per plane
        uint32_t set_reset = 0;            // set/reset, a byte of ones per plane whose bit is set
        uint32_t enable_set_reset = 0;     // likewise for enable set/reset
        uint32_t bit_mask = 0xFFFFFFFF;    // bit mask repeated into the four bytes
        int rotate = 0;
        int function = 0;                  // 0 replace, 1 AND, 2 OR, 3 XOR
        int write_mode = 0;
        int read_mode = 0;
        int read_shift = 0;                // 8 x read map select
        uint32_t window_base = 0;          // 4096 x offset register 09h
        // Write mode 0, no rotation, replace, bit mask FFh, set/reset disabled: the byte
        // written lands unchanged in every plane the map mask enables.
        bool plain = true;
        // The functions as masks: result = ((data & (latches | keep)) | (latches & set)) ^ (latches & flip).
        uint32_t function_keep = 0xFFFFFFFF;  // 0 for AND
        uint32_t function_set = 0;            // ones for OR
        uint32_t function_flip = 0;           // ones for XOR
    };

    // One byte of ones for each set bit of a four-bit plane selection.
    static constexpr uint32_t planeBytes(unsigned bits) {
        return ((bits & 0x0F) * 0x00204081u & 0x01010101u) * 0xFFu;
    }
    // The dirty record's granularity: one mark per 64 bytes of plane address.
    static constexpr int DIRTY_SHIFT = 6;
    void markWritten(uint32_t addr) { dirtyBlocks_[addr >> DIRTY_SHIFT] = 1; }
    void markWrittenRange(uint32_t addr, uint32_t count);
    // The dirty block of the pointer pattern shown: its 64 bytes are one block.
    uint32_t pointerPatternBlock() const;
    void writeExact(uint32_t& cell, uint8_t value);
    uint8_t readCompare() const;
    void updatePlain() {
        write_.plain =
            ((gc_.graphics_mode & 0x03) | gc_.data_rotate | gc_.enable_set_reset) == 0 && gc_.bit_mask == 0xFF;
    }
    void deriveFunction();
    static uint8_t rotateRight(uint8_t v, int n) {
        return n == 0 ? v : static_cast<uint8_t>((v >> n) | (v << (8 - n)));
    }
    void writePortSlow(uint16_t port, uint8_t value);
    void writeSequencer(uint8_t value);
    uint8_t readSequencer() const;
    void writeGraphics(uint8_t value);
    void writeDacComponent(uint8_t value);
    void storeDac(uint8_t index, const std::array<uint8_t, 3>& colour);
    void deriveWritePath();
    void resetRegisters();
    void clearText();  // blanks with attribute 07h
    uint32_t planeAddress(uint16_t offset) const { return (offset + write_.window_base) & planeMask_; }
    static bool isExtendedSequencerIndex(uint8_t index);

    VgaConfig config_;
    int mode_ = 0x03;
    bool screenOn_ = true;
    bool addressingOn_ = true;
    uint32_t planeSize_ = 0;
    uint32_t planeMask_ = 0;
    std::vector<uint32_t> memory_;  // the four planes, packed as packedPlanes() describes
    uint32_t latches_ = 0;          // the four latches, packed the same way
    std::array<uint8_t, 80 * 25 * 2> text_{};
    std::array<std::array<uint8_t, 3>, 256> dac_{};
    std::array<uint8_t, 3> pointerColour0_{63, 63, 63};
    std::array<uint8_t, 3> pointerColour1_{0, 0, 0};
    Sequencer seq_;
    GraphicsController gc_;
    Dac dacPort_;
    WritePath write_;
    uint8_t miscOutput_ = 0x67;       // 3C2h write, 3CCh read
    uint8_t crtcIndex_ = 0;           // 3D4h
    std::array<uint8_t, 256> crtc_{};  // 3D5h, kept only
    // The dirty record: written 64-byte blocks of the planes and the flags of VgaDirty.
    std::vector<uint8_t> dirtyBlocks_;
    bool textDirty_ = true, paletteDirty_ = true, pointerDirty_ = true, modeDirty_ = true;
    int takenCursorRow_ = -1, takenCursorColumn_ = -1;
};

// ---- the per-access paths, kept to a few operations in the common states

inline uint8_t Vga::readWindow(uint16_t offset) {
    // Every read loads the latches, even one the program throws away: the pixel
    // routine reads only to fill them before its masked write.
    latches_ = memory_[planeAddress(offset)];
    if (write_.read_mode == 0) return static_cast<uint8_t>(latches_ >> write_.read_shift);
    return readCompare();
}

inline void Vga::writeExact(uint32_t& cell, uint8_t value) {
    uint32_t data;
    uint32_t bitMask = write_.bit_mask;
    switch (write_.write_mode) {
    case 0: {
        const uint32_t v = rotateRight(value, write_.rotate) * 0x01010101u;
        data = (v & ~write_.enable_set_reset) | (write_.set_reset & write_.enable_set_reset);
        break;
    }
    case 1:
        cell = (cell & ~write_.plane_mask) | (latches_ & write_.plane_mask);
        return;
    case 2:
        data = planeBytes(value);
        break;
    default:  // 3: the rotated byte ANDed with the bit mask selects, set/reset gives the colour
        bitMask &= rotateRight(value, write_.rotate) * 0x01010101u;
        data = write_.set_reset;
        break;
    }
    data = ((data & (latches_ | write_.function_keep)) | (latches_ & write_.function_set)) ^
           (latches_ & write_.function_flip);
    data = (data & bitMask) | (latches_ & ~bitMask);
    cell = (cell & ~write_.plane_mask) | (data & write_.plane_mask);
}

inline void Vga::writeWindow(uint16_t offset, uint8_t value) {
    if (!addressingOn_) return;
    const uint32_t addr = planeAddress(offset);
    uint32_t& cell = memory_[addr];
    markWritten(addr);
    if (write_.plain)
        cell = (cell & ~write_.plane_mask) | (value * 0x01010101u & write_.plane_mask);
    else
        writeExact(cell, value);
}

inline uint16_t Vga::readWindowWord(uint16_t offset) {
    const uint8_t low = readWindow(offset);
    return static_cast<uint16_t>(low | readWindow(static_cast<uint16_t>(offset + 1)) << 8);
}

inline void Vga::writeWindowWord(uint16_t offset, uint16_t value) {
    if (!addressingOn_) return;
    const uint32_t first = planeAddress(offset), second = planeAddress(static_cast<uint16_t>(offset + 1));
    markWritten(first);
    markWritten(second);
    if (write_.plain) {
        memory_[first] = (memory_[first] & ~write_.plane_mask) | ((value & 0xFFu) * 0x01010101u & write_.plane_mask);
        memory_[second] = (memory_[second] & ~write_.plane_mask) | ((value >> 8) * 0x01010101u & write_.plane_mask);
    } else {
        writeExact(memory_[first], static_cast<uint8_t>(value));
        writeExact(memory_[second], static_cast<uint8_t>(value >> 8));
    }
}

inline void Vga::writePort(uint16_t port, uint8_t value) {
    // The index ports, the map mask and the graphics controller's data carry nearly all
    // the traffic of the drawing routines.
    switch (port) {
    case 0x3C4: seq_.index = value; return;
    case 0x3CE: gc_.index = value; return;
    case 0x3C5:
        if ((seq_.index & 0x1F) == 0x02) {  // sequencer 02h: map mask
            seq_.map_mask = value & 0x0F;
            write_.plane_mask = planeBytes(value);
            return;
        }
        break;
    case 0x3CF:
        // Graphics 04h, read map select, between the words of a plane copy; 00h, set/reset,
        // for every pixel of the font renderer. Neither changes the write path's state.
        if (gc_.index == 0x04) {
            gc_.read_map_select = value & 0x03;
            write_.read_shift = 8 * (value & 0x03);
            return;
        }
        // Enable set/reset and the bit mask: the pixel routine's other two, around every pixel.
        switch (gc_.index) {
        case 0x00:
            gc_.set_reset = value & 0x0F;
            write_.set_reset = planeBytes(value);
            return;
        case 0x01:
            gc_.enable_set_reset = value & 0x0F;
            write_.enable_set_reset = planeBytes(value);
            updatePlain();
            return;
        case 0x08:
            gc_.bit_mask = value;
            write_.bit_mask = value * 0x01010101u;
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

}  // namespace pc
