// The DOS character devices: CON, NUL, PRN, AUX, COM1-COM4 and LPT1-LPT3. A path whose last
// component names one (with any extension, drive or folder before it, in any case) opens the
// device, never a file; and no file or directory is ever made under such a name.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace dos {

enum class DeviceKind {
    Console,  // CON: reads the keyboard, writes the screen
    Null,     // NUL: reads empty, swallows what is written
    Printer,  // PRN, LPT1-LPT3: the host's print spooler
    Serial,   // AUX, COM1-COM4: no serial port answers
};

struct Device {
    DeviceKind kind;
    std::string name;  // "CON", "LPT1", as DOS names the device in its messages
};

// The device a file name (no folder) names: its base before the first dot is a device name.
std::optional<Device> deviceOfName(std::string_view name);
// The device a DOS path names by its last component.
std::optional<Device> deviceOfPath(std::string_view path);
// True when a host or DOS file name names a device ("con", "Nul.txt", "LPT1.DOC").
inline bool isDeviceName(std::string_view name) { return deviceOfName(name).has_value(); }

}  // namespace dos
