// Interrupt 10h, the graphics layer and the console output of the simulated PC.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/pc/registers.h"
#include "platform/pc/vga.h"

namespace pc {

struct VideoBiosConfig {
    uint8_t displayPrimary = 0x08;    // display combination code (1Ah): BL
    uint8_t displaySecondary = 0x00;  // BH
};

class VideoBios {
public:
    // onModeSet is called with the mode number after every mode set (for the trace);
    // onBell sounds the console's BEL.
    VideoBios(Vga& vga, VideoBiosConfig config, std::function<void(int)> onModeSet, std::function<void()> onBell);

    // Functions 00h (modes 03h, 12h), 06h/07h (scroll window), 1010h (one DAC register),
    // 1130h (font pointers: ES:BP), 12h BL=32h/36h (addressing, refresh), 1Ah (display combination).
    void interrupt10(Registers& r);

    // The graphics layer (mode 12h), drawing through all four planes with the normal write mode.
    void setColor(int colour);
    void rectangle(int control, int x1, int y1, int x2, int y2);  // 2 border, 3 filled
    void moveTo(int x, int y);
    void lineTo(int x, int y);
    void setPixel(int x, int y);
    void ellipse(int control, int x1, int y1, int x2, int y2);
    void floodFill(int x, int y, int boundaryColour);

    // Console output at the text position (row, column from 1): mode 12h the 80x30 grid of
    // 8x16 cells (colour 15 on 0), mode 03h the 80x25 text screen (attribute 07h) with scrolling.
    void setTextPosition(int row, int column);
    void consoleWrite(uint8_t code);
    void consoleWrite(const std::string& text);

    // The window of rows top..bottom, columns left..right (from 0) moved up (lines > 0) or
    // down (lines < 0) by |lines| text rows, the freed rows filled with fill (colour or
    // attribute); lines 0 clears the window. Functions 06h and 07h.
    void scrollWindow(int lines, int top, int left, int bottom, int right, uint8_t fill);

    // State, exposed for tests.
    int colour() const { return colour_; }
    int currentX() const { return x_; }
    int currentY() const { return y_; }
    int textRow() const { return row_; }
    int textColumn() const { return column_; }

    static constexpr int GRAPH_BORDER = 2, GRAPH_FILL = 3;
    static constexpr int GRAPHICS_TEXT_ROWS = 30;  // 480 / 16

private:
    void setMode(int mode);
    void drawCell(int row, int column, uint8_t code);  // row, column from 0
    void newLine();
    int textRows() const;
    void syncCursor();

    Vga& vga_;
    VideoBiosConfig config_;
    std::function<void(int)> onModeSet_;
    std::function<void()> onBell_;
    int colour_ = 15;           // the graphics layer's current colour
    int x_ = 0, y_ = 0;         // its current position (moveTo, lineTo)
    int row_ = 1, column_ = 1;  // the console's text position, from 1
};

}  // namespace pc
