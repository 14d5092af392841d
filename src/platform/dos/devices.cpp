/*
 * Decides whether a DOS name or path means a device such as CON or PRN. deviceOfPath cuts off
 * directory, drive and a closing colon, then deviceOfName drops the extension and trailing blanks
 * and looks the rest up in a fixed table, ignoring case. No match gives nullopt.
 */
#include "platform/dos/devices.h"

namespace dos {

namespace {

struct DeviceName {
    const char* name;
    DeviceKind kind;
};
constexpr DeviceName DEVICES[] = {
    {"CON", DeviceKind::Console},  {"NUL", DeviceKind::Null},     {"PRN", DeviceKind::Printer},
    {"LPT1", DeviceKind::Printer}, {"LPT2", DeviceKind::Printer}, {"LPT3", DeviceKind::Printer},
    {"AUX", DeviceKind::Serial},   {"COM1", DeviceKind::Serial},  {"COM2", DeviceKind::Serial},
    {"COM3", DeviceKind::Serial},  {"COM4", DeviceKind::Serial},
};

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::optional<Device> deviceOfName(std::string_view name) {
    std::string_view base = name.substr(0, name.find('.'));
    // DOS ignores blanks after a name ("NUL  ") as it pads names to eight characters.
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    // Four is the length of the longest table name; a longer entry would need a higher limit.
    if (base.empty() || base.size() > 4) return std::nullopt;
    std::string upperBase;
    for (char c : base) upperBase += upper(c);
    for (const DeviceName& d : DEVICES)
        if (upperBase == d.name) return Device{d.kind, d.name};
    return std::nullopt;
}

std::optional<Device> deviceOfPath(std::string_view path) {
    size_t slash = path.find_last_of("\\/");
    std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Without a slash the drive is still in front: "c:nul.txt" becomes "nul.txt", which matches
    // NUL.
    if (slash == std::string_view::npos && last.size() >= 2 && last[1] == ':') last.remove_prefix(2);
    // "NUL:" and "PRN:" as DOS also accepts them.
    if (!last.empty() && last.back() == ':') last.remove_suffix(1);
    return deviceOfName(last);
}

}  // namespace dos
