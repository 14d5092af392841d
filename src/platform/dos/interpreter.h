// The command interpreter of the simulated PC: one line at a time (COMSPEC /c) or the
// interactive shell until EXIT. Nothing typed ever reaches a host shell: there are no pipes,
// redirections or command separators, and every argument is plain data.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/drives.h"

namespace pc {
class Machine;
}

namespace dos {

class CommandInterpreter {
public:
    CommandInterpreter(pc::Machine& machine, DriveTable& drives);

    // Runs one command line; 0 on success, non-zero on failure.
    int run(std::string_view line);
    // The interactive shell on the console: prompt, line editing, until EXIT.
    void interactive();

    // "A:\WORD>" for the current drive and directory.
    std::string prompt();

private:
    using Arguments = std::vector<std::string>;

    void print(std::string_view text);
    void printLine(std::string_view text) { print(std::string(text) + "\n"); }
    std::string readInputLine();

    int changeDrive(char letter);
    int dir(const Arguments& args);
    int changeDirectoryCommand(const Arguments& args);
    int type(const Arguments& args);
    int makeDirectory(const Arguments& args);
    int removeDirectory(const Arguments& args);
    int erase(const Arguments& args);
    int clearScreen();
    int copy(const Arguments& args);
    int printFile(std::string_view name);
    int help();

    // Copies one file byte for byte into a new file without a name, handed back in pending for
    // the commit that gives it the target's name (DriveFs::commitAll); empty on success,
    // otherwise the message (with the errno in pending.result when the file could not be made).
    // What a COPY checks of its target directory once a batch: that it may be written, and the
    // free space (less what the batch's files take).
    struct CopyTarget {
        bool checked = false;
        std::optional<uint64_t> space;
    };
    // targetMayExist false when the directory did not hold the target name when read.
    std::string writeCopy(int sourceDrive, const Components& source, int targetDrive,
                          const Components& targetDirectory, const std::string& targetName, bool targetMayExist,
                          CopyTarget& known, PendingFile& pending);
    // The message for what a commit answered; empty for 0.
    static std::string commitProblem(int e);
    // A COPY of several files commits them in batches of at most this many files or bytes.
    static constexpr size_t COPY_BATCH_FILES = 256;
    static constexpr uint64_t COPY_BATCH_BYTES = 64ull << 20;

    pc::Machine& machine_;
    DriveTable& drives_;
    bool exitRequested_ = false;
};

// The host's print spooler "lp" on PATH; empty when there is none.
std::filesystem::path findPrintSpooler();
// Runs lp -- hostFile without a shell; its exit status (or -1 when it could not start),
// with whatever it printed in output.
int runPrintSpooler(const std::filesystem::path& spooler, const std::filesystem::path& hostFile,
                    std::string& output);

}  // namespace dos
