// The copy procedures of WordPerfect, Lotus, WordStar, GEM and Ventura, and the pickers that
// choose the version, the product or the resolution on the menu bar.
#include "install/app_table.h"
#include "install/copy.h"
#include "platform/services.h"
#include "ui/keys.h"
#include "ui/palette.h"

namespace {

// Second line of the WordPerfect and Lotus explanations. It starts with "directory." because the
// line above it breaks off after the product name.
constexpr char INSERT_DISK_1[] = "directory.  Make sure that DISK 1 is inserted at this time.";

constexpr char WORDPERFECT_PROMPT[] = "ENTER WORDPERFECT DIRECTORY PATH:";
constexpr char WORDPERFECT_SUCCESS1[] = "WordPerfect driver files were sucessfully copied.  Please review the";
constexpr char WORDPERFECT_SUCCESS2[] = "WordPerfect Readme for further installation instructions.";

// Row 0 is 5.0 and row 1 is 5.1, the order copyWordPerfectDrivers relies on. The one file in
// sources stands for the whole set: the wildcard command also copies its other matches, which are
// not checked. A command must end in a blank, since runCopyCommands appends the typed path as it
// is: "copy wp\*.wpd " and "C:\WP" give "copy wp\*.wpd C:\WP". With up to 65 characters of path
// and the NUL in a 132-byte line, a literal may have at most 66 characters.
const CopyProcedure WORDPERFECT_PROCEDURES[2] = {
    {
        1,
        {{"WordPerfect 5.0 driver files will be copied to your WordPerfect", COLOUR_WHITE},
         {INSERT_DISK_1, COLOUR_WHITE},
         {nullptr, 0}},
        WORDPERFECT_PROMPT,
        {"wp\\t28x6gr.wpd", nullptr},
        {"copy wp\\*.wpd ", nullptr},
        WORDPERFECT_SUCCESS1,
        WORDPERFECT_SUCCESS2,
    },
    {
        1,
        {{"WordPerfect 5.1 driver files will be copied to your WordPerfect", COLOUR_WHITE},
         {INSERT_DISK_1, COLOUR_WHITE},
         {nullptr, 0}},
        WORDPERFECT_PROMPT,
        {"wp\\t21024gr.vrs", nullptr},
        {"copy wp\\*.vrs ", nullptr},
        WORDPERFECT_SUCCESS1,
        WORDPERFECT_SUCCESS2,
    },
};

constexpr char LOTUS_PROMPT[] = "ENTER LOTUS DIRECTORY PATH:";
constexpr char LOTUS_SUCCESS1[] = "LOTUS driver files were sucessfully copied.  Please review the";
constexpr char LOTUS_SUCCESS2[] = "LOTUS Readme for further installation instructions.";

// Row 0 is 2.X and row 1 is 3.0. The three commands of 3.0 run in order and the first failure
// skips the rest, so the success lines appear only when all three succeeded. Its five text lines
// and the null take six of the seven places in lines.
const CopyProcedure LOTUS_PROCEDURES[2] = {
    {
        1,
        {{"LOTUS 2.X driver files will be copied to your LOTUS", COLOUR_WHITE},
         {INSERT_DISK_1, COLOUR_WHITE},
         {nullptr, 0}},
        LOTUS_PROMPT,
        {"lotus2x\\torvgr.drv", nullptr},
        {"copy lotus2x\\*.drv ", nullptr},
        LOTUS_SUCCESS1,
        LOTUS_SUCCESS2,
    },
    {
        1,
        {{"LOTUS 3.0 driver files will be copied to your LOTUS", COLOUR_WHITE},
         {INSERT_DISK_1, COLOUR_WHITE},
         {"WARNING:  MAKE SURE THAT YOU HAVE RENAMED THE ORIGINAL INSTALL.DDF", COLOUR_YELLOW},
         {"FILE IN YOUR LOTUS DIRECTORY BEFORE PERFORMING THIS OPERATION.  IF", COLOUR_YELLOW},
         {"YOU ARE UNSURE, PRESS ESC AT THIS TIME AND REVIEW THE README!!", COLOUR_YELLOW},
         {nullptr, 0}},
        LOTUS_PROMPT,
        // Only the .vbd driver is checked; the .ddf and .dld copies follow it unchecked.
        {"lotus30\\vgas31cc.vbd", nullptr},
        {"copy lotus30\\*.vbd ", "copy lotus30\\*.ddf ", "copy lotus30\\*.dld ", nullptr},
        LOTUS_SUCCESS1,
        LOTUS_SUCCESS2,
    },
};

// The files come from two directories, so each has its own check and its own command. Four entries
// and the null fill all five places of sources and commands; a fifth file needs larger arrays in
// CopyProcedure, or the loops would find no null to stop at. The compressed name of make.bat is
// "wordstar\make._ba", and that of 43, which has no extension, is "wordstar\43._".
const CopyProcedure WORDSTAR_PROCEDURE = {
    1,
    {{"The following files will be copied to your WORDSTAR directory:", COLOUR_WHITE},
     {"MAKE.BAT, 25, 43, and SETMODE.EXE. Make sure that DISK 1 is", COLOUR_WHITE},
     {"inserted at this time.", COLOUR_WHITE},
     {nullptr, 0}},
    "ENTER WORDSTAR DIRECTORY PATH:",
    {"wordstar\\make.bat", "wordstar\\43", "wordstar\\25", "utility\\setmode.exe", nullptr},
    {"copy wordstar\\make.bat ", "copy wordstar\\43 ", "copy wordstar\\25 ", "copy utility\\setmode.exe ", nullptr},
    "WordStar files were sucessfully copied.  Please review the",
    "WordStar Readme for further installation instructions.",
};

constexpr char GEM_LINE1[] = "The following files will be copied to your GEM directory:";
constexpr char GEM_PROMPT[] = "ENTER PATH OF GEMAPPS\\GEMSYS DIRECTORY TO COPY DRIVER TO:";
constexpr char GEM_SUCCESS1[] = "The GEM driver was sucessfully copied.  Please review the";
constexpr char GEMVP_SUCCESS2[] = "GEMVP Readme for further installation instructions.";
// The source paths are relative, so runCopyProcedure must go back to the saved directory after
// trying the target and before the checks.
constexpr char GEM_1024_DRIVER[] = "gemvp\\sdt1024.vga";
constexpr char GEM_8600_DRIVER[] = "gemvp\\sdt8600.vga";

// Both GEM drivers are checked whichever resolution is copied.
const CopyProcedure GEM_PROCEDURES[2] = {
    {
        1,
        {{GEM_LINE1, COLOUR_WHITE},
         {"SDT8600.VGA... Make sure that DISK 1 is inserted at this time.", COLOUR_WHITE},
         {nullptr, 0}},
        GEM_PROMPT,
        {GEM_1024_DRIVER, GEM_8600_DRIVER, nullptr},
        {"copy gemvp\\sdt8600.vga ", nullptr},
        GEM_SUCCESS1,
        GEMVP_SUCCESS2,
    },
    {
        1,
        {{GEM_LINE1, COLOUR_WHITE},
         {"SDT1024.VGA... Make sure that DISK 1 is inserted at this time.", COLOUR_WHITE},
         {nullptr, 0}},
        GEM_PROMPT,
        {GEM_1024_DRIVER, GEM_8600_DRIVER, nullptr},
        {"copy gemvp\\sdt1024.vga ", nullptr},
        GEM_SUCCESS1,
        GEMVP_SUCCESS2,
    },
};

// The wildcard takes every .vga file in gemvp, so a further one put there would be copied too,
// without a check and without being named in the text.
const CopyProcedure VENTURA_PROCEDURE = {
    1,
    {{"The following files will be copied to your VENTURA directory:", COLOUR_WHITE},
     {"SDT8600.VGA and SDT1024.VGA. Make sure that DISK 1 is", COLOUR_WHITE},
     {"inserted at this time.", COLOUR_WHITE},
     {nullptr, 0}},
    "ENTER PATH OF VENTURA DIRECTORY TO COPY DRIVERS TO:",
    {GEM_1024_DRIVER, GEM_8600_DRIVER, nullptr},
    {"copy gemvp\\*.vga ", nullptr},
    "Ventura drivers were sucessfully copied.  Please review the",
    GEMVP_SUCCESS2,
};

// The pickers call their actions without arguments, so these six wrappers supply the row number: 0
// for the first choice, 1 for the second.
void copyWordPerfect50() { copyWordPerfectDrivers(0); }
void copyWordPerfect51() { copyWordPerfectDrivers(1); }
void copyLotus2x() { copyLotusDrivers(0); }
void copyLotus30() { copyLotusDrivers(1); }
void copyGem800x600() { copyGemDriver(0); }
void copyGem1024x768() { copyGemDriver(1); }

// The pickers' key values are the scan codes that follow the 0 of the Alt keys.
constexpr ChoicePicker WORDPERFECT_PICKER = {
    {{"5", 141, COLOUR_RED}, {".0", 149, COLOUR_BLACK}, {nullptr, 0, 0}},
    {{"5.", 223, COLOUR_BLACK}, {"1", 239, COLOUR_RED}, {nullptr, 0, 0}},
    KEY_ALT_5,
    KEY_ALT_1,
    copyWordPerfect50,
    copyWordPerfect51,
};

// The red piece of a label shows the character to press with Alt. A piece starts where the one
// before it ends, at 8 pixels a character: "2" at 141 puts ".X" at 149, so a changed label needs
// new positions.
constexpr ChoicePicker LOTUS_PICKER = {
    {{"2", 141, COLOUR_RED}, {".X", 149, COLOUR_BLACK}, {nullptr, 0, 0}},
    {{"3", 223, COLOUR_RED}, {".0", 231, COLOUR_BLACK}, {nullptr, 0, 0}},
    KEY_ALT_2,
    KEY_ALT_3,
    copyLotus2x,
    copyLotus30,
};

// G leads to a second picker for the resolution, while V goes straight to the copy, which covers
// both resolutions.
constexpr ChoicePicker GEM_OR_VENTURA_PICKER = {
    {{"G", 141, COLOUR_RED}, {"EM", 149, COLOUR_BLACK}, {nullptr, 0, 0}},
    {{"V", 207, COLOUR_RED}, {"ENTURA", 215, COLOUR_BLACK}, {nullptr, 0, 0}},
    KEY_ALT_G,
    KEY_ALT_V,
    pickGemResolution,
    copyVenturaDrivers,
};

constexpr ChoicePicker GEM_RESOLUTION_PICKER = {
    {{"8", 125, COLOUR_RED}, {"00x600", 133, COLOUR_BLACK}, {nullptr, 0, 0}},
    {{"1", 203, COLOUR_RED}, {"024x768", 211, COLOUR_BLACK}, {nullptr, 0, 0}},
    KEY_ALT_8,
    KEY_ALT_1,
    copyGem800x600,
    copyGem1024x768,
};

}  // namespace

// Any nonzero version selects row 1, which keeps the index inside the table. The argument is a row
// choice and not a version number: 50 would copy the 5.1 files.
void copyWordPerfectDrivers(int16_t version) { runCopyProcedure(&WORDPERFECT_PROCEDURES[version != 0 ? 1 : 0]); }

void copyLotusDrivers(int16_t version) { runCopyProcedure(&LOTUS_PROCEDURES[version != 0 ? 1 : 0]); }

void copyWordStarFiles() { runCopyProcedure(&WORDSTAR_PROCEDURE); }

// 0 copies SDT8600.VGA and any other value SDT1024.VGA, the reverse of the order in sources.
void copyGemDriver(int16_t resolution) { runCopyProcedure(&GEM_PROCEDURES[resolution != 0 ? 1 : 0]); }

void copyVenturaDrivers() { runCopyProcedure(&VENTURA_PROCEDURE); }

void pickWordPerfectVersion() { runChoicePicker(&WORDPERFECT_PICKER); }

void pickLotusVersion() { runChoicePicker(&LOTUS_PICKER); }

void pickGemOrVentura() { runChoicePicker(&GEM_OR_VENTURA_PICKER); }

void pickGemResolution() { runChoicePicker(&GEM_RESOLUTION_PICKER); }
