// The machine's hooks and the software installed through them: the hardware alone answers no
// BIOS or DOS call; the firmware and DOS answer while installed and take their answers back when
// they go; DOS hands command lines to its command processor and disk images and printing to the
// backends it was given.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/backends.h"
#include "platform/dos/dos.h"
#include "platform/firmware/firmware.h"
#include "platform/pc/machine.h"
#include "platform/system.h"
#include "support/run.h"

namespace {

namespace fs = std::filesystem;

// A fresh machine that writes its standard output and trace nowhere.
struct BareMachine {
    pc::Machine machine{pc::MachineConfig{}};
    std::vector<std::string> trace;
    BareMachine() {
        machine.setStandardOutputSink([](std::string_view) {});
        machine.setTraceSink([this](const std::string& line) { trace.push_back(line); });
    }
};

// What an interrupt call leaves in AX, CX and the carry.
struct Answer {
    uint16_t ax, cx;
    bool carry;
};
Answer call(pc::Machine& machine, uint8_t number, uint16_t ax) {
    pc::Registers r;
    r.ax = ax;
    r.cx = 0xBEEF;
    machine.interrupt(number, r);
    return {r.ax, r.cx, r.carry};
}

constexpr uint16_t GET_VIDEO_MODE = 0x0F00;     // 10h: AL = the mode
constexpr uint16_t KEY_STATUS = 0x0100;         // 16h: ZF clear when a key waits
constexpr uint16_t MOUSE_RESET = 0x0000;        // 33h: AX = FFFFh when a driver is there
constexpr uint16_t DOS_CURRENT_DRIVE = 0x1900;  // 21h: AL = the drive

}  // namespace

TEST(machineHooks, the_hardware_alone_answers_no_bios_driver_or_dos_call) {
    BareMachine bare;
    for (auto [number, ax] : {std::pair<uint8_t, uint16_t>{0x10, GET_VIDEO_MODE},
                              {0x16, KEY_STATUS},
                              {0x21, DOS_CURRENT_DRIVE},
                              {0x33, MOUSE_RESET}}) {
        const Answer a = call(bare.machine, number, ax);
        EXPECT_EQ(a.ax, ax) << int(number);
        EXPECT_EQ(a.cx, 0xBEEF) << int(number);
    }
    // The memory answers are the system board's own.
    EXPECT_EQ(call(bare.machine, 0x12, 0).ax, 639);
    // Keys and mouse reports reach no driver; standard output reaches no console.
    bare.machine.pushKey('a', 0x1E);
    bare.machine.mouse().moveTo(10, 10);
    bare.machine.mouse().press();
    bare.machine.standardOutput("nothing on the console\r\n");
    EXPECT_EQ(bare.machine.resident(pc::Resident::Firmware), nullptr);
    EXPECT_EQ(bare.machine.resident(pc::Resident::OperatingSystem), nullptr);
}

TEST(machineHooks, idle_steps_run_in_order_at_every_idle_point_and_at_the_end_until_taken_back) {
    BareMachine bare;
    std::string ran;
    const size_t first = bare.machine.addIdleHook([&] { ran += "1"; });
    bare.machine.addIdleHook([&] { ran += "2"; });
    bare.machine.idle();
    EXPECT_EQ(ran, "12");
    bare.machine.removeIdleHook(first);
    bare.machine.removeIdleHook(99);  // none such: nothing happens
    bare.machine.idle();
    EXPECT_EQ(ran, "122");
    try {
        bare.machine.terminate(3);
        FAIL() << "terminate returned";
    } catch (const pc::ProgramEnded& ended) {
        EXPECT_EQ(ended.status, 3);
    }
    EXPECT_EQ(ran, "1222");
    ASSERT_FALSE(bare.trace.empty());
    EXPECT_EQ(bare.trace.back(), "exit 3");
}

TEST(firmware, answers_its_interrupts_and_hears_the_keyboard_and_mouse_only_while_installed) {
    BareMachine bare;
    pc::Machine& machine = bare.machine;
    {
        pc::Firmware firmware(machine);
        EXPECT_EQ(&pc::firmwareOf(machine), &firmware);
        EXPECT_EQ(call(machine, 0x10, GET_VIDEO_MODE).ax & 0xFF, 0x03);  // the text mode at start
        EXPECT_EQ(call(machine, 0x33, MOUSE_RESET).ax, 0xFFFF);
        machine.pushKey('a', 0x1E);
        EXPECT_EQ(firmware.keyboard().queued(), 1u);
        machine.mouse().moveTo(100, 50);
        machine.mouse().press();
        EXPECT_TRUE(firmware.mouse().state().leftDown);
        EXPECT_EQ(firmware.mouse().state().x, 100);
        machine.standardOutput("A");
        EXPECT_EQ(machine.peek(0xB8000), 'A');  // through the video BIOS's teletype
    }
    // Gone: the calls return as they came, and the keyboard and mouse reach nothing.
    EXPECT_EQ(call(machine, 0x10, GET_VIDEO_MODE).ax, GET_VIDEO_MODE);
    EXPECT_EQ(call(machine, 0x33, MOUSE_RESET).ax, MOUSE_RESET);
    EXPECT_EQ(machine.resident(pc::Resident::Firmware), nullptr);
    machine.pushKey('b', 0x30);
    machine.mouse().release();
}

TEST(dosInstall, answers_interrupt_21h_and_settles_at_idle_points_only_while_installed) {
    BareMachine bare;
    pc::Machine& machine = bare.machine;
    pc::Firmware firmware(machine);
    const fs::path c = testing_support::freshDir("-c");
    {
        dos::Dos dos(machine, dos::Backends{});
        EXPECT_EQ(&dos::of(machine), &dos);
        ASSERT_EQ(dos.mount('C', c), "");
        dos.selectDrive(2);
        EXPECT_EQ(call(machine, 0x21, DOS_CURRENT_DRIVE).ax & 0xFF, 2);
        machine.idle();  // DOS's settle step runs here; with nothing pending it does nothing
    }
    EXPECT_EQ(call(machine, 0x21, DOS_CURRENT_DRIVE).ax, DOS_CURRENT_DRIVE);
    EXPECT_EQ(machine.resident(pc::Resident::OperatingSystem), nullptr);
    machine.idle();  // the settle step went with DOS
}

TEST(dosInstall, without_a_command_processor_or_an_image_backend_commands_and_images_fail_plainly) {
    BareMachine bare;
    pc::Firmware firmware(bare.machine);
    dos::Dos dos(bare.machine, dos::Backends{});
    ASSERT_EQ(dos.mount('C', testing_support::freshDir("-c")), "");
    EXPECT_NE(dos.runCommandLine("dir"), 0);
    EXPECT_EQ(dos.spawn("c:\\command.com", "command"), -1);
    dos::ImageName image;
    image.file = "disk.img";
    EXPECT_EQ(dos.mountImage('D', image), "disk images cannot be read here");
    EXPECT_FALSE(dos.mounted('D'));
}

namespace {

// A print spooler that keeps what it is handed; and an image backend that refuses with a word
// of its own.
struct RecordingSpooler : dos::PrintSpooler {
    mutable std::vector<std::string> files;
    mutable std::string data;
    fs::path find() const override { return "/nowhere/spooler"; }
    // The spooler is handed the open file, never a path: what it holds is what it prints.
    int printFile(const fs::path& spooler, int file, std::string&) const override {
        std::string bytes(4096, '\0');
        ssize_t n = ::pread(file, bytes.data(), bytes.size(), 0);
        bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
        files.push_back(spooler.string() + " " + bytes);
        return 0;
    }
    int printData(const fs::path&, std::string_view d, std::string&) const override {
        data += d;
        return 0;
    }
};

}  // namespace

TEST(dosInstall, hands_disk_images_and_printing_to_the_backends_the_front_end_gave) {
    auto spooler = std::make_shared<RecordingSpooler>();
    std::vector<std::string> opened;
    dos::Backends backends{[&](const dos::ImageName& wanted, std::string& error) -> std::shared_ptr<dos::DriveBackend> {
                               opened.push_back(wanted.file.string());
                               error = "not in this front end";
                               return nullptr;
                           },
                           spooler};
    platform::System system(pc::MachineConfig{}, backends);
    system.setStandardOutputSink([](std::string_view) {});
    const fs::path c = testing_support::freshDir("-c");
    std::ofstream(c / "NOTE.TXT", std::ios::binary) << "to paper\r\n";
    ASSERT_EQ(system.dos().mount('C', c), "");
    system.dos().selectDrive(2);

    dos::ImageName image;
    image.file = "floppy.img";
    EXPECT_EQ(system.dos().mountImage('D', image), "not in this front end");
    EXPECT_EQ(opened, std::vector<std::string>{"floppy.img"});

    EXPECT_EQ(system.dos().runCommandLine("PRINT C:\\NOTE.TXT"), 0);
    EXPECT_EQ(spooler->files, std::vector<std::string>{"/nowhere/spooler to paper\r\n"});
    EXPECT_EQ(system.dos().runCommandLine("COPY C:\\NOTE.TXT PRN"), 0);
    EXPECT_EQ(spooler->data, "to paper\r\n");
}
