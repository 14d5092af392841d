/*
 * Emulates a planar VGA card at register level: port writes land in register fields, from which
 * the masks and shifts used by the window accesses are derived at once. Plane memory is one 32-bit
 * word per plane address, so a single operation reaches all four planes. State the inline paths
 * need lives behind access_, which points either into the card or at the shared
 * card_access::Bound. Changes leave marks in a dirty record that takeDirty() hands over and
 * clears, while contentDirty() only looks at it.
 */
#include "platform/pc/vga.h"

#include <algorithm>
#include <cstring>

namespace pc {

namespace {

// Sequencer indices.
constexpr uint8_t SR_RESET = 0x00;
constexpr uint8_t SR_CLOCKING_MODE = 0x01;
constexpr uint8_t SR_MAP_MASK = 0x02;
constexpr uint8_t SR_CHARACTER_MAP = 0x03;
constexpr uint8_t SR_MEMORY_MODE = 0x04;
constexpr uint8_t SR_EXTENSION_LOCK = 0x06;
constexpr uint8_t SR_REFRESH_09 = 0x09;
constexpr uint8_t SR_REFRESH_0A = 0x0A;
constexpr uint8_t SR_MEMORY_CONFIG = 0x0F;
constexpr uint8_t SR_POINTER_X = 0x10;
constexpr uint8_t SR_POINTER_Y = 0x11;
constexpr uint8_t SR_POINTER_ATTRIBUTES = 0x12;
constexpr uint8_t SR_POINTER_PATTERN = 0x13;
constexpr uint8_t SR_INDEX_BITS = 0x1F;  // the card decodes five index bits

// Extensions are open only while register 06h holds exactly this value; writing another one closes
// them again.
constexpr uint8_t UNLOCK_KEY = 0x12;
constexpr uint8_t POINTER_SHOWN = 0x01;
constexpr uint8_t POINTER_COLOURS_ON_DAC = 0x02;
constexpr uint8_t POINTER_COLOUR0_REGISTER = 0x00;
constexpr uint8_t POINTER_COLOUR1_REGISTER = 0x3F;
constexpr uint8_t NOTHING_THERE = 0xFF;  // what an absent or locked register reads

// Graphics controller indices.
constexpr uint8_t GC_SET_RESET = 0x00;
constexpr uint8_t GC_ENABLE_SET_RESET = 0x01;
constexpr uint8_t GC_COLOUR_COMPARE = 0x02;
constexpr uint8_t GC_DATA_ROTATE = 0x03;
constexpr uint8_t GC_READ_MAP_SELECT = 0x04;
constexpr uint8_t GC_GRAPHICS_MODE = 0x05;
constexpr uint8_t GC_MISCELLANEOUS = 0x06;
constexpr uint8_t GC_COLOUR_DONT_CARE = 0x07;
constexpr uint8_t GC_BIT_MASK = 0x08;
constexpr uint8_t GC_OFFSET_0 = 0x09;
constexpr uint8_t GC_OFFSET_1 = 0x0A;

// Offset register value 10h moves the window by 10h x 4096 = 10000h, the start of the second 64 KB
// of each plane.
constexpr uint32_t WINDOW_OFFSET_STEP = 4096;    // one unit of the offset register
constexpr uint32_t POINTER_AREA = 0xF000;        // pattern 0 at F000h of the planes
constexpr uint32_t POINTER_AREA_512K = 0x10000;  // ... above the first 64 KB on a 512 KB card
constexpr uint32_t POINTER_PATTERN_BYTES = 64;
// Rows in one bit plane of a pattern. Two bit planes of 32 rows fill the 64 bytes, since a row's
// four bytes share one address across the planes.
constexpr uint32_t POINTER_ROWS = 32;

}  // namespace

// The order matters: the plane size must be known before resetRegisters(), which derives the
// memory configuration from it. The dirty flags start out true, so the first takeDirty() reports a
// full change.
Vga::Vga(const VgaConfig& config) : config_(config) {
    planeSize_ = config.videoMemoryKb >= 512 ? 0x20000 : 0x10000;
    // Works as a wrap mask because both sizes are powers of two: 1FFFFh or FFFFh.
    planeMask_ = planeSize_ - 1;
    memory_.assign(planeSize_, 0);
    dirtyBlocks_.assign(planeSize_ >> DIRTY_SHIFT, 0);
    // These raw pointers stay good only as long as neither vector reallocates. Both get their size
    // here once; setMode() and takeDirty() refill them in place.
    access_->planes = memory_.data();
    access_->dirtyBlocks = dirtyBlocks_.data();
    access_->planeMask = planeMask_;
    resetRegisters();
    for (size_t i = 0; i < STANDARD_COLOURS.size(); ++i) dac_[i] = STANDARD_COLOURS[i];
    clearText();
}

}  // namespace pc

namespace card_access {
// Holds the access state of one card at a time; boundCard_ tells which, so the state can be moved
// back to its owner.
CardAccess Bound;
}  // namespace card_access

namespace pc {

Vga* Vga::boundCard_ = nullptr;

// A bound card leaves an empty state behind, as Bound would otherwise keep pointers into planes
// that are about to be freed. A card that isn't bound must not touch Bound, which may belong to
// another one.
Vga::~Vga() {
    if (boundCard_ != this) return;
    boundCard_ = nullptr;
    card_access::Bound = card_access::CardAccess{};
}

// The previous card has to take its state back first, because shareAccess() overwrites Bound with
// this card's registers.
void Vga::bindAccess() {
    if (boundCard_ == this) return;
    unbindAccess();
    shareAccess(&card_access::Bound);
    boundCard_ = this;
}

void Vga::unbindAccess() {
    if (boundCard_ == nullptr) return;
    // Copies the live registers from Bound into the card's own state, so it must come before Bound
    // is cleared below.
    boundCard_->shareAccess(nullptr);
    boundCard_ = nullptr;
    card_access::Bound = card_access::CardAccess{};
}

// Fills text_ directly and so does not set textDirty_. Its callers are covered by other means: the
// flags start true in the constructor, and setMode() raises modeDirty_.
void Vga::clearText() {
    for (size_t i = 0; i < text_.size(); i += 2) {
        text_[i] = ' ';
        text_[i + 1] = 0x07;
    }
}

// Puts registers back to their defaults in both places they are kept, seq_ and gc_ here and the
// rest behind access_. The derived values are rebuilt last, since they are computed from both.
// Plane memory, the DAC and addressingOn are left to the caller.
void Vga::resetRegisters() {
    const uint8_t lock = seq_.extension_lock;
    seq_ = Sequencer{};
    seq_.extension_lock = lock;  // a mode set leaves the card's lock as it is
    seq_.refresh_09 = config_.sr09;
    seq_.refresh_0a = config_.sr0a;
    // With the size-following setting a 512 KB card gets 08h, so videoMemoryCode() gives 08h >> 3
    // = 1 and the pointer patterns are looked up above the first 64 KB.
    seq_.memory_config = config_.sr0f == SR0F_FROM_MEMORY_SIZE ? (planeSize_ == 0x20000 ? 0x08 : 0x00)
                                                               : static_cast<uint8_t>(config_.sr0f);
    gc_ = GraphicsController{};
    // The registers kept in the access state, at their reset values.
    access_->seqIndex = 0;
    access_->mapMask = 0x0F;
    access_->gcIndex = 0;
    access_->setReset = 0x00;
    access_->enableSetReset = 0x00;
    access_->readMapSelect = 0x00;
    access_->bitMask = 0xFF;
    deriveWritePath();
}

// Rebuilds the whole derived state from the registers. The single-register writers repeat the
// matching line of this method, so a change to a derivation has to be made in both. Plane
// selections widen to whole bytes: map mask 5 (planes 0 and 2) becomes 00FF00FFh.
void Vga::deriveWritePath() {
    access_->planeSelect = planeBytes(access_->mapMask);
    access_->setResetBytes = planeBytes(access_->setReset);
    access_->enableSetResetBytes = planeBytes(access_->enableSetReset);
    // The bit mask applies alike to the four planes, so it is copied into each byte: 0Fh becomes
    // 0F0F0F0Fh.
    access_->bitMaskBytes = access_->bitMask * 0x01010101u;
    access_->writeMode = gc_.graphics_mode & 0x03;
    access_->readMode = (gc_.graphics_mode >> 3) & 0x01;
    access_->readShift = 8 * (access_->readMapSelect & 0x03);
    access_->compareBytes = planeBytes(gc_.colour_compare);
    access_->careBytes = planeBytes(gc_.colour_dont_care);
    access_->windowBase = WINDOW_OFFSET_STEP * gc_.offset_0;
    deriveRotateAndFunction();
    updatePlain();
}

// Turns the function number into three full-width masks, so that no case distinction is left for
// the access itself. Data rotate 18h has function 3 and rotate 0: keep and flip are all ones, set
// is zero. Replace leaves only keep at all ones.
void Vga::deriveRotateAndFunction() {
    const int function = (gc_.data_rotate >> 3) & 0x03;  // 0 replace, 1 AND, 2 OR, 3 XOR
    access_->rotate = gc_.data_rotate & 0x07;
    access_->functionKeep = function == 1 ? 0 : 0xFFFFFFFF;
    access_->functionSet = function == 2 ? 0xFFFFFFFF : 0;
    access_->functionFlip = function == 3 ? 0xFFFFFFFF : 0;
}

// ---- ports

bool Vga::isExtendedSequencerIndex(uint8_t index) {
    // Register 06h is deliberately absent from this list: if the lock covered it, a locked card
    // could not be opened again.
    switch (index) {
    case SR_REFRESH_09:
    case SR_REFRESH_0A:
    case SR_MEMORY_CONFIG:
    case SR_POINTER_X:
    case SR_POINTER_Y:
    case SR_POINTER_ATTRIBUTES:
    case SR_POINTER_PATTERN: return true;
    default: return false;
    }
}

// Stores a data write in the register chosen by the low five index bits. Writes to extended
// registers are dropped while the card is locked. writePort() handles the map mask itself, so that
// case must agree with the one here.
void Vga::writeSequencer(uint8_t value) {
    const uint8_t index = access_->seqIndex & SR_INDEX_BITS;
    if (isExtendedSequencerIndex(index) && !extensionsUnlocked()) return;
    // Index 70h selects register 10h with fine bits 3; data 28h then gives a pointer x of 28h x 8
    // + 3 = 323.
    const uint8_t fine = static_cast<uint8_t>(access_->seqIndex >> 5);  // pointer position bits 0-2
    // Set even when the value stays the same, which is why contentDirty() does not look at this
    // flag.
    if (index >= SR_POINTER_X && index <= SR_POINTER_PATTERN) pointerDirty_ = true;
    switch (index) {
    case SR_RESET: seq_.reset = value; break;
    case SR_CLOCKING_MODE: seq_.clocking_mode = value; break;
    case SR_MAP_MASK:
        access_->mapMask = value & 0x0F;
        access_->planeSelect = planeBytes(access_->mapMask);
        break;
    case SR_CHARACTER_MAP: seq_.character_map = value; break;
    case SR_MEMORY_MODE: seq_.memory_mode = value; break;
    case SR_EXTENSION_LOCK: seq_.extension_lock = value; break;
    case SR_REFRESH_09: seq_.refresh_09 = value; break;
    case SR_REFRESH_0A: seq_.refresh_0a = value; break;
    case SR_MEMORY_CONFIG: break;  // fixed by the memory fitted
    case SR_POINTER_X: seq_.pointer_x = static_cast<uint16_t>((value << 3) | fine); break;
    case SR_POINTER_Y: seq_.pointer_y = static_cast<uint16_t>((value << 3) | fine); break;
    case SR_POINTER_ATTRIBUTES: seq_.pointer_attributes = value; break;
    case SR_POINTER_PATTERN: seq_.pointer_pattern = value; break;
    default: break;
    }
}

// Applies the lock as a program sees it through the port, whereas sequencer() shows the register
// regardless.
uint8_t Vga::readSequencer() const {
    const uint8_t index = access_->seqIndex & SR_INDEX_BITS;
    if (isExtendedSequencerIndex(index) && !extensionsUnlocked()) return NOTHING_THERE;
    return sequencer(index);
}

uint8_t Vga::sequencer(uint8_t index) const {
    switch (index & SR_INDEX_BITS) {
    case SR_RESET: return seq_.reset;
    case SR_CLOCKING_MODE: return seq_.clocking_mode;
    case SR_MAP_MASK: return access_->mapMask;
    case SR_CHARACTER_MAP: return seq_.character_map;
    case SR_MEMORY_MODE: return seq_.memory_mode;
    case SR_EXTENSION_LOCK: return seq_.extension_lock;
    case SR_REFRESH_09: return seq_.refresh_09;
    case SR_REFRESH_0A: return seq_.refresh_0a;
    case SR_MEMORY_CONFIG: return seq_.memory_config;
    // Only position bits 3-10 fit the data byte. For x = 323 this reads 28h, and the fine bits 3
    // are not returned.
    case SR_POINTER_X: return static_cast<uint8_t>(seq_.pointer_x >> 3);
    case SR_POINTER_Y: return static_cast<uint8_t>(seq_.pointer_y >> 3);
    case SR_POINTER_ATTRIBUTES: return seq_.pointer_attributes;
    case SR_POINTER_PATTERN: return seq_.pointer_pattern;
    default: return NOTHING_THERE;
    }
}

bool Vga::extensionsUnlocked() const { return seq_.extension_lock == UNLOCK_KEY; }

// The index is compared with all eight bits, unlike the sequencer's. writePort() answers indices
// 00h, 01h, 04h and 08h itself with the same assignments, so those cases must be changed together.
void Vga::writeGraphics(uint8_t value) {
    // Each register refreshes only its own part of the write path: the pixel routine
    // writes three of them for every pixel.
    switch (access_->gcIndex) {
    case GC_SET_RESET:
        access_->setReset = value & 0x0F;
        access_->setResetBytes = planeBytes(access_->setReset);
        break;
    case GC_ENABLE_SET_RESET:
        access_->enableSetReset = value & 0x0F;
        access_->enableSetResetBytes = planeBytes(access_->enableSetReset);
        updatePlain();
        break;
    case GC_COLOUR_COMPARE:
        gc_.colour_compare = value & 0x0F;
        access_->compareBytes = planeBytes(gc_.colour_compare);
        break;
    case GC_DATA_ROTATE:
        // updatePlain() ORs these five bits with the write mode into modeAndRotate, which is
        // therefore zero only when write mode, rotate and function are all zero.
        gc_.data_rotate = value & 0x1F;
        deriveRotateAndFunction();
        updatePlain();
        break;
    case GC_READ_MAP_SELECT:
        access_->readMapSelect = value & 0x03;
        access_->readShift = 8 * access_->readMapSelect;
        break;
    case GC_GRAPHICS_MODE:
        gc_.graphics_mode = value;
        access_->writeMode = value & 0x03;
        access_->readMode = (value >> 3) & 0x01;
        updatePlain();
        break;
    case GC_MISCELLANEOUS: gc_.miscellaneous = value; break;
    case GC_COLOUR_DONT_CARE:
        gc_.colour_dont_care = value & 0x0F;
        access_->careBytes = planeBytes(gc_.colour_dont_care);
        break;
    case GC_BIT_MASK:
        access_->bitMask = value;
        access_->bitMaskBytes = value * 0x01010101u;
        updatePlain();
        break;
    case GC_OFFSET_0:
        // While locked the write is ignored and the window stays where it was.
        if (extensionsUnlocked()) {
            gc_.offset_0 = value;
            access_->windowBase = WINDOW_OFFSET_STEP * value;
        }
        break;
    case GC_OFFSET_1:
        if (extensionsUnlocked()) gc_.offset_1 = value;
        break;
    default: break;
    }
}

uint8_t Vga::graphicsController(uint8_t index) const {
    switch (index) {
    case GC_SET_RESET: return access_->setReset;
    case GC_ENABLE_SET_RESET: return access_->enableSetReset;
    case GC_COLOUR_COMPARE: return gc_.colour_compare;
    case GC_DATA_ROTATE: return gc_.data_rotate;
    case GC_READ_MAP_SELECT: return access_->readMapSelect;
    case GC_GRAPHICS_MODE: return gc_.graphics_mode;
    case GC_MISCELLANEOUS: return gc_.miscellaneous;
    case GC_COLOUR_DONT_CARE: return gc_.colour_dont_care;
    case GC_BIT_MASK: return access_->bitMask;
    case GC_OFFSET_0: return gc_.offset_0;
    case GC_OFFSET_1: return gc_.offset_1;
    default: return NOTHING_THERE;
    }
}

// The common end of setDac() and the port writes. Components are cut to six bits, so 64h (100) is
// stored as 24h (36).
void Vga::storeDac(uint8_t index, const std::array<uint8_t, 3>& colour) {
    const std::array<uint8_t, 3> c{static_cast<uint8_t>(colour[0] & 0x3F), static_cast<uint8_t>(colour[1] & 0x3F),
                                   static_cast<uint8_t>(colour[2] & 0x3F)};
    // With sequencer 12h bit 1 set the card takes colours meant for registers 00h
    // and 3Fh as its pointer colours and leaves the palette alone.
    if (seq_.pointer_attributes & POINTER_COLOURS_ON_DAC) {
        if (index == POINTER_COLOUR0_REGISTER) {
            pointerColour0_ = c;
            pointerDirty_ = true;
            return;
        }
        if (index == POINTER_COLOUR1_REGISTER) {
            pointerColour1_ = c;
            pointerDirty_ = true;
            return;
        }
    }
    // Compared before storing, so reloading an unchanged palette does not cause a new frame.
    if (dac_[index] != c) paletteDirty_ = true;
    dac_[index] = c;
}

// Collects red, green and blue in turn and stores them only with the third write, so a
// half-written colour never shows. The index then moves on by itself and wraps from 255 to 0,
// letting a program load a run of registers after setting the index once.
void Vga::writeDacComponent(uint8_t value) {
    dacPort_.pending[dacPort_.write_component] = value;
    if (++dacPort_.write_component == 3) {
        storeDac(dacPort_.write_index, dacPort_.pending);
        dacPort_.write_component = 0;
        ++dacPort_.write_index;
    }
}

void Vga::setDac(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) { storeDac(index, {red, green, blue}); }

std::array<uint8_t, 3> Vga::dac(uint8_t index) const { return dac_[index]; }

// Not const, because reading 3C9h advances the read position: after three reads it moves to the
// next register. The read position is separate from the write position, so the two sequences do
// not disturb each other.
uint8_t Vga::readPort(uint16_t port, bool inRetrace) {
    switch (port) {
    case 0x3C4: return access_->seqIndex;
    case 0x3C5: return readSequencer();
    case 0x3CE: return access_->gcIndex;
    case 0x3CF: return graphicsController(access_->gcIndex);
    case 0x3C6: return dacPort_.pel_mask;
    case 0x3C7: return 0x00;  // DAC state: last access a write
    case 0x3C8: return dacPort_.write_index;
    case 0x3C9: {
        const uint8_t v = dac_[dacPort_.read_index][dacPort_.read_component];
        if (++dacPort_.read_component == 3) {
            dacPort_.read_component = 0;
            ++dacPort_.read_index;
        }
        return v;
    }
    case 0x3CC: return miscOutput_;
    case 0x3C1: return 0x00;
    case 0x3D4:
    case 0x3B4: return crtcIndex_;
    case 0x3D5:
    case 0x3B5: return crtc_[crtcIndex_];
    case 0x3DA:
    case 0x3BA:
        // Input status 1: bit 3 vertical retrace, bit 0 display disabled (also true in retrace).
        return inRetrace ? 0x09 : 0x00;
    default: return NOTHING_THERE;
    }
}

void Vga::writePortSlow(uint16_t port, uint8_t value) {
    switch (port) {
    case 0x3C4: access_->seqIndex = value; break;
    case 0x3C5: writeSequencer(value); break;
    case 0x3CE: access_->gcIndex = value; break;
    case 0x3CF: writeGraphics(value); break;
    case 0x3C6: dacPort_.pel_mask = value; break;
    case 0x3C7:
        // Selecting a register restarts at red, whatever part of the previous colour had been
        // read. Port 3C8h does the same for writing.
        dacPort_.read_index = value;
        dacPort_.read_component = 0;
        break;
    case 0x3C8:
        dacPort_.write_index = value;
        dacPort_.write_component = 0;
        break;
    case 0x3C9: writeDacComponent(value); break;
    case 0x3C2: miscOutput_ = value; break;
    case 0x3D4:
    case 0x3B4: crtcIndex_ = value; break;
    case 0x3D5:
    case 0x3B5: crtc_[crtcIndex_] = value; break;
    default: break;  // 3C0h attribute controller and the rest: the identity mapping stays
    }
}

// ---- BIOS-level state

void Vga::setMode(int mode) {
    mode_ = mode;
    // Also clears pointer_attributes, which hides the pointer and ends the redirection of DAC
    // writes to its colours. The pointer colours themselves and DAC registers 16-255 keep their
    // values.
    resetRegisters();
    std::fill(memory_.begin(), memory_.end(), 0u);
    access_->latches = 0;
    dacPort_ = Dac{};
    for (size_t i = 0; i < STANDARD_COLOURS.size(); ++i) dac_[i] = STANDARD_COLOURS[i];
    clearText();
    cursorRow = cursorColumn = 0;
    miscOutput_ = mode == 0x12 ? 0xE3 : 0x67;
    screenOn_ = true;
    access_->addressingOn = 1;
    // Needed again although resetRegisters() has already run it, because addressingOn was changed
    // after that.
    updatePlain();
    // Stands for a change of everything, so the memory fill above does not mark its blocks.
    modeDirty_ = true;
}

// ---- direct plane access

void Vga::copyAllPlanes(uint32_t dst, uint32_t src, uint32_t count) {
    if (count == 0) return;
    // Counts plane addresses, each a four-byte word. Only the two starts are wrapped: a range
    // running past the end of the planes would leave the vector, so the caller must keep both
    // inside.
    std::memmove(&memory_[dst & planeMask_], &memory_[src & planeMask_], count * sizeof(uint32_t));
    markWrittenRange(dst & planeMask_, count);
}

void Vga::markWrittenRange(uint32_t addr, uint32_t count) {
    // Without this, addr + count - 1 would point before the range, and for addr 0 wrap to a huge
    // block number.
    if (count == 0) return;
    // Ten bytes from address 60 end at 69, so blocks 0 and 1 are both marked.
    const uint32_t first = addr >> DIRTY_SHIFT, last = (addr + count - 1) >> DIRTY_SHIFT;
    for (uint32_t block = first; block <= last; ++block) dirtyBlocks_[block] = 1;
}

uint8_t Vga::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= WIDTH || y >= HEIGHT) return 0;
    const uint32_t cell = memory_[y * BYTES_PER_ROW + x / 8];
    const int bit = 7 - (x & 7);
    // Plane p's bit sits at 8p + bit and must land on bit p, hence a shift of bit + 7p. For x =
    // 10, bit is 5, and plane 1's bit 13 moves by 12 to bit 1.
    return static_cast<uint8_t>(((cell >> bit) & 1) | ((cell >> (bit + 7)) & 2) | ((cell >> (bit + 14)) & 4) |
                                ((cell >> (bit + 21)) & 8));
}

void Vga::putPixel(int x, int y, uint8_t colour) {
    if (!access_->addressingOn || x < 0 || y < 0 || x >= WIDTH || y >= HEIGHT) return;
    uint32_t& cell = memory_[y * BYTES_PER_ROW + x / 8];
    // The leftmost pixel is bit 7. For x = 10 the mask is 20h in each plane, 20202020h, and colour
    // 5 then sets 00200020h while the other seven pixels of the byte stay.
    const uint32_t mask = (0x80u >> (x & 7)) * 0x01010101u;
    cell = (cell & ~mask) | (planeBytes(colour & 0x0F) & mask);
    markWritten(y * BYTES_PER_ROW + x / 8);
}

// ---- the dirty record

namespace {
// A block covers 64 bytes: parts of at most two pixel rows.
constexpr uint32_t VISIBLE_BLOCKS = (Vga::BYTES_PER_ROW * Vga::HEIGHT + 63) >> 6;
}  // namespace

// Patterns start at multiples of 64, so one block holds a whole pattern. Pattern 3 in the 512 KB
// layout is at 1F0C0h, block 7C3h. The mask wraps addresses beyond the fitted planes, as
// planeByte() does when the pattern is read.
uint32_t Vga::pointerPatternBlock() const {
    const uint32_t pattern =
        (videoMemoryCode() != 0 ? POINTER_AREA_512K : 0) + POINTER_AREA + POINTER_PATTERN_BYTES * seq_.pointer_pattern;
    return (pattern & planeMask_) >> DIRTY_SHIFT;
}

// The cursor fields are public and set no flag when written, so they are compared with the values
// seen by the last takeDirty(). The pattern's block is checked separately because it lies outside
// the visible blocks.
bool Vga::contentDirty() const {
    const uint16_t* blocks = dirtyBlocks_.data();
    return textDirty_ || paletteDirty_ || modeDirty_ || cursorRow != takenCursorRow_ ||
           cursorColumn != takenCursorColumn_ || blocks[pointerPatternBlock()] ||
           std::any_of(blocks, blocks + VISIBLE_BLOCKS, [](uint16_t mark) { return mark != 0; });
}

VgaDirty Vga::takeDirty() {
    static_assert(DIRTY_SHIFT == 6, "VISIBLE_BLOCKS counts 64-byte blocks");
    VgaDirty d;
    const uint16_t* blocks = dirtyBlocks_.data();
    uint32_t first = 0;
    while (first < VISIBLE_BLOCKS && !blocks[first]) ++first;
    if (first < VISIBLE_BLOCKS) {
        // The backward scan needs no lower bound, as it stops at block first at the latest.
        uint32_t last = VISIBLE_BLOCKS - 1;
        while (!blocks[last]) --last;
        // Blocks do not line up with the 80-byte rows, so the range is widened to whole rows:
        // block 1 alone covers addresses 64-127 and reports rows 0 to 1.
        d.firstRow = static_cast<int>((first << DIRTY_SHIFT) / BYTES_PER_ROW);
        d.lastRow = std::min(static_cast<int>((((last + 1) << DIRTY_SHIFT) - 1) / BYTES_PER_ROW), HEIGHT - 1);
    }
    d.pointer = pointerDirty_ || blocks[pointerPatternBlock()];
    d.text = textDirty_ || cursorRow != takenCursorRow_ || cursorColumn != takenCursorColumn_;
    d.palette = paletteDirty_;
    d.mode = modeDirty_;
    // Clears the marks outside the screen too, and only after the pointer's block has been read
    // above.
    std::fill(dirtyBlocks_.begin(), dirtyBlocks_.end(), uint16_t{0});
    textDirty_ = paletteDirty_ = pointerDirty_ = modeDirty_ = false;
    takenCursorRow_ = cursorRow;
    takenCursorColumn_ = cursorColumn;
    return d;
}

// ---- the hardware pointer

PointerState Vga::pointer() const {
    PointerState p;
    // The attribute bit alone is not enough: in text mode the pointer is reported hidden even when
    // the bit is set.
    p.shown = mode_ == 0x12 && (seq_.pointer_attributes & POINTER_SHOWN);
    p.x = seq_.pointer_x;
    p.y = seq_.pointer_y;
    p.colour0 = pointerColour0_;
    p.colour1 = pointerColour1_;
    p.pattern = seq_.pointer_pattern;
    return p;
}

uint32_t Vga::pointerRow(int bitPlane, int row) const {
    const uint32_t base =
        (videoMemoryCode() != 0 ? POINTER_AREA_512K : 0) + POINTER_AREA + POINTER_PATTERN_BYTES * seq_.pointer_pattern;
    const uint32_t addr = base + POINTER_ROWS * (bitPlane & 1) + (row & 31);
    uint32_t bits = 0;
    // Plane 0 ends up in the top byte, the reverse of the packed memory order, so that columns run
    // from bit 31 down. Column 10 is bit 5 of plane 1 and comes out at bit 21.
    for (int plane = 0; plane < 4; ++plane) bits = bits << 8 | planeByte(plane, addr);
    return bits;
}

bool Vga::pointerBit(int bitPlane, int row, int column) const {
    // A card with the 512 KB layout keeps the patterns above the first 64 KB of each
    // plane (the program reaches them with offset register 10h); rows of the outline
    // come first, then the rows of the silhouette, 8 columns per plane.
    const uint32_t base =
        (videoMemoryCode() != 0 ? POINTER_AREA_512K : 0) + POINTER_AREA + POINTER_PATTERN_BYTES * seq_.pointer_pattern;
    const uint32_t addr = base + POINTER_ROWS * (bitPlane & 1) + (row & 31);
    // For column 10 this takes plane 1 and shifts by 5. Row and column wrap at 32 through the
    // masks.
    return (planeByte((column >> 3) & 3, addr) >> (7 - (column & 7))) & 1;
}

}  // namespace pc
