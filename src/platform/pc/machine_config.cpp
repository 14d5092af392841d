// The --machine KEY=VALUE settings of the simulated PC.
#include <charconv>
#include <cstdio>
#include <ctime>

#include "platform/pc/machine_config.h"

namespace pc {

namespace {

bool parseNumber(std::string_view text, int base, long& value, long lo, long hi) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    return ec == std::errc() && ptr == end && value >= lo && value <= hi;
}

bool parseYesNo(std::string_view text, bool& value) {
    if (text == "yes") return value = true, true;
    if (text == "no") return value = false, true;
    return false;
}

// YYYY-MM-DDTHH:MM:SS as seconds since 1970 of that wall-clock time.
bool parseClock(std::string_view text, int64_t& seconds) {
    int y, mo, d, h, mi, s;
    char tail;
    std::string copy(text);
    if (std::sscanf(copy.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6) return false;
    if (y < 1980 || y > 2099 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 || h < 0 ||
        mi < 0 || s < 0)
        return false;
    struct tm t {};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    time_t v = timegm(&t);
    struct tm back {};
    gmtime_r(&v, &back);
    if (back.tm_mday != d) return false;  // 31 February and the like
    seconds = static_cast<int64_t>(v);
    return true;
}

}  // namespace

std::string applyMachineSetting(MachineConfig& config, std::string_view setting) {
    size_t eq = setting.find('=');
    if (eq == std::string_view::npos) return "machine setting '" + std::string(setting) + "' is not KEY=VALUE";
    std::string_view key = setting.substr(0, eq);
    std::string_view value = setting.substr(eq + 1);
    auto bad = [&] { return "bad value '" + std::string(value) + "' for machine key '" + std::string(key) + "'"; };
    long n = 0;
    if (key == "signature") {
        if (value == "none") {
            config.signaturePresent = false;
            return "";
        }
        size_t colon = value.find(':');
        long seg = 0, off = 0;
        if (colon == std::string_view::npos || !parseNumber(value.substr(0, colon), 16, seg, 0, 0xFFFF) ||
            !parseNumber(value.substr(colon + 1), 16, off, 0, 0xFFFF))
            return bad();
        config.signaturePresent = true;
        config.signatureSegment = static_cast<uint16_t>(seg);
        config.signatureOffset = static_cast<uint16_t>(off);
    } else if (key == "display") {
        size_t comma = value.find(',');
        long a = 0, b = 0;
        if (comma != std::string_view::npos) {
            // The two BIOS display bytes themselves, 0040:0087h and 0040:0089h.
            if (!parseNumber(value.substr(0, comma), 16, a, 0, 0xFF) ||
                !parseNumber(value.substr(comma + 1), 16, b, 0, 0xFF))
                return bad();
            config.display = Display::Raw;
            config.displayBytes[0] = static_cast<uint8_t>(a);
            config.displayBytes[1] = static_cast<uint8_t>(b);
        } else if (value == "vga") config.display = Display::Vga;
        else if (value == "cga") config.display = Display::Cga;
        else if (value == "mono") config.display = Display::Mono;
        else return bad();
    } else if (key == "rom_text") {
        // Extra ASCII bytes in memory, SEG:OFF:TEXT (a second, partial signature, say).
        size_t c1 = value.find(':');
        size_t c2 = c1 == std::string_view::npos ? c1 : value.find(':', c1 + 1);
        long seg = 0, off = 0;
        if (c2 == std::string_view::npos || !parseNumber(value.substr(0, c1), 16, seg, 0, 0xFFFF) ||
            !parseNumber(value.substr(c1 + 1, c2 - c1 - 1), 16, off, 0, 0xFFFF) || c2 + 1 >= value.size())
            return bad();
        config.romTexts.push_back({static_cast<uint16_t>(seg), static_cast<uint16_t>(off), std::string(value.substr(c2 + 1))});
    } else if (key == "mouse") {
        if (!parseYesNo(value, config.mouse)) return bad();
    } else if (key == "fpu") {
        if (!parseYesNo(value, config.fpu)) return bad();
    } else if (key == "video_memory") {
        if (value == "256") config.videoMemoryKb = 256;
        else if (value == "512") config.videoMemoryKb = 512;
        else return bad();
    } else if (key == "base_memory") {
        if (!parseNumber(value, 10, n, 0, 65535)) return bad();
        config.baseMemoryKb = static_cast<uint16_t>(n);
    } else if (key == "extended_memory") {
        if (!parseNumber(value, 10, n, 0, 65535)) return bad();
        config.extendedMemoryKb = static_cast<uint16_t>(n);
    } else if (key == "ems") {
        if (value == "none") {
            config.emsPresent = false;
        } else if (value.substr(0, 7) == "status=") {
            if (!parseNumber(value.substr(7), 16, n, 0, 0xFF)) return bad();
            config.emsPresent = true;
            config.emsStatus = static_cast<uint8_t>(n);
            config.emsPages = 0;
        } else {
            if (!parseNumber(value, 10, n, 0, 65535)) return bad();
            config.emsPresent = true;
            config.emsStatus = 0;
            config.emsPages = static_cast<uint16_t>(n);
        }
    } else if (key == "sr09" || key == "sr0a" || key == "sr0f") {
        if (!parseNumber(value, 16, n, 0, 0xFF)) return bad();
        if (key == "sr09") config.sr09 = static_cast<uint8_t>(n);
        else if (key == "sr0a") config.sr0a = static_cast<uint8_t>(n);
        else config.sr0f = static_cast<int>(n);
    } else if (key == "dcc") {
        size_t comma = value.find(',');
        long p = 0, s = 0;
        if (comma == std::string_view::npos || !parseNumber(value.substr(0, comma), 16, p, 0, 0xFF) ||
            !parseNumber(value.substr(comma + 1), 16, s, 0, 0xFF))
            return bad();
        config.dccPrimary = static_cast<uint8_t>(p);
        config.dccSecondary = static_cast<uint8_t>(s);
    } else if (key == "bios_segment") {
        if (!parseNumber(value, 16, n, 0, 0xFFFF)) return bad();
        config.biosSegment = static_cast<uint16_t>(n);
    } else if (key == "clock") {
        int64_t seconds = 0;
        if (!parseClock(value, seconds)) return bad();
        config.clockStart = seconds;
    } else {
        return "unknown machine key '" + std::string(key) + "'";
    }
    return "";
}

}  // namespace pc
