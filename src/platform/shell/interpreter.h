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

struct DirOptions;
namespace shell {
class TargetNames;
}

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

    // The prompt as PROMPT's $ codes make it ("A:\WORD>" for the default $P$G).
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
    // The line typed at the prompt, with DOS's template keys and (when remembered) kept in the
    // history; empty with lineBroken_ set after Ctrl-C.
    std::string readInputLine(bool remembered = true);
    // Asks until the answer line starts with Y or N; true for Y. Ctrl-C ends the command.
    bool confirmed(std::string_view question);
    // The editing keys every typed line knows: Backspace takes the last character back, Esc drops
    // the line (shown as \ and a new line). True when c was one of them.
    bool editTypedLine(uint8_t c, std::string& line);
    // A line of standard input: the redirected file or pipe, else the keyboard. False at the end.
    bool readStandardLine(std::string& line, bool remembered = true);
    // Between lines and files: a waiting Ctrl-C or Ctrl-Break ends the command (Interrupted).
    void breakPoint();
    // Waits for a key after a full screen; Ctrl-C ends the command.
    void pauseForKey(std::string_view message);

    // "Write fault error writing device AUX" and "Abort, Retry, Fail?" (with Ignore among the
    // answers when ignorable): what the user chose; Abort throws.
    enum class DeviceAnswer { Retry, Ignore, Fail };
    DeviceAnswer criticalError(const std::string& message, bool ignorable);
    // The bytes written to a device (or dropped at Ignore); false when the user chose Fail.
    bool writeDevice(const Device& device, std::string_view data);
    // What a device gives when read; nothing when the user chose Fail.
    std::optional<std::string> readDevice(const Device& device);

    // A typed line's redirections: the text < gives (nothing after its message), the target >
    // names checked before its stage runs (false after the message), the captured output
    // written there when the stage has ended.
    struct RedirectTarget;
    std::optional<std::string> redirectedInput(const std::string& name);
    bool prepareRedirect(const std::string& name, RedirectTarget& target);
    bool finishRedirect(const RedirectTarget& target, bool append, const std::string& captured);

    int dispatch(std::string_view text);
    int dispatchCommand(const std::string& word, std::string_view rest, const Arguments& args, std::string_view text);
    int unknownCommand(std::string_view text);
    // The program file (.COM, .EXE, .BAT) a command name finds in the current directory or on
    // PATH, as a DOS path; empty when there is none.
    std::string findProgram(const std::string& name);
    int echo(std::string_view rest);
    int path(std::string_view rest);
    int promptCommand(std::string_view rest);
    // "A:\WORD": the current drive and directory.
    std::string currentPath();
    // What one $ code of PROMPT shows ($H takes the last character of shown back).
    std::string promptCode(char code, std::string& shown);
    // "Fri 12-25-1992" or "13:45:02.17" from the machine's clock.
    std::string clockText(bool date);
    // Sets or (with an empty value) removes a variable of the environment.
    void setVariable(const std::string& name, const std::string& value);
    int changeDrive(char letter);
    int dir(const Arguments& args);
    // DIR's phases: its switches (DIRCMD's first), where it lists, each directory's lines
    // (handing back the subdirectories /S goes on to), the totals.
    struct DirRun;
    bool dirOptions(const Arguments& all, DirOptions& options, std::vector<std::string>& paths);
    bool dirResolve(const std::vector<std::string>& paths, DirRun& run, std::string& pattern);
    void dirOut(DirRun& run, const std::string& text);
    std::vector<DirEntry> dirListOne(DirRun& run, const Components& host, const std::vector<std::string>& dos,
                                     bool isRoot);
    int dirTotals(DirRun& run);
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

    // COPY's phases: the line's names and switches, the files of its sources, its target, and
    // then the plain copies (in batches) or the joins.
    enum class CopyMode { Unset, Ascii, Binary };
    // One file a source name gives, or the device it names.
    struct CopySource {
        std::optional<Device> device;
        int drive = 0;
        DirEntry entry;
        Components host;
        std::string shown;  // as COPY lists it: "A:\WP\T1.WPD"
        bool ascii = false;
    };
    struct CopyOperand;
    struct CopyPlan;
    struct CopyBatch;
    struct JoinJob {
        std::vector<const CopySource*> parts;
        std::string name;  // the joined file's DOS name in the target directory
    };
    bool parseCopy(const Arguments& args, CopyPlan& plan);
    std::string resolveCopySources(CopyPlan& plan);
    std::string resolveCopyTarget(CopyPlan& plan);
    int copyEach(CopyPlan& plan);
    bool copyOne(const CopyPlan& plan, CopyBatch& batch, const CopySource& source, bool asciiTarget);
    bool commitCopyBatch(CopyBatch& batch);
    void failCopyBatch(CopyBatch& batch, const CopySource& source, std::string problem, bool named);
    std::vector<JoinJob> joinJobs(const CopyPlan& plan);
    int joinFiles(CopyPlan& plan);
    std::string joinTargetProblem(const CopyPlan& plan, const DirEntry* there, const JoinJob& job,
                                  const Components& target);
    bool joinOne(const CopyPlan& plan, shell::TargetNames& existing, const JoinJob& job, bool asciiTarget,
                 std::string& problem);
    bool sameFile(int driveA, const Components& a, int driveB, const Components& b);
    // Streams the file in onto out (an ASCII source up to its first Ctrl-Z); empty or the problem.
    std::string appendFile(int in, int out, bool ascii);

    // What a COPY checks of its target directory once a batch: that it may be written, and the
    // free space (less what the batch's files take).
    struct CopyTarget {
        bool checked = false;
        std::optional<uint64_t> space;
    };
    struct CopyWrite {
        bool asciiSource = false, asciiTarget = false;
        bool targetMayExist = false;  // false when the directory did not hold the name when read
    };
    // Copies one file into a new file without a name, handed back in pending for the commit
    // that gives it the target's name (DriveBackend::commitAll); empty on success, otherwise the
    // message (with the errno in pending.result when the file could not be made).
    std::string writeCopy(const CopySource& source, int targetDrive, const Components& targetDirectory,
                          const std::string& targetName, const CopyWrite& how, CopyTarget& known, PendingFile& pending);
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
    // COPY CON NAME and the like; an ASCII target gets its closing Ctrl-Z.
    int copyFromDevice(const Device& source, const std::string& targetArg, bool asciiTarget);
    // Each file's bytes written to the device (an ASCII source up to its Ctrl-Z); a join counts
    // as one file.
    int copyToDevice(const std::vector<const CopySource*>& sources, const Device& target, bool joined);

    pc::Machine& machine_;
    DriveTable& drives_;
    std::shared_ptr<const PrintSpooler> printer_;
    bool exitRequested_ = false;
    bool interactive_ = false;  // the shell runs: breaks are looked for, the prompt follows CLS
    bool screenCleared_ = false;
    bool interrupted_ = false;            // the last command was broken off
    bool echo_ = true;                    // ECHO ON: the shell shows its prompt
    bool lineBroken_ = false;             // the last line read was ended by Ctrl-C
    std::string* output_ = nullptr;       // standard output taken by a redirection or a pipe
    const std::string* input_ = nullptr;  // standard input given by one
    size_t inputPosition_ = 0;
    std::vector<std::pair<std::string, std::string>> environment_;
    std::vector<std::string> history_;
};

}  // namespace dos
