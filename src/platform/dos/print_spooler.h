// The host's print spooler "lp", started directly, never through a shell, reading what it prints
// from its standard input.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace dos {

// The host's print spooler "lp" on PATH; empty when there is none.
std::filesystem::path findPrintSpooler();
// Runs lp without a shell with the open file, read from its start, as its standard input; its
// exit status (or -1 when it could not start), with whatever it printed in output.
int runPrintSpooler(const std::filesystem::path& spooler, int file, std::string& output);
// Runs lp without a shell with data as its standard input (what goes to PRN); as above.
int runPrintSpoolerOnData(const std::filesystem::path& spooler, std::string_view data, std::string& output);

}  // namespace dos
