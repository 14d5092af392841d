// A line typed at the shell: its stages between | and their < > >> redirections, as DOS took
// them. A stage's output is held in the machine's memory and given to the next stage as its
// standard input; a redirected output goes to its file (or device) when the stage has ended, as
// one new file that takes its name only when complete. Every path stays on its drive.
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/messages.h"
#include "platform/pc/machine.h"
#include "platform/shell/interpreter.h"
#include "platform/shell/interpreter_support.h"

namespace dos {

namespace {

using namespace shell;

struct Stage {
    std::string command;
    std::string input;   // < NAME
    std::string output;  // > NAME or >> NAME
    bool append = false;
};

// Splits the line at its | into stages and takes the redirections out of each; false (with the
// message) when a redirection names nothing.
bool parseLine(std::string_view line, std::vector<Stage>& stages, bool& redirected) {
    stages.assign(1, Stage{});
    redirected = false;
    size_t i = 0;
    auto name = [&]() {
        while (i < line.size() && isBlank(line[i])) ++i;
        size_t start = i;
        while (i < line.size() && !isBlank(line[i]) && line[i] != '<' && line[i] != '>' && line[i] != '|') ++i;
        return std::string(line.substr(start, i - start));
    };
    while (i < line.size()) {
        char c = line[i];
        if (c == '|') {
            stages.emplace_back();
            redirected = true;
            ++i;
        } else if (c == '<') {
            ++i;
            stages.back().input = name();
            if (stages.back().input.empty()) return false;
            redirected = true;
        } else if (c == '>') {
            ++i;
            stages.back().append = i < line.size() && line[i] == '>';
            if (stages.back().append) ++i;
            stages.back().output = name();
            if (stages.back().output.empty()) return false;
            redirected = true;
        } else {
            stages.back().command += c;
            ++i;
        }
    }
    return true;
}

// A file written by a redirection holds DOS text: each line ends in CR LF.
std::string dosText(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

}  // namespace

// Where a redirected output goes, checked before its stage runs.
struct CommandInterpreter::RedirectTarget {
    std::optional<Device> device;
    int drive = 0;
    Components directory;
    std::string hostName;
    bool exists = false;
    Components path;
};

int CommandInterpreter::runTyped(std::string_view line) {
    std::vector<Stage> stages;
    bool redirected = false;
    if (!parseLine(line, stages, redirected)) {
        console("Syntax error\n");
        return 1;
    }
    if (!redirected) return run(line);

    std::string piped;  // the previous stage's output
    int status = 0;
    struct Restore {
        CommandInterpreter& self;
        std::string* output;
        const std::string* input;
        size_t position;
        ~Restore() {
            self.output_ = output;
            self.input_ = input;
            self.inputPosition_ = position;
        }
    } restore{*this, output_, input_, inputPosition_};

    for (size_t i = 0; i < stages.size(); ++i) {
        const Stage& stage = stages[i];
        std::string given;
        bool haveInput = i > 0;
        if (!stage.input.empty()) {
            std::optional<std::string> read = redirectedInput(stage.input);
            if (!read) return 1;
            given = std::move(*read);
            haveInput = true;
        } else if (i > 0) {
            given = std::move(piped);
        }
        RedirectTarget target;
        bool toFile = !stage.output.empty();
        if (toFile && !prepareRedirect(stage.output, target)) return 1;

        std::string captured;
        bool last = i + 1 == stages.size();
        output_ = toFile || !last ? &captured : restore.output;
        input_ = haveInput ? &given : restore.input;
        inputPosition_ = haveInput ? 0 : restore.position;
        status = run(stage.command);
        bool broken = interrupted_;
        output_ = restore.output;
        input_ = restore.input;
        inputPosition_ = restore.position;

        if (toFile && !finishRedirect(target, stage.append, captured)) return 1;
        piped = toFile ? std::string() : std::move(captured);
        if (broken) return 1;
    }
    return status;
}

std::optional<std::string> CommandInterpreter::redirectedInput(const std::string& name) {
    if (auto device = deviceOfPath(name)) {
        try {
            return readDevice(*device);
        } catch (const Interrupted&) {
            return std::nullopt;
        } catch (const Aborted&) {
            return std::nullopt;
        }
    }
    Resolved file;
    std::optional<std::string> read;
    if (drives_.resolve(name, file) == ERROR_NONE && !file.isDirectory())
        read = readWholeFile(file.drive, file.hostComponents);
    if (!read) console(std::string(FILE_NOT_FOUND) + "\n");
    return read;
}

bool CommandInterpreter::prepareRedirect(const std::string& name, RedirectTarget& target) {
    using namespace messages;
    if ((target.device = deviceOfPath(name))) return true;
    Resolved where;
    int e = drives_.resolve(name, where);
    std::string problem;
    if (e == ERROR_INVALID_DRIVE) {
        problem = INVALID_DRIVE;
    } else if (e == ERROR_NONE && where.isDirectory()) {
        problem = ACCESS_DENIED;
    } else if (e == ERROR_NONE) {
        target.exists = true;
        target.hostName = where.hostComponents.back();
        target.path = where.hostComponents;
        target.directory = where.parentComponents();
    } else if (e == ERROR_FILE_NOT_FOUND && !hasWildcards(where.missingName)) {
        target.hostName = newDosName(where.missingName);
        target.directory = where.hostComponents;
        if (target.hostName.empty()) problem = "File creation error";
    } else {
        problem = PATH_NOT_FOUND;
    }
    target.drive = where.drive;
    if (problem.empty() &&
        (!drives_.writableDirectory(target.drive, target.directory) || (target.exists && where.entry.readOnly)))
        problem = ACCESS_DENIED;
    if (!problem.empty()) console(problem + "\n");
    return problem.empty();
}

bool CommandInterpreter::finishRedirect(const RedirectTarget& target, bool append, const std::string& captured) {
    if (target.device) {
        try {
            writeDevice(*target.device, captured);
        } catch (const Aborted&) {
            return false;
        }
        return true;
    }
    std::string data;
    if (append && target.exists) {
        data = readWholeFile(target.drive, target.path).value_or(std::string());
        // The text so far ends at its Ctrl-Z; what is added follows the text.
        if (size_t z = data.find('\x1A'); z != std::string::npos) data.resize(z);
    }
    data += dosText(captured);
    std::string problem = writeNewFile(target.drive, target.directory, target.hostName, data);
    if (!problem.empty()) console(problem + "\n");
    return problem.empty();
}

}  // namespace dos
