// EXPAND: decompresses a file in the SZDD format that the driver disk's compressed files
// ("._" names such as README._ and UPDATE._DR) are stored in.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/drives.h"

namespace dos {

// EXPAND SOURCE [TARGET]: the arguments as split by the interpreter. TARGET may be a file name
// or a directory; without it (or with a directory) the file's own name is restored from the last
// character its header records. Writes the target only, as a file that takes its name only when
// complete. Appends what it reports (lines ending in '\n') to output; 0 on success.
int expandCommand(DriveTable& drives, const std::vector<std::string>& args, std::string& output);

// The original DOS name of a compressed file: README._ + 'E' -> README, UPDATE._DR + 'V' ->
// UPDATE.DRV, SCREEN.VI_ + 'D' -> SCREEN.VID. Empty when it cannot be told (no character
// recorded, a character DOS does not allow in names, or a name of neither form).
std::string restoredName(std::string_view compressedName, char missingCharacter);

}  // namespace dos
