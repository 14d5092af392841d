// Interrupt 21h: the DOS functions by register, over the Dos object and the machine's
// keyboard, console and clock.
#include <ctime>

#include "platform/dos/dos.h"
#include "platform/firmware/firmware.h"
#include "platform/pc/machine.h"

namespace dos {

namespace {

// Interrupt 21h functions (in AH).
constexpr uint8_t DIRECT_CONSOLE = 0x06;
constexpr uint8_t READ_KEY_NO_ECHO_RAW = 0x07;
constexpr uint8_t READ_KEY_NO_ECHO = 0x08;
constexpr uint8_t INPUT_STATUS = 0x0B;
constexpr uint8_t SELECT_DRIVE = 0x0E;
constexpr uint8_t CURRENT_DRIVE = 0x19;
constexpr uint8_t GET_DATE = 0x2A;
constexpr uint8_t GET_TIME = 0x2C;
constexpr uint8_t GET_VECTOR = 0x35;
constexpr uint8_t EXIT = 0x4C;

// 06h with DL = FFh reads a key instead of writing one.
constexpr uint8_t DIRECT_CONSOLE_INPUT = 0xFF;
constexpr uint8_t BEL = 0x07;
// Select drive answers the number of drive letters (LASTDRIVE=Z).
constexpr uint8_t DRIVE_LETTERS = 26;

}  // namespace

uint8_t Dos::readKey() { return pc::firmwareOf(machine_).keyboard().readDos(); }

// An empty queue gives the machine one idle turn before the queue is asked again, so a key that
// arrives during that turn is reported by this same call rather than by the next one.
bool Dos::inputStatus() {
    if (!pc::firmwareOf(machine_).keyboard().dosPending()) machine_.idle();
    return pc::firmwareOf(machine_).keyboard().dosPending();
}

// The seconds are split with gmtime_r, so the host's time zone plays no part here; any local
// offset must already be in wallClockSeconds. tm counts years from 1900 and months from 0, so 95
// and 11 become 1995 and 12.
void Dos::getDateTime(DosDateTime* now) {
    time_t t = static_cast<time_t>(machine_.wallClockSeconds());
    struct tm b {};
    gmtime_r(&t, &b);
    now->year = static_cast<uint16_t>(b.tm_year + 1900);
    now->month = static_cast<uint8_t>(b.tm_mon + 1);
    now->day = static_cast<uint8_t>(b.tm_mday);
    now->weekday = static_cast<uint8_t>(b.tm_wday);
    now->hour = static_cast<uint8_t>(b.tm_hour);
    now->minute = static_cast<uint8_t>(b.tm_min);
    now->second = static_cast<uint8_t>(b.tm_sec);
    // 10,000,000 ns make one hundredth, and the division truncates: 987,654,321 ns gives 98.
    now->hundredths = static_cast<uint8_t>(machine_.wallClockNanoFraction() / 10'000'000u);
}

void Dos::exit(int status) { machine_.terminate(status); }

void Dos::interrupt21(pc::Registers& r) {
    switch (r.ah()) {
    case DIRECT_CONSOLE:
        if (r.dl() == DIRECT_CONSOLE_INPUT) {
            // The zero flag set means no key. It is settled first because readKey is called only
            // when a key is pending; otherwise AL is 0.
            r.zero = !pc::firmwareOf(machine_).keyboard().dosPending();
            r.setAl(r.zero ? 0 : readKey());
        } else if (r.dl() == BEL && machine_.vga().mode() == 0x12 && !machine_.vga().addressingEnabled()) {
            // No console output then, but the bell still sounds, once.
            pc::firmwareOf(machine_).videoBios().consoleWrite(BEL);
        } else if (r.dl() == BEL) {
            machine_.standardOutputBell();
        } else {
            // The view has an explicit length of 1, so a zero byte is passed on like other
            // characters.
            char c = static_cast<char>(r.dl());
            machine_.standardOutput(std::string_view(&c, 1));
        }
        break;
    case READ_KEY_NO_ECHO_RAW:
    case READ_KEY_NO_ECHO: r.setAl(readKey()); break;
    case INPUT_STATUS: r.setAl(inputStatus() ? 0xFF : 0x00); break;
    case SELECT_DRIVE:
        selectDrive(r.dl());
        // The answer is 26 whatever became of the selection; function 19h tells which drive is
        // current.
        r.setAl(DRIVE_LETTERS);
        break;
    case CURRENT_DRIVE: r.setAl(static_cast<uint8_t>(currentDrive())); break;
    case GET_DATE: {
        DosDateTime now;
        getDateTime(&now);
        r.cx = now.year;
        // Month in DH and day in DL: 25 December is 0C19h.
        r.dx = static_cast<uint16_t>(now.month << 8 | now.day);
        r.setAl(now.weekday);
        break;
    }
    case GET_TIME: {
        DosDateTime now;
        getDateTime(&now);
        // Hour in CH and minute in CL: 14:30 is 0E1Eh. AL keeps its value, unlike in the date
        // function.
        r.cx = static_cast<uint16_t>(now.hour << 8 | now.minute);
        r.dx = static_cast<uint16_t>(now.second << 8 | now.hundredths);
        break;
    }
    case GET_VECTOR:
        r.bx = machine_.memoryMap().vectorOffset(r.al());
        r.es = machine_.memoryMap().vectorSegment(r.al());
        break;
    // Should exit return, control runs on into default, which changes no register.
    case EXIT: exit(r.al());
    default: break;
    }
}

}  // namespace dos
