// The simulated PC a test drives in-process (the machine with its firmware, DOS and shell, as the
// front ends put it together): made from `config` in SetUp (a derived fixture sets
// config in its constructor, or a test changes it and calls makeMachine() again), made the
// current machine until TearDown, its standard output and trace lines collected.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/machine.h"
#include "platform/system.h"
#include "support/test_on.h"

class MachineFixture : public ::testing::Test {
protected:
    void SetUp() override { makeMachine(); }
    void TearDown() override { pc::setCurrentMachine(nullptr); }

    // A fresh machine from config in place of the last one, current, with out and trace emptied.
    platform::System& makeMachine() {
        pc::setCurrentMachine(nullptr);
        machine_.reset();
        out.clear();
        trace.clear();
        machine_.emplace(config);
        machine_->setStandardOutputSink([this](std::string_view text) { out += text; });
        machine_->setTraceSink([this](const std::string& line) { trace.push_back(line); });
        pc::setCurrentMachine(&*machine_);
        machineMade();
        return *machine_;
    }
    // What a derived fixture does to every machine it is given (a mode set, fonts loaded...).
    virtual void machineMade() {}

    platform::System& machine() { return *machine_; }

    pc::MachineConfig config;
    std::string out;
    std::vector<std::string> trace;

private:
    std::optional<platform::System> machine_;
};
