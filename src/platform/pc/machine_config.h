// The settings of the simulated PC (the --machine KEY=VALUE options).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

enum class Display { Vga, Cga, Mono, Raw };

struct RomText {
    uint16_t segment;
    uint16_t offset;
    std::string text;
};

struct MachineConfig {
    bool signaturePresent = true;
    uint16_t signatureSegment = 0xC000;
    uint16_t signatureOffset = 0x0040;
    Display display = Display::Vga;
    uint8_t displayBytes[2] = {0x60, 0x11};  // with Display::Raw
    std::vector<RomText> romTexts;
    bool mouse = true;
    int videoMemoryKb = 512;
    uint16_t baseMemoryKb = 639;
    uint16_t extendedMemoryKb = 3072;
    bool emsPresent = false;
    uint16_t emsPages = 0;
    uint8_t emsStatus = 0x00;
    bool fpu = false;
    uint8_t sr09 = 0x00;
    uint8_t sr0a = 0x00;
    uint8_t dccPrimary = 0x08;
    uint8_t dccSecondary = 0x00;
    uint16_t biosSegment = 0xC000;
    int sr0f = -1;  // memory configuration override; -1 = from videoMemoryKb
    // Seconds since 1970 (as local wall-clock time) at start; empty = the host's time.
    std::optional<int64_t> clockStart;
};

// Parses one --machine KEY=VALUE into config; empty string on success, else the problem.
std::string applyMachineSetting(MachineConfig& config, std::string_view setting);

}  // namespace pc
