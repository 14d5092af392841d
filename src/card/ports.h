// The program's ground: the I/O ports it touches and the register indices it writes through
// them (the VGA sequencer and graphics controller, standard and the card's extended indices,
// input status register 1, the timer's channel 2 and the speaker), and the video memory of
// mode 12h as its own pixel and copy routines address it.
#pragma once
#include <cstdint>

// ---------------------------------------------------------------- video memory
// Mode 12h: 640 x 480 pixels in four planes at segment A000h, 80 bytes per row per plane.
constexpr int16_t SCREEN_WIDTH = 640;
constexpr int16_t SCREEN_HEIGHT = 480;
constexpr uint16_t VIDEO_SEGMENT = 0xA000;
constexpr uint16_t BYTES_PER_ROW = 80;

// ------------------------------------------------------------------- sequencer
constexpr uint16_t SEQUENCER_INDEX = 0x3C4;
constexpr uint16_t SEQUENCER_DATA = 0x3C5;

constexpr uint8_t SEQ_RESET = 0x00;
constexpr uint8_t SEQ_MAP_MASK = 0x02;
// The card's extended indices, reachable only between unlockExtensions and lockExtensions.
constexpr uint8_t SEQ_EXTENSION_LOCK = 0x06;
constexpr uint8_t SEQ_REFRESH_R9 = 0x09;  // refresh settings of modes 58h-5Fh
constexpr uint8_t SEQ_REFRESH_RA = 0x0A;  // refresh settings of the 132-column text modes
constexpr uint8_t SEQ_MEMORY_CONFIG = 0x0F;
constexpr uint8_t SEQ_POINTER_X = 0x10;
constexpr uint8_t SEQ_POINTER_Y = 0x11;
constexpr uint8_t SEQ_POINTER_ATTRIBUTES = 0x12;
constexpr uint8_t SEQ_POINTER_PATTERN = 0x13;

// All four planes: the map mask the graphics layer expects, and the set/reset enable of plotPixel.
constexpr uint8_t ALL_PLANES = 0x0F;

// ---------------------------------------------------------- graphics controller
constexpr uint16_t GRAPHICS_INDEX = 0x3CE;
constexpr uint16_t GRAPHICS_DATA = 0x3CF;

constexpr uint8_t GC_SET_RESET = 0x00;
constexpr uint8_t GC_ENABLE_SET_RESET = 0x01;
constexpr uint8_t GC_READ_MAP_SELECT = 0x04;
constexpr uint8_t GC_BIT_MASK = 0x08;
// The card's extended indices: the window offsets of the A000h window.
constexpr uint8_t GC_OFFSET_0 = 0x09;
constexpr uint8_t GC_OFFSET_1 = 0x0A;

// --------------------------------------------------------- input status register 1
// It lies this many ports above the CRT controller base the BIOS keeps at 0040:0063h.
constexpr uint16_t INPUT_STATUS_FROM_CRTC = 6;
constexpr uint8_t STATUS_VERTICAL_RETRACE = 0x08;

// --------------------------------------------------------------- timer and speaker
constexpr uint16_t TIMER_CHANNEL2_PORT = 0x42;
constexpr uint16_t TIMER_CONTROL_PORT = 0x43;
constexpr uint16_t SPEAKER_PORT = 0x61;
