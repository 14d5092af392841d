// DOS for the simulated PC: drives mapped onto host directories and disk images, files,
// directories, and the command processor it runs. It installs itself on the machine as a
// resident service does: its interrupt 21h answers and its settle step through the machine's
// hooks.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/backends.h"
#include "platform/dos/image_drive.h"
#include "platform/dos/records.h"

namespace pc {
class Machine;
struct Registers;
}  // namespace pc

namespace dos {

class DriveTable;

// The command processor DOS runs (COMSPEC): one line at a time, the interactive shell, and the
// typed lines the device CON gives.
class CommandProcessor {
public:
    virtual ~CommandProcessor() = default;
    // 0 on success, non-zero on failure.
    virtual int run(std::string_view line) = 0;
    virtual void interactive() = 0;
    // Lines typed until Ctrl-Z; nothing when the user breaks off.
    virtual std::optional<std::string> readConsoleText() = 0;
};

class Dos {
public:
    // Installs itself on machine, which must outlive it; backends open disk images and print.
    Dos(pc::Machine& machine, Backends backends);
    ~Dos();
    Dos(const Dos&) = delete;
    Dos& operator=(const Dos&) = delete;

    // The command processor to run; without one a command line fails and no shell starts.
    void setCommandProcessor(std::unique_ptr<CommandProcessor> processor);
    // The drives, for the command processor.
    DriveTable& drives();
    const Backends& backends() const;

    // Interrupt 21h as the machine's dispatch hands it over (interrupt21.cpp): the functions
    // below and the console, clock and vector functions, by register.
    void interrupt21(pc::Registers& r);
    // 08h: the next key without echo; an extended key gives 0, then its scan code.
    uint8_t readKey();
    // 0Bh: a key is waiting (the program waits for the user at an idle point first when none is).
    bool inputStatus();
    // 2Ah and 2Ch: the date and the time of the machine's clock.
    void getDateTime(DosDateTime* now);
    // 4Ch: ends the program with its exit status.
    [[noreturn]] void exit(int status);

    // Mounts a host directory as drive letter (A-Z); empty string on success, else the problem.
    std::string mount(char letter, const std::filesystem::path& hostRoot, bool readOnly = false);
    bool mounted(char letter) const;
    // Mounts the FAT volume of a disk image (image_drive.h); empty string on success, else the problem.
    std::string mountImage(char letter, const ImageName& image);

    // Drives counted 0 = A here.
    int currentDrive() const;
    void selectDrive(int drive);  // an unmounted drive leaves the current drive as it was
    // drive 0 = current, 1 = A; into 64 bytes, no drive letter, no leading backslash; 0 on success.
    int getCurrentDirectory(int drive, char* buffer);
    int changeDirectory(const char* path);  // 0 on success

    int findFirst(const char* pattern, uint8_t attributes, FindRecord* record);  // 0 when found
    int findNext(FindRecord* record);

    int openText(const char* path);                    // handle or -1
    int readLine(int handle, char* buffer, int size);  // 1 when something was read
    int32_t tell(int handle);
    void seek(int handle, int32_t position);
    void close(int handle);
    int openFileCount() const;

    // COMSPEC /c line: the status of the command (0 success).
    int runCommandLine(const std::string& line);
    // Makes final on the drives what the command lines since the last settle wrote (all of it,
    // or none when one of them failed), on disk images and host folders alike. The machine calls
    // it when the program waits for input or ends; spawn and exec call it before they hand over.
    // False when what they wrote could not be made final (and so nothing of it was).
    bool settle();
    // Run and wait: c:\command.com runs the interactive interpreter until EXIT; -1 when it cannot start.
    int spawn(const std::string& path, const std::string& argumentZero);
    // In place of this program: a DOS executable cannot run here, so -1 (after the trace line).
    int exec(const std::string& path, const std::string& argumentZero);

    // The host path a DOS path maps onto, confined to its drive's root; empty when it cannot map.
    std::filesystem::path hostPath(const std::string& dosPath, bool mustExist = false);

private:
    struct Impl;
    pc::Machine& machine_;
    Impl* impl_;
    size_t settleHook_;
};

// The DOS installed on machine.
Dos& of(pc::Machine& machine);

}  // namespace dos
