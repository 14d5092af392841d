// A simulated PC in the test process with fixture drives on host folders, for calling
// its DOS directly; standard output and trace lines are collected.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "support/machine_fixture.h"
#include "support/run.h"

// While it lives, the calling thread is refused what the host's permission bits refuse, also
// when the tests run as root: the capabilities that override file permissions are taken out of
// its effective set and put back afterwards.
class PermissionsEnforced {
public:
    PermissionsEnforced() {
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        changed_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~PermissionsEnforced() {
        if (changed_) ::syscall(SYS_capset, &header_, saved_);
    }
    PermissionsEnforced(const PermissionsEnforced&) = delete;
    PermissionsEnforced& operator=(const PermissionsEnforced&) = delete;
    // True when this file (of mode 000) cannot be opened for reading now.
    static bool refused(const std::filesystem::path& file) {
        int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return true;
        ::close(fd);
        return false;
    }

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool changed_ = false;
};

class DosMachine : public MachineFixture {
protected:
    void SetUp() override {
        MachineFixture::SetUp();
        root = testing_support::freshDir("");
        std::filesystem::create_directories(root / "a");
        std::filesystem::create_directories(root / "c");
        ASSERT_EQ(dos().mount('A', root / "a"), "");
        ASSERT_EQ(dos().mount('C', root / "c"), "");
        dos().selectDrive(0);
    }

    dos::Dos& dos() { return machine().dos(); }

    // Writes a fixture file (folders made as needed) under the test's folder.
    void write(const std::string& relative, const std::string& bytes) {
        std::filesystem::path p = root / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    std::string read(const std::string& relative) { return testing_support::readFile(root / relative); }
    bool exists(const std::string& relative) { return std::filesystem::exists(root / relative); }

    std::string currentDirectory(int drive = 0) {
        char buffer[64];
        return dos().getCurrentDirectory(drive, buffer) == 0 ? std::string(buffer) : std::string("<error>");
    }
    // Runs one command line and returns what it printed.
    // One command line, then the program waits (what it wrote lands on disk images then).
    std::string command(const std::string& line, int* status = nullptr) {
        out.clear();
        int s = dos().runCommandLine(line);
        dos().settle();
        if (status) *status = s;
        return out;
    }

    std::filesystem::path root;
};
