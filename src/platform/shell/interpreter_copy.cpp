// COPY: files copied one to one (each into a file without a name that takes the target's name
// only when complete, in batches), or joined into one file (A+B+C, *.TXT ALL.TXT, A+B into A),
// with DOS's /A and /B: an ASCII source ends at its first Ctrl-Z, an ASCII target gets one
// Ctrl-Z at its end. Joining is ASCII unless told otherwise, a plain copy binary.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/dos/messages.h"
#include "platform/pc/machine.h"
#include "platform/shell/interpreter.h"
#include "platform/shell/interpreter_support.h"

namespace dos {

namespace {

using namespace messages;
using namespace shell;

constexpr std::string_view ONTO_ITSELF = "File cannot be copied onto itself";
constexpr std::string_view DESTINATION_LOST = "Content of destination lost before copy";
constexpr char CTRL_Z = '\x1A';

// Writes all of data; empty or DOS's words for what went wrong.
std::string writeAll(int fd, const char* data, size_t size) {
    for (size_t done = 0; done < size;) {
        ssize_t w = ::write(fd, data + done, size - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0)
            return (w == 0 || errno == ENOSPC || errno == EDQUOT) ? std::string(INSUFFICIENT_SPACE) : "Write error";
        done += static_cast<size_t>(w);
    }
    return {};
}

// Where a switch that starts at i ends ("/A", "/-Y": a slash, perhaps a minus, one letter, and
// then the end, another switch or a +); 0 when the slash is part of a name ("C:/WORD").
size_t switchEnd(const std::string& arg, size_t i) {
    if (arg[i] != '/') return 0;
    size_t letter = i + 1 < arg.size() && arg[i + 1] == '-' ? i + 2 : i + 1;
    if (letter >= arg.size() || !isAlphanumeric(arg[letter])) return 0;
    size_t end = letter + 1;
    return end == arg.size() || arg[end] == '/' || arg[end] == '+' ? end : 0;
}

}  // namespace

std::string shell::fileCountLine(int n) {
    char line[48];
    std::snprintf(line, sizeof line, "%9d file(s) copied", n);
    return line;
}

// A source name with the files it gives.
struct CommandInterpreter::CopyOperand {
    std::string name;
    CopyMode mode = CopyMode::Unset;
    bool wildcards = false;  // a pattern or a directory: any number of files
    std::string pattern;     // the pattern's last component, for pairing joined files by name
    std::vector<CopySource> files;
};

struct CommandInterpreter::CopyPlan {
    std::vector<CopyOperand> sources;
    std::optional<std::string> target;  // as typed
    CopyMode targetMode = CopyMode::Unset;
    bool plus = false;  // sources joined by +
    bool join = false;
    // Where the copies go: a directory, with a fixed name or a renaming pattern (or neither:
    // each file keeps its name), or a device.
    std::optional<Device> targetDevice;
    int targetDrive = 0;
    Components targetDirectory;
    std::string fixedName, templateName;
    int copied = 0;
};

int CommandInterpreter::copy(const Arguments& args) {
    CopyPlan plan;
    if (!parseCopy(args, plan)) return 1;
    // A device as the one source: what it gives is the one file copied.
    if (plan.sources.size() == 1 && !plan.plus)
        if (auto device = deviceOfPath(plan.sources[0].name))
            return copyFromDevice(*device, plan.target.value_or(std::string()), plan.targetMode != CopyMode::Binary);
    std::string problem = resolveCopySources(plan);
    if (problem.empty()) problem = resolveCopyTarget(plan);
    if (!problem.empty()) {
        printLine(problem);
        printLine(fileCountLine(0));
        return 1;
    }
    for (CopyOperand& operand : plan.sources)
        for (CopySource& s : operand.files)
            s.ascii = operand.mode == CopyMode::Ascii ||
                      (operand.mode == CopyMode::Unset && (plan.join || (plan.targetDevice && !s.device)));
    if (plan.targetDevice) {
        std::vector<const CopySource*> files;
        for (const CopyOperand& operand : plan.sources)
            for (const CopySource& s : operand.files) files.push_back(&s);
        return copyToDevice(files, *plan.targetDevice, plan.join);
    }
    return plan.join ? joinFiles(plan) : copyEach(plan);
}

// The command line's names, + signs and switches: the names joined by + are the sources, the
// next name the target. /A or /B holds for the name before it and every name after it.
bool CommandInterpreter::parseCopy(const Arguments& args, CopyPlan& plan) {
    CopyMode current = CopyMode::Unset;
    bool joinNext = false, afterName = false, targetTaken = false;
    std::string extra;  // a name after the target
    for (const std::string& arg : args)
        for (size_t i = 0; i < arg.size();) {
            if (arg[i] == '+') {
                joinNext = plan.plus = true;
                afterName = false;
                ++i;
                continue;
            }
            if (size_t end = switchEnd(arg, i)) {
                std::string given = arg.substr(i, end - i), upper = upperCase(given);
                if (upper == "/A" || upper == "/B") {
                    current = upper == "/A" ? CopyMode::Ascii : CopyMode::Binary;
                    if (afterName && targetTaken)
                        plan.targetMode = current;
                    else if (afterName)
                        plan.sources.back().mode = current;
                } else if (upper != "/V" && upper != "/Y" && upper != "/-Y") {
                    printLine("Invalid switch - " + given);
                    return false;
                }
                i = end;
                continue;
            }
            size_t end = i + 1;
            while (end < arg.size() && arg[end] != '+' && !switchEnd(arg, end)) ++end;
            std::string name = arg.substr(i, end - i);
            i = end;
            afterName = true;
            if (!targetTaken && (plan.sources.empty() || joinNext)) {
                plan.sources.push_back({name, current, false, {}, {}});
            } else if (!targetTaken) {
                plan.target = name;
                plan.targetMode = current;
                targetTaken = true;
            } else if (extra.empty()) {
                extra = name;
            }
            joinNext = false;
        }
    if (plan.sources.empty()) {
        printLine(REQUIRED_PARAMETER_MISSING);
        return false;
    }
    if (!extra.empty()) {
        printLine("Too many parameters - " + extra);
        return false;
    }
    // Without a target a join goes into its first file; the switches last given hold for it.
    if (!targetTaken) plan.targetMode = current;
    return true;
}

// The files of each source: one file, every plain file of a directory, the files a pattern
// matches, or a device. A join leaves out sources that give nothing; a copy needs its one.
std::string CommandInterpreter::resolveCopySources(CopyPlan& plan) {
    for (CopyOperand& operand : plan.sources) {
        if (auto device = deviceOfPath(operand.name)) {
            CopySource s;
            s.device = device;
            s.shown = upperCase(operand.name);
            operand.files.push_back(std::move(s));
            continue;
        }
        SplitPath split = splitLastComponent(operand.name);
        std::string shownDirectory = upperCase(split.directory);
        Resolved src;
        int e = drives_.resolve(operand.name, src);
        if (e == ERROR_INVALID_DRIVE) return std::string(INVALID_DRIVE);
        if (e == ERROR_PATH_NOT_FOUND) return std::string(PATH_NOT_FOUND);
        if (e == ERROR_NONE && !src.isDirectory()) {
            operand.files.push_back(
                {std::nullopt, src.drive, src.entry, src.hostComponents, shownDirectory + src.entry.dosName, false});
            continue;
        }
        if (e != ERROR_NONE && !hasWildcards(src.missingName)) continue;
        operand.wildcards = true;
        operand.pattern = e == ERROR_NONE ? "*.*" : src.missingName;
        if (e == ERROR_NONE)
            shownDirectory = upperCase(operand.name) + (operand.name.back() == '\\' || operand.name.back() == '/' ? "" : "\\");
        std::string form = searchForm(operand.pattern);
        for (const auto& entry : drives_.list(src.drive, src.hostComponents))
            if (shownUnder(entry, 0) && matchesSearch(form, entry.dosName)) {
                Components host = src.hostComponents;
                host.push_back(entry.hostName);
                operand.files.push_back(
                    {std::nullopt, src.drive, entry, std::move(host), shownDirectory + entry.dosName, false});
            }
    }
    bool none =
        std::all_of(plan.sources.begin(), plan.sources.end(), [](const CopyOperand& s) { return s.files.empty(); });
    bool missing = plan.sources[0].files.empty() && !plan.plus;
    if (none || missing) return std::string(FILE_NOT_FOUND) + " - " + plan.sources[0].name;
    return {};
}

// The target: a directory (each file keeps its name), a file name, a renaming pattern, or a
// device. Without one a copy goes into the current directory and a join into its first file.
std::string CommandInterpreter::resolveCopyTarget(CopyPlan& plan) {
    const CopySource* first = nullptr;
    for (const CopyOperand& operand : plan.sources)
        if (!first && !operand.files.empty() && !operand.files[0].device) first = &operand.files[0];
    if (!plan.target && plan.plus) {
        if (!first) return std::string(FILE_NOT_FOUND) + " - " + plan.sources[0].name;
        plan.join = true;
        plan.targetDrive = first->drive;
        plan.targetDirectory = Components(first->host.begin(), first->host.end() - 1);
        plan.fixedName = first->entry.dosName;
        return {};
    }
    std::string targetArg = plan.target.value_or(std::string());
    if ((plan.targetDevice = deviceOfPath(targetArg))) {
        plan.join = plan.plus;
        return {};
    }
    Resolved dst;
    int de = drives_.resolve(targetArg, dst);
    plan.targetDrive = dst.drive;
    if (de == ERROR_NONE && dst.isDirectory()) {
        plan.targetDirectory = dst.hostComponents;
    } else if (de == ERROR_NONE) {
        plan.targetDirectory = dst.parentComponents();
        plan.fixedName = dst.entry.dosName;
    } else if (de == ERROR_FILE_NOT_FOUND) {
        plan.targetDirectory = dst.hostComponents;
        if (hasWildcards(dst.missingName)) {
            plan.templateName = dst.missingName;
        } else {
            plan.fixedName = newDosName(dst.missingName);
            if (plan.fixedName.empty()) return "Invalid filename - " + targetArg;
        }
    } else if (de == ERROR_INVALID_DRIVE) {
        return std::string(INVALID_DRIVE);
    } else {
        return std::string(INVALID_DIRECTORY);
    }
    // Several files into one named file are joined.
    plan.join = plan.plus || (plan.sources[0].wildcards && !plan.fixedName.empty());
    if (plan.join && plan.fixedName.empty() && plan.templateName.empty()) {
        if (!first) return std::string(FILE_NOT_FOUND) + " - " + plan.sources[0].name;
        plan.fixedName = first->entry.dosName;
    }
    return {};
}

// A plain COPY's files on their way: those written and waiting for their names, what has been
// found of the target directory, the first problem.
struct CommandInterpreter::CopyBatch {
    explicit CopyBatch(const std::vector<DirEntry>& entries) : existing(entries) {}
    TargetNames existing;  // the target directory, read once; the copies are added as they are made
    DriveBackend* targetFiles = nullptr;
    std::vector<PendingFile> files;
    std::vector<std::string> shown;
    uint64_t bytes = 0;
    CopyTarget known;
    std::string problem;
    bool several = false;  // the sources are listed as they are copied
    int copied = 0;
};

// The files are written in batches: a batch's data goes to the disk in one flush, then each
// file takes its name, and its source is shown as it does.
bool CommandInterpreter::commitCopyBatch(CopyBatch& b) {
    b.known.checked = false;
    b.targetFiles->commitAll(b.files);
    for (size_t i = 0; i < b.files.size() && b.problem.empty(); ++i) {
        if (b.several) printLine(b.shown[i]);
        b.problem = commitProblem(b.files[i].result);
        if (b.problem.empty()) ++b.copied;
    }
    b.files.clear();
    b.shown.clear();
    b.bytes = 0;
    return b.problem.empty();
}

// Ends the batch at a problem with this source: the files before it are committed first, and
// the source is named when it is one of several.
void CommandInterpreter::failCopyBatch(CopyBatch& b, const CopySource& s, std::string problem, bool named) {
    if (!commitCopyBatch(b)) return;
    if (named && b.several) printLine(s.shown);
    b.problem = std::move(problem);
}

int CommandInterpreter::copyEach(CopyPlan& plan) {
    const CopyOperand& operand = plan.sources[0];
    CopyBatch b(drives_.list(plan.targetDrive, plan.targetDirectory));
    b.targetFiles = drives_.files(plan.targetDrive);
    b.several = operand.wildcards;
    bool asciiTarget = plan.targetMode == CopyMode::Ascii;
    for (const CopySource& s : operand.files) {
        breakPoint();
        bool sameDirectory =
            s.drive == plan.targetDrive && Components(s.host.begin(), s.host.end() - 1) == plan.targetDirectory;
        // A source that an earlier copy of the batch replaces is read once that copy is there.
        if (sameDirectory &&
            std::any_of(b.files.begin(), b.files.end(),
                        [&](const PendingFile& p) { return p.name == s.entry.hostName; }) &&
            !commitCopyBatch(b))
            break;
        if (!copyOne(plan, b, s, asciiTarget)) break;
        if ((b.files.size() >= COPY_BATCH_FILES || b.bytes >= COPY_BATCH_BYTES) && !commitCopyBatch(b)) break;
    }
    // As on DOS, the files copied before the disk filled stay, and are counted.
    if (b.problem.empty()) commitCopyBatch(b);
    if (!b.problem.empty()) printLine(b.problem);
    printLine(fileCountLine(b.copied));
    return b.problem.empty() && b.copied > 0 ? 0 : 1;
}

// One source into the batch; false when the copy ends here (b.problem says why).
bool CommandInterpreter::copyOne(const CopyPlan& plan, CopyBatch& b, const CopySource& s, bool asciiTarget) {
    std::string name = !plan.fixedName.empty()      ? plan.fixedName
                       : !plan.templateName.empty() ? applyTemplate(plan.templateName, s.entry.dosName)
                                                    : s.entry.dosName;
    const DirEntry* there = b.existing.named(name);
    std::string targetName = there ? there->hostName : name;
    Components target = plan.targetDirectory;
    target.push_back(targetName);
    // A target the directory did not hold when read is not the source (a source of the same
    // directory would be there).
    if (there && there->directory) {
        failCopyBatch(b, s, "File creation error", false);
        return false;
    }
    if (there && sameFile(s.drive, s.host, plan.targetDrive, target)) {
        failCopyBatch(b, s, std::string(ONTO_ITSELF), false);
        return false;
    }
    // A host file that the target name reaches only as its alias is some other file: it stays.
    if (there && reachedThroughAlias(*there)) {
        failCopyBatch(b, s, std::string(ACCESS_DENIED), true);
        return false;
    }
    CopyWrite how{s.ascii, asciiTarget, there != nullptr};
    PendingFile pending;
    std::string written = writeCopy(s, plan.targetDrive, plan.targetDirectory, targetName, how, b.known, pending);
    if (!written.empty() && (pending.result == EMFILE || pending.result == ENFILE) && !b.files.empty()) {
        // Out of descriptors with files waiting: those are committed first.
        if (!commitCopyBatch(b)) return false;
        written = writeCopy(s, plan.targetDrive, plan.targetDirectory, targetName, how, b.known, pending);
    }
    if (!written.empty()) {
        failCopyBatch(b, s, written, true);
        return false;
    }
    b.bytes += s.entry.size;
    b.files.push_back(std::move(pending));
    b.shown.push_back(s.shown);
    if (!there) b.existing.add(targetName);
    return true;
}

// The joined files a join makes: one, or with a renaming pattern as the target one for each
// file of the first source, joined with the files of the other sources of the same name.
std::vector<CommandInterpreter::JoinJob> CommandInterpreter::joinJobs(const CopyPlan& plan) {
    std::vector<JoinJob> jobs;
    if (plan.templateName.empty()) {
        JoinJob one{{}, plan.fixedName};
        for (const CopyOperand& operand : plan.sources)
            for (const CopySource& f : operand.files) one.parts.push_back(&f);
        jobs.push_back(std::move(one));
        return jobs;
    }
    for (const CopySource& lead : plan.sources[0].files) {
        if (lead.device) continue;
        JoinJob job{{&lead}, applyTemplate(plan.templateName, lead.entry.dosName)};
        for (size_t k = 1; k < plan.sources.size(); ++k) {
            const CopyOperand& operand = plan.sources[k];
            std::string wanted = operand.wildcards ? applyTemplate(operand.pattern, lead.entry.dosName) : std::string();
            for (const CopySource& f : operand.files)
                if (!operand.wildcards || f.entry.dosName == wanted) job.parts.push_back(&f);
        }
        jobs.push_back(std::move(job));
    }
    return jobs;
}

int CommandInterpreter::joinFiles(CopyPlan& plan) {
    std::vector<JoinJob> jobs = joinJobs(plan);
    TargetNames existing(drives_.list(plan.targetDrive, plan.targetDirectory));
    bool asciiTarget = plan.targetMode != CopyMode::Binary;
    std::string problem = jobs.empty() ? std::string(FILE_NOT_FOUND) + " - " + plan.sources[0].name : std::string();
    bool failed = !problem.empty();
    for (const JoinJob& job : jobs) {
        if (!joinOne(plan, existing, job, asciiTarget, problem)) {
            failed = true;
            break;
        }
        ++plan.copied;
    }
    // A full disk takes back the files this command joined before, where the drive can.
    if (problem == INSUFFICIENT_SPACE) drives_.files(plan.targetDrive)->abandonCommand();
    if (!problem.empty()) printLine(problem);
    printLine(fileCountLine(plan.copied));
    return failed || plan.copied == 0 ? 1 : 0;
}

// Checks the target of one joined file; empty when it may be written.
std::string CommandInterpreter::joinTargetProblem(const CopyPlan& plan, const DirEntry* there, const JoinJob& job,
                                                  const Components& target) {
    if (there && there->directory) return "File creation error";
    // A host file that the target name reaches only as its alias is some other file: it stays.
    if (there && reachedThroughAlias(*there)) return std::string(ACCESS_DENIED);
    if (!drives_.writableDirectory(plan.targetDrive, plan.targetDirectory)) return std::string(ACCESS_DENIED);
    DriveBackend* files = drives_.files(plan.targetDrive);
    if (auto info = there ? files->stat(target) : std::nullopt; info && (info->mode & 0222) == 0)
        return std::string(ACCESS_DENIED);
    uint64_t total = 1;
    for (const CopySource* part : job.parts) total += part->entry.size;
    if (auto space = files->freeSpace(plan.targetDirectory); space && *space < total)
        return std::string(INSUFFICIENT_SPACE);
    return {};
}

// Writes one joined file, listing its sources as they are read; false with the problem (empty
// when the user chose Fail at a device) when it was not made.
bool CommandInterpreter::joinOne(const CopyPlan& plan, TargetNames& existing, const JoinJob& job, bool asciiTarget,
                                 std::string& problem) {
    const DirEntry* there = existing.named(job.name);
    std::string targetName = there ? there->hostName : job.name;
    Components target = plan.targetDirectory;
    target.push_back(targetName);
    problem = joinTargetProblem(plan, there, job, target);
    if (!problem.empty()) return false;
    std::unique_ptr<NewFile> out = drives_.files(plan.targetDrive)->createFile(plan.targetDirectory);
    if (!out) {
        problem = errno == ENOSPC ? std::string(INSUFFICIENT_SPACE) : std::string(ACCESS_DENIED);
        return false;
    }
    for (size_t i = 0; i < job.parts.size() && problem.empty(); ++i) {
        const CopySource& part = *job.parts[i];
        breakPoint();
        printLine(part.shown);
        if (part.device) {
            std::optional<std::string> data = readDevice(*part.device);
            if (!data) return false;
            if (size_t z = data->find(CTRL_Z); part.ascii && z != std::string::npos) data->resize(z);
            problem = writeAll(out->fd(), data->data(), data->size());
            continue;
        }
        // The target as a later source: DOS has emptied it by then, so it adds nothing.
        if (i > 0 && there && sameFile(part.drive, part.host, plan.targetDrive, target)) {
            printLine(DESTINATION_LOST);
            continue;
        }
        Fd in = drives_.files(part.drive)->openRead(part.host);
        if (!in)
            problem = errno == EACCES ? std::string(ACCESS_DENIED) : std::string(FILE_NOT_FOUND) + " - " + part.shown;
        else
            problem = appendFile(in.get(), out->fd(), part.ascii);
    }
    if (problem.empty() && asciiTarget) problem = writeAll(out->fd(), &CTRL_Z, 1);
    if (problem.empty()) problem = commitProblem(out->commit(targetName, 0644));
    if (!problem.empty()) return false;
    if (!there) existing.add(targetName);
    return true;
}

// Streams a file onto out; an ASCII source stops at its first Ctrl-Z. Empty or the problem.
std::string CommandInterpreter::appendFile(int in, int out, bool ascii) {
    char block[64 * 1024];
    for (;;) {
        ssize_t n = ::read(in, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return "Read error";
        if (n == 0) return {};
        machine_.noteProgress();
        const void* end = ascii ? std::memchr(block, CTRL_Z, static_cast<size_t>(n)) : nullptr;
        size_t length = end ? static_cast<size_t>(static_cast<const char*>(end) - block) : static_cast<size_t>(n);
        if (std::string problem = writeAll(out, block, length); !problem.empty()) return problem;
        if (end) return {};
    }
}

std::string CommandInterpreter::commitProblem(int e) {
    if (e == ENOSPC || e == EDQUOT) return std::string(INSUFFICIENT_SPACE);
    if (e == EIO) return "Write error";
    if (e != 0) return "File creation error";
    return {};
}

std::string CommandInterpreter::writeCopy(const CopySource& source, int targetDrive, const Components& targetDirectory,
                                          const std::string& targetName, const CopyWrite& how, CopyTarget& known,
                                          PendingFile& pending) {
    DriveBackend* targetFiles = drives_.files(targetDrive);
    if (!known.checked) {
        if (!drives_.writableDirectory(targetDrive, targetDirectory)) return std::string(ACCESS_DENIED);
        known.space.reset();
    }
    if (how.targetMayExist) {
        Components target = targetDirectory;
        target.push_back(targetName);
        if (auto there = targetFiles->stat(target); there && (there->mode & 0222) == 0)
            return std::string(ACCESS_DENIED);
    }
    Fd in = drives_.files(source.drive)->openRead(source.host);
    if (!in && errno == EACCES) return std::string(ACCESS_DENIED);
    struct stat st {};
    if (!in || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return "File not found - " + (source.host.empty() ? std::string() : source.host.back());
    if (!known.checked) known.space = targetFiles->freeSpace(targetDirectory);
    known.checked = true;
    auto size = static_cast<uint64_t>(st.st_size) + (how.asciiTarget ? 1 : 0);
    if (known.space && *known.space < size) return std::string(INSUFFICIENT_SPACE);
    if (known.space) *known.space -= size;

    // The copy is written without a name and takes the target's only when complete.
    std::unique_ptr<NewFile> out = targetFiles->createFile(targetDirectory);
    if (!out) {
        pending.result = errno;
        return errno == ENOSPC ? std::string(INSUFFICIENT_SPACE) : std::string(ACCESS_DENIED);
    }
    std::string problem = appendFile(in.get(), out->fd(), how.asciiSource);
    if (problem.empty() && how.asciiTarget) problem = writeAll(out->fd(), &CTRL_Z, 1);
    if (!problem.empty()) return problem;
    // DOS keeps the source's date and time on the copy.
    pending.file = std::move(out);
    pending.name = targetName;
    pending.mode = 0644;
    pending.hasTimes = true;
    pending.times[0] = st.st_atim;
    pending.times[1] = st.st_mtim;
    pending.result = 0;
    return {};
}

bool CommandInterpreter::sameFile(int driveA, const Components& a, int driveB, const Components& b) {
    std::optional<FileInfo> one = drives_.files(driveA)->stat(a), other = drives_.files(driveB)->stat(b);
    return one && other && one->sameFileAs(*other);
}

}  // namespace dos
