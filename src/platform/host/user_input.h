// What the host program reads from its user: the script and the settings file, read whole with
// a bound, and the rule for quoting any of it back in a message.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace host {

// Bounds of the files the command line names: a script or settings file is a page of text, so
// these leave ample room and still keep a mistaken /dev/zero or disk image from filling memory.
constexpr size_t MAX_SCRIPT_BYTES = size_t{4} << 20;
constexpr size_t MAX_SETTINGS_BYTES = size_t{1} << 20;
constexpr size_t MAX_LINE_BYTES = 4096;  // one line of either, its line end not counted

// Reads the regular file `path` whole into text. A file that is not a regular file (a FIFO, a
// device, a directory) is refused without waiting on it, as is one larger than `limit` bytes;
// `what` names the file in the message ("the script"). False with a one-line message.
bool readBoundedFile(const std::string& path, const char* what, size_t limit, std::string& text, std::string& error);

// Text for a message: every control byte (C0, DEL, and the C1 controls in their UTF-8 form)
// shown as \xHH, so nothing quoted from a file or an argument can act on the user's terminal
// or break the one-line message in two.
std::string printable(std::string_view text);

// The first control byte of text other than a tab, or -1: what a settings key or value, or a
// path, may not hold.
int firstControlByte(std::string_view text);

}  // namespace host
