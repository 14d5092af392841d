// The firmware stands on the hardware: right.
#pragma once
#include "platform/pc/vga.h"
