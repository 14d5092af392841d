// The host's print spooler "lp", started directly with an argument vector, never through a shell.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace dos {

// The host's print spooler "lp" on PATH; empty when there is none.
std::filesystem::path findPrintSpooler();
// Runs lp -- hostFile without a shell; its exit status (or -1 when it could not start),
// with whatever it printed in output.
int runPrintSpooler(const std::filesystem::path& spooler, const std::filesystem::path& hostFile,
                    std::string& output);
// Runs lp without a shell with data as its standard input (what goes to PRN); as above.
int runPrintSpoolerOnData(const std::filesystem::path& spooler, std::string_view data, std::string& output);

}  // namespace dos
