// Boxes, buttons and panels.
#pragma once
#include <cstdint>

#include "ui/layout.h"

void drawBevelBox(int16_t x, int16_t y, int16_t w, int16_t h);
// drawBevelBox over a button of the layout.
void drawButtonBox(const ScreenButton& button);
void drawMenuBar();
void clearMenuBar();
void clearWorkArea(int16_t colour);
void clearUpperWorkArea(int16_t colour);
int16_t drawPullDownFrame(int16_t count, int16_t plus, int16_t minus);
void openMessageBox();
void drawStopSign();
// The red tab (16,40)-(tabRight,62) with its white edge line at tabRight + 1 and the title
// drawn double height on it: the menus, the directory and the date and time screens.
void drawMenuTab(const char* title, int16_t tabRight);
// The hint right of a menu tab: drawMenuHint draws text at (114,44) in colour 0, 16-high;
// clearMenuHint fills (114,40)-(617,62) with colour 7 and so takes it away, the tab kept.
extern const char AbortHint[];  // "(Press Esc key to abort)": the prompts and the directory
void drawMenuHint(const char* text);
void clearMenuHint();
// The close box's repaint: colour 7 fill of (15,14)-(35,34), then the raised box.
void repaintCloseBox();
// A menu-bar button's repaint after a click (x1 = 32, 113 or 194): colour 7 fill of
// (x1,41)-(x1+80,61), the raised box and its two labels.
void repaintMenuButton(int16_t x1);
// The beep button's lamp (552,56)-(564,59): colour 10 when BeepEnabled is 1, else 0.
void drawBeepLamp();
