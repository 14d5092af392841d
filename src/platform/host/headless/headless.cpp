#include "platform/host/headless/headless.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/firmware/firmware.h"
#include "platform/firmware/keyboard.h"
#include "platform/host/cli.h"
#include "platform/host/program_runner.h"
#include "platform/host/signals.h"
#include "platform/host/user_input.h"
#include "platform/pc/frame.h"

namespace host {

namespace {

constexpr uint64_t FRAME_NS = pc::Vga::FRAME_NS;  // a script's "wait" counts frames
// A termination signal unwinds at the next idle point; a program busy for longer than this is
// ended without unwinding, its temporary folders removed all the same.
constexpr auto SIGNAL_GRACE = std::chrono::seconds(2);

class HeadlessHost : public pc::Harness {
public:
    HeadlessHost(pc::Machine& machine, const Script& script) : machine_(machine), script_(script) {}

    int currentLine() const { return line_.load(); }

    bool outputFailed() const { return outputFailed_; }

    // The first command of the script that did not run to its end: the program ended before
    // it, or before it had read all the keys of a key command (typed ahead into the BIOS buffer
    // or still waiting for room there). Nullptr when all ran.
    const ScriptCommand* firstCommandNotRun() {
        bool keysLeft = keyIndex_ < pendingKeys_.size() || pc::firmwareOf(machine_).keyboard().queued() > 0;
        if (keysLeft && next_ > 0 && script_.commands[next_ - 1].kind == ScriptCommand::Kind::Keys)
            return &script_.commands[next_ - 1];
        return next_ < script_.commands.size() ? &script_.commands[next_] : nullptr;
    }

    void idle() override {
        // A termination signal ends the run here, through the program's normal unwinding.
        if (int n = pendingTerminationSignal()) throw pc::ProgramEnded{signalStatus(n)};
        // A pending wait lets virtual time pass, a frame at each idle point.
        if (waitUntil_ > 0) {
            uint64_t now = machine_.nowNs();
            if (now < waitUntil_) {
                machine_.advanceVirtual(std::min(FRAME_NS, waitUntil_ - now));
                if (machine_.nowNs() < waitUntil_) return;
            }
            waitUntil_ = 0;
        }
        if (pendingRelease_) {
            pendingRelease_ = false;
            machine_.mouse().release();
            return;
        }
        // The keys of a line not yet in the buffer go in as it has room; the next command waits
        // until all of them are in.
        if (keyIndex_ < pendingKeys_.size() && typeAhead()) return;
        // Commands that need no running program (snap, dump) run back to back.
        while (next_ < script_.commands.size()) {
            const ScriptCommand& cmd = script_.commands[next_++];
            line_ = cmd.line;
            switch (cmd.kind) {
            case ScriptCommand::Kind::Keys:
                pendingKeys_.erase(pendingKeys_.begin(), pendingKeys_.begin() + static_cast<long>(keyIndex_));
                pendingKeys_.insert(pendingKeys_.end(), cmd.keys.begin(), cmd.keys.end());
                keyIndex_ = 0;
                if (typeAhead()) return;
                continue;
            case ScriptCommand::Kind::Move: machine_.mouse().moveTo(cmd.x, cmd.y); return;
            case ScriptCommand::Kind::Press: machine_.mouse().press(); return;
            case ScriptCommand::Kind::Release: machine_.mouse().release(); return;
            case ScriptCommand::Kind::Click:
                machine_.mouse().moveTo(cmd.x, cmd.y);
                machine_.mouse().press();
                pendingRelease_ = true;
                return;
            case ScriptCommand::Kind::Wait:
                if (cmd.frames == 0) continue;
                waitUntil_ = machine_.nowNs() + static_cast<uint64_t>(cmd.frames) * FRAME_NS;
                machine_.advanceVirtual(FRAME_NS);
                return;
            case ScriptCommand::Kind::Snap: {
                pc::composeFrame(machine_.vga(), frame_, true);
                std::string err = pc::writePng(cmd.path, frame_);
                if (!err.empty()) report(cmd.line, err);
                continue;
            }
            case ScriptCommand::Kind::Dump: {
                std::string err = pc::writeDump(cmd.path, machine_.vga());
                if (!err.empty()) report(cmd.line, err);
                continue;
            }
            }
        }
        // The script has ended while the program still runs.
        const std::string where = script_.file.empty() ? std::string("the script") : script_.file;
        if (script_.commands.empty())
            std::fprintf(stderr, "torv2util: %s: the script has no commands; the program still ran\n",
                         printable(where).c_str());
        else
            std::fprintf(stderr, "torv2util: %s:%d: the script ended here while the program still ran\n",
                         printable(where).c_str(), script_.commands.back().line);
        throw pc::ProgramEnded{STATUS_SCRIPT_ENDED};
    }

private:
    // Puts the line's waiting keys into the BIOS buffer together, as many as it holds (a PC's
    // keeps 15 typed ahead); false when there was no room for any.
    bool typeAhead() {
        size_t before = keyIndex_;
        const pc::KeyboardBios& bios = pc::firmwareOf(machine_).keyboard();
        while (keyIndex_ < pendingKeys_.size() && bios.queued() < pc::KeyboardBios::BUFFER_KEYS) {
            const Keystroke& k = pendingKeys_[keyIndex_++];
            machine_.pushKey(k.character, k.scan);
        }
        return keyIndex_ > before;
    }

    void report(int line, const std::string& err) {
        std::fprintf(stderr, "torv2util: script line %d: %s\n", line, printable(err).c_str());
        outputFailed_ = true;
    }

    pc::Machine& machine_;
    const Script& script_;
    size_t next_ = 0;
    std::vector<Keystroke> pendingKeys_;
    size_t keyIndex_ = 0;
    bool pendingRelease_ = false;
    uint64_t waitUntil_ = 0;
    pc::Frame frame_;
    std::atomic<int> line_{0};
    bool outputFailed_ = false;
};

}  // namespace

bool checkScriptOutputs(const Script& script, std::string& error) {
    namespace fs = std::filesystem;
    for (const auto& cmd : script.commands) {
        if (cmd.kind != ScriptCommand::Kind::Snap && cmd.kind != ScriptCommand::Kind::Dump) continue;
        fs::path p(cmd.path);
        fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
        std::error_code ec;
        if (!fs::is_directory(dir, ec) || access(dir.c_str(), W_OK) != 0 || fs::is_directory(p, ec)) {
            error = "script line " + std::to_string(cmd.line) + ": cannot write '" + cmd.path + "'";
            return false;
        }
    }
    return true;
}

int runHeadless(const Program& program, pc::Machine& machine, const Script& script,
                std::chrono::milliseconds hangLimit) {
    HeadlessHost host(machine, script);
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    // The watchdog: a program that neither reaches an idle point nor gets on with a DOS
    // operation (a file opened, listed or written, a line of output) for hangLimit has hung. A
    // long operation that keeps moving (a big COPY, a TYPE of a large file) is left to finish.
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(m);
        uint64_t seen = machine.progressCount();
        auto since = std::chrono::steady_clock::now();
        auto signalled = std::chrono::steady_clock::time_point();
        while (!done) {
            cv.wait_for(lock, std::chrono::milliseconds(100));
            if (done) break;
            if (int n = pendingTerminationSignal()) {
                if (signalled == std::chrono::steady_clock::time_point()) signalled = std::chrono::steady_clock::now();
                if (std::chrono::steady_clock::now() - signalled > SIGNAL_GRACE) {
                    std::fflush(stdout);
                    _exit(signalStatus(n));
                }
            }
            uint64_t now = machine.progressCount();
            if (now != seen) {
                seen = now;
                since = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - since > hangLimit) {
                auto seconds = std::chrono::duration_cast<std::chrono::seconds>(hangLimit).count();
                std::fprintf(stderr,
                             "torv2util: script line %d: the program stopped waiting for input; ended after %lld s\n",
                             host.currentLine(), static_cast<long long>(seconds));
                std::fflush(stdout);
                std::fflush(stderr);
                _exit(STATUS_HANG);
            }
        }
    });
    int status = runProgram(program, machine, host);
    if (status < 128) {
        if (const ScriptCommand* left = host.firstCommandNotRun()) {
            const std::string where = script.file.empty() ? std::string("script line ") : script.file + ":";
            std::fprintf(stderr, "torv2util: %s%d: the program ended before this command ran: %s\n",
                         printable(where).c_str(), left->line, printable(left->text).c_str());
            if (status == 0) status = STATUS_PROGRAM_ENDED_FIRST;
        }
    }
    if (host.outputFailed() && status < 128) status = STATUS_OUTPUT_FAILED;
    {
        std::lock_guard<std::mutex> lock(m);
        done = true;
    }
    cv.notify_all();
    watchdog.join();
    return status;
}

}  // namespace host
