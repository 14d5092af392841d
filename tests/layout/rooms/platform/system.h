// The composition: may include every room of the machine.
#pragma once
#include "platform/dos/dos.h"
#include "platform/firmware/video_bios.h"
#include "platform/pc/vga.h"
#include "platform/shell/interpreter.h"
