// What a test process can see of another's signal handlers.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <fstream>
#include <string>

// Whether the process has handlers for the four termination signals (SigCgt of /proc's status).
inline bool catchesTerminationSignals(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) != 0) continue;
        const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
        unsigned long long wanted = 0;
        for (int n : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) wanted |= 1ull << (n - 1);
        return (caught & wanted) == wanted;
    }
    return false;
}
