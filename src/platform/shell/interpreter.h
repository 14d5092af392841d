// The command interpreter of the simulated PC: one line at a time (COMSPEC /c) or the
// interactive shell until EXIT. Nothing typed ever reaches a host shell: redirections and pipes
// of a typed line are carried out here (each stage's output held in the machine's memory), and
// every argument is plain data. Lines the program composes itself (its copy and PRINT commands)
// run as they stand, so that a typed path holding < > or | stays a path.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos/backends.h"
#include "platform/dos/devices.h"
#include "platform/dos/dos.h"
#include "platform/dos/drives.h"

namespace pc {
class Machine;
}

namespace dos {

// DOS runs it as its command processor (installed by the composition root).
class CommandInterpreter : public CommandProcessor {
public:
    // printer: where PRINT and the device PRN hand their data.
    CommandInterpreter(pc::Machine& machine, DriveTable& drives, std::shared_ptr<const PrintSpooler> printer);

    // Runs one command line as it stands; 0 on success, non-zero on failure.
    int run(std::string_view line) override;
    // Runs a line typed at the shell: > >> < and | as DOS takes them.
    int runTyped(std::string_view line);
    // The interactive shell on the console: prompt, line editing, until EXIT.
    void interactive() override;

    // "A:\WORD>" for the current drive and directory.
    std::string prompt();

    // What the keyboard gives as the device CON: lines typed with echo until Ctrl-Z or F6 (shown
    // as ^Z) and Enter, lines ending in CR LF. Nothing when the user breaks off with Ctrl-C.
    std::optional<std::string> readConsoleText() override;

    // The environment (SET): names upper case, in the order they were made.
    std::string variable(std::string_view name) const;

private:
    using Arguments = std::vector<std::string>;
    // Ctrl-C or Ctrl-Break ended the command ("^C" has been shown).
    struct Interrupted {};
    // The user chose Abort at a device error.
    struct Aborted {};

    // Standard output (a redirection or the next stage of a pipe may take it) and the console.
    void print(std::string_view text);
    void printLine(std::string_view text) { print(std::string(text) + "\n"); }
    void console(std::string_view text);
    uint16_t readKey();
    // The line typed at the prompt, with DOS's template keys and the history.
    std::string readInputLine();
    // The editing keys every typed line knows: Backspace takes the last character back, Esc drops
    // the line (shown as \ and a new line). True when c was one of them.
    bool editTypedLine(uint8_t c, std::string& line);
    // A line of standard input: the redirected file or pipe, else the keyboard. False at the end.
    bool readStandardLine(std::string& line);
    // Between lines and files: a waiting Ctrl-C or Ctrl-Break ends the command (Interrupted).
    void breakPoint();
    // Waits for a key after a full screen; Ctrl-C ends the command.
    void pauseForKey(std::string_view message);

    // "Write fault error writing device AUX" and "Abort, Retry, Fail?": true for Retry, false
    // for Fail; Abort throws.
    bool criticalError(const std::string& message);
    // The bytes written to a device; false when the user chose Fail.
    bool writeDevice(const Device& device, std::string_view data);
    // What a device gives when read; nothing when the user chose Fail.
    std::optional<std::string> readDevice(const Device& device);

    int dispatch(std::string_view text);
    int changeDrive(char letter);
    int dir(const Arguments& args);
    int changeDirectoryCommand(const Arguments& args);
    int type(const Arguments& args);
    int more(const Arguments& args);
    int makeDirectory(const Arguments& args);
    int removeDirectory(const Arguments& args);
    int erase(const Arguments& args);
    int rename(const Arguments& args);
    int clearScreen();
    int copy(const Arguments& args);
    int printFile(std::string_view name);
    int set(std::string_view rest);
    int date(const Arguments& args);
    int time(const Arguments& args);
    int volume(const Arguments& args);
    int help();
    // "DIR /?": the usage of a command; false when there is none.
    bool usage(const std::string& command);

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
    // Writes data as a whole new file of the directory (replacing an entry of that host name);
    // empty on success, otherwise the message.
    std::string writeNewFile(int drive, const Components& directory, const std::string& hostName,
                             std::string_view data);
    // The whole contents of a plain file of a drive; nothing when it cannot be read.
    std::optional<std::string> readWholeFile(int drive, const Components& path);
    int copyFromDevice(const Device& source, const std::string& targetArg);
    int copyToDevice(const std::vector<std::pair<int, Components>>& sources, const Device& target);

    pc::Machine& machine_;
    DriveTable& drives_;
    std::shared_ptr<const PrintSpooler> printer_;
    bool exitRequested_ = false;
    bool interactive_ = false;  // the shell runs: breaks are looked for, the prompt follows CLS
    bool screenCleared_ = false;
    bool interrupted_ = false;  // the last command was broken off
    std::string* output_ = nullptr;             // standard output taken by a redirection or a pipe
    const std::string* input_ = nullptr;        // standard input given by one
    size_t inputPosition_ = 0;
    std::vector<std::pair<std::string, std::string>> environment_;
    std::vector<std::string> history_;
};

}  // namespace dos
