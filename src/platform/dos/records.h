// The records DOS fills in for a caller, laid out as DOS lays them out: the search record of
// find first / find next and the date and time. DOS's answers and the machine services share them.
#pragma once

#include <cstdint>

// The search record of find first / find next (4Eh / 4Fh).
struct FindRecord {
    uint8_t reserved[21];
    uint8_t attribute;
    uint16_t time;
    uint16_t date;
    uint32_t size;
    char name[13];  // 8.3 with the dot, NUL-terminated
};

// The date and time of DOS 2Ah and 2Ch together.
struct DosDateTime {
    uint16_t year;    // 1980 ...
    uint8_t month;    // 1 - 12
    uint8_t day;      // 1 - 31
    uint8_t weekday;  // 0 = Sunday
    uint8_t hour, minute, second, hundredths;
};
