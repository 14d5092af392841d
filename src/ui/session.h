// The two switches that last for the whole run: whether there is a mouse, and whether
// the warning beep sounds.
#pragma once
#include <cstdint>

// 1 when the mouse driver's reset reported a mouse at the last start-up, else 0. Written
// only by startUp; read by every loop before it moves the pointer (pollStep) and by the
// screens that hide and show the pointer around keyboard input.
extern int16_t MousePresent;

// The warning beep's switch, 1 = on, 0 = off. Set to 1 once, first thing at program start;
// flipped by toggleBeep (F3 and the beep button); read by warningBeep and by the beep
// button's lamp. Re-running startUp after the command interpreter leaves it alone.
extern int16_t BeepEnabled;
