// The --machine KEY=VALUE settings of the simulated PC.
#include <charconv>
#include <cstdio>
#include <ctime>
#include <type_traits>

#include "platform/pc/machine_config.h"

namespace pc {

namespace {

// The whole text must be one number: from_chars stops at the first character that is no digit of
// the base, so "12K" fails on ptr, and it takes no leading blank, plus sign or 0x. An overflow
// comes back in ec. A number outside lo-hi is refused only after value was written, so callers
// parse into locals.
bool parseNumber(std::string_view text, int base, long& value, long lo, long hi) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    return ec == std::errc() && ptr == end && value >= lo && value <= hi;
}

// Only these two lower-case words count; any other text leaves value as it was.
bool parseYesNo(std::string_view text, bool& value) {
    if (text == "yes") return value = true, true;
    if (text == "no") return value = false, true;
    return false;
}

// YYYY-MM-DDTHH:MM:SS as seconds since 1970 of that wall-clock time.
bool parseClock(std::string_view text, int64_t& seconds) {
    int y, mo, d, h, mi, s;
    // Catches text after the seconds: a seventh conversion makes sscanf return 7, and the value is
    // refused.
    char tail;
    // sscanf needs a terminating zero, which a string_view does not promise.
    std::string copy(text);
    if (std::sscanf(copy.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6) return false;
    // %2d also accepts a sign, so "-1" can reach the hour, minute and second; hence the tests
    // below zero.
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
    // timegm reads the fields as UTC, so the host's time zone does not shift the wall-clock time.
    time_t v = timegm(&t);
    struct tm back {};
    gmtime_r(&v, &back);
    // timegm carries surplus days into the next month: 31 February 2023 comes back as 3 March, and
    // 3 is not 31.
    if (back.tm_mday != d) return false;  // 31 February and the like
    seconds = static_cast<int64_t>(v);
    return true;
}

// Each machine key sets its part of the configuration from its value; false for a bad value.
using ApplyKey = bool (*)(MachineConfig& config, std::string_view value);

// "SEG:OFF", two hexadecimal words.
bool parseAddress(std::string_view text, long& seg, long& off) {
    const size_t colon = text.find(':');
    return colon != std::string_view::npos && parseNumber(text.substr(0, colon), 16, seg, 0, 0xFFFF) &&
           parseNumber(text.substr(colon + 1), 16, off, 0, 0xFFFF);
}

// "HH,HH", two hexadecimal bytes.
bool parseBytePair(std::string_view text, long& a, long& b) {
    const size_t comma = text.find(',');
    return comma != std::string_view::npos && parseNumber(text.substr(0, comma), 16, a, 0, 0xFF) &&
           parseNumber(text.substr(comma + 1), 16, b, 0, 0xFF);
}

bool applySignature(MachineConfig& config, std::string_view value) {
    if (value == "none") {
        config.signaturePresent = false;
        return true;
    }
    // Parsed into locals first, so a bad address leaves the configuration untouched.
    long seg = 0, off = 0;
    if (!parseAddress(value, seg, off)) return false;
    config.signaturePresent = true;
    config.signatureSegment = static_cast<uint16_t>(seg);
    config.signatureOffset = static_cast<uint16_t>(off);
    return true;
}

bool applyDisplay(MachineConfig& config, std::string_view value) {
    // The comma alone chooses the raw form: "62,10" stores 62h and 10h, while a value without one
    // must be a display name.
    if (value.find(',') != std::string_view::npos) {
        // The two BIOS display bytes themselves, 0040:0087h and 0040:0089h.
        long a = 0, b = 0;
        if (!parseBytePair(value, a, b)) return false;
        config.display = Display::Raw;
        config.displayBytes[0] = static_cast<uint8_t>(a);
        config.displayBytes[1] = static_cast<uint8_t>(b);
        return true;
    }
    if (value == "vga")
        config.display = Display::Vga;
    else if (value == "cga")
        config.display = Display::Cga;
    else if (value == "mono")
        config.display = Display::Mono;
    else
        return false;
    return true;
}

// Extra ASCII bytes in memory, SEG:OFF:TEXT (a second, partial signature, say).
bool applyRomText(MachineConfig& config, std::string_view value) {
    const size_t c1 = value.find(':');
    // The second colon ends the address; without a first one the search is skipped and c2 is npos
    // too.
    const size_t c2 = c1 == std::string_view::npos ? c1 : value.find(':', c1 + 1);
    long seg = 0, off = 0;
    // For "C000:0100:AB:C" c2 is 9: the address is "C000:0100" and the text "AB:C", later colons
    // included. An empty text is refused.
    if (c2 == std::string_view::npos || !parseAddress(value.substr(0, c2), seg, off) || c2 + 1 >= value.size())
        return false;
    // Repeated settings add up; buildRom stores them in this order, so a later text overwrites an
    // earlier one where they overlap.
    config.romTexts.push_back(
        {static_cast<uint16_t>(seg), static_cast<uint16_t>(off), std::string(value.substr(c2 + 1))});
    return true;
}

bool applyVideoMemory(MachineConfig& config, std::string_view value) {
    // Compared as text, so "0256" is refused.
    if (value != "256" && value != "512") return false;
    config.videoMemoryKb = value == "256" ? 256 : 512;
    return true;
}

// Three forms: "none", "status=HH" for a present EMS that reports that status and has no pages, or
// a decimal page count with status 0. A count of 0 still leaves EMS present.
bool applyEms(MachineConfig& config, std::string_view value) {
    long n = 0;
    if (value == "none") {
        config.emsPresent = false;
    } else if (value.substr(0, 7) == "status=") {
        if (!parseNumber(value.substr(7), 16, n, 0, 0xFF)) return false;
        config.emsPresent = true;
        config.emsStatus = static_cast<uint8_t>(n);
        config.emsPages = 0;
    } else {
        if (!parseNumber(value, 10, n, 0, 65535)) return false;
        config.emsPresent = true;
        config.emsStatus = 0;
        config.emsPages = static_cast<uint16_t>(n);
    }
    return true;
}

bool applyDcc(MachineConfig& config, std::string_view value) {
    long p = 0, s = 0;
    if (!parseBytePair(value, p, s)) return false;
    config.dccPrimary = static_cast<uint8_t>(p);
    config.dccSecondary = static_cast<uint8_t>(s);
    return true;
}

// A key whose value is one number in a range, stored in one field.
template <auto Field, int Base, long Hi>
bool applyNumber(MachineConfig& config, std::string_view value) {
    long n = 0;
    if (!parseNumber(value, Base, n, 0, Hi)) return false;
    // The cast narrows without a check, so Hi must fit the field's type. As the lower bound is 0,
    // the sr0f key cannot restore its default of -1.
    config.*Field = static_cast<std::remove_reference_t<decltype(config.*Field)>>(n);
    return true;
}

bool applyClock(MachineConfig& config, std::string_view value) {
    int64_t seconds = 0;
    if (!parseClock(value, seconds)) return false;
    config.clockStart = seconds;
    return true;
}

struct MachineKey {
    std::string_view name;
    ApplyKey apply;
};

// The lambdas capture nothing, which lets them convert to the plain function pointer ApplyKey.
constexpr MachineKey MACHINE_KEYS[] = {
    {"signature", applySignature},
    {"display", applyDisplay},
    {"rom_text", applyRomText},
    {"mouse", [](MachineConfig& c, std::string_view v) { return parseYesNo(v, c.mouse); }},
    {"fpu", [](MachineConfig& c, std::string_view v) { return parseYesNo(v, c.fpu); }},
    {"video_memory", applyVideoMemory},
    {"base_memory", applyNumber<&MachineConfig::baseMemoryKb, 10, 65535>},
    {"extended_memory", applyNumber<&MachineConfig::extendedMemoryKb, 10, 65535>},
    {"ems", applyEms},
    {"sr09", applyNumber<&MachineConfig::sr09, 16, 0xFF>},
    {"sr0a", applyNumber<&MachineConfig::sr0a, 16, 0xFF>},
    {"sr0f", applyNumber<&MachineConfig::sr0f, 16, 0xFF>},
    {"dcc", applyDcc},
    {"bios_segment", applyNumber<&MachineConfig::biosSegment, 16, 0xFFFF>},
    {"clock", applyClock},
};

}  // namespace

std::string applyMachineSetting(MachineConfig& config, std::string_view setting) {
    // Only the first equals sign splits: "ems=status=84" gives key "ems" and value "status=84".
    const size_t eq = setting.find('=');
    if (eq == std::string_view::npos) return "machine setting '" + std::string(setting) + "' is not KEY=VALUE";
    const std::string_view key = setting.substr(0, eq);
    const std::string_view value = setting.substr(eq + 1);
    for (const MachineKey& k : MACHINE_KEYS) {
        if (k.name != key) continue;
        // The appliers write to config only once the value has passed, so after an error it is as
        // before.
        if (k.apply(config, value)) return "";
        return "bad value '" + std::string(value) + "' for machine key '" + std::string(key) + "'";
    }
    return "unknown machine key '" + std::string(key) + "'";
}

}  // namespace pc
