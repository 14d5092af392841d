// The application table, the selection dispatch and the two-button picker.
#pragma once
#include <cstdint>

constexpr int16_t APPLICATION_COUNT = 13;
constexpr int16_t MODE_VIEW = 1;
constexpr int16_t MODE_COPY = 2;

// Two parallel columns of the thirteen rows and a null after the last: the labels
// (APPLICATION_LABEL) and the driver-disk directories (APPLICATION_DIRECTORY).
constexpr int16_t APPLICATION_LABEL = 0;
constexpr int16_t APPLICATION_DIRECTORY = 1;
extern const char* const ApplicationTable[2][APPLICATION_COUNT + 1];

void dispatchApplication(int16_t mode, int16_t row);
void pickAcadReadme();
void pickLotusReadme();
void showNotAvailable();
void showUnableToCopy(int16_t row);

// One caption part of a picker button: text, x, colour.
struct CaptionPart {
    const char* text;
    int16_t x;
    int16_t colour;
};
struct ChoicePicker {
    CaptionPart button1[3];  // parts with a null text end early
    CaptionPart button2[3];
    uint16_t key1;
    uint16_t key2;
    void (*action1)();
    void (*action2)();
};
// The red frame around a picker's two buttons on the menu bar, (112,40)-(275,62); filled with
// colour 7 it takes the picker away.
constexpr int16_t PICKER_FRAME_LEFT = 112;
constexpr int16_t PICKER_FRAME_TOP = 40;
constexpr int16_t PICKER_FRAME_RIGHT = 275;
constexpr int16_t PICKER_FRAME_BOTTOM = 62;
// The picker loop: draws the two buttons and runs until a choice, Esc or the close box.
void runChoicePicker(const ChoicePicker* picker);
