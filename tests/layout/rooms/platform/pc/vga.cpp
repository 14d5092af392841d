// The hardware reaching up into the firmware installed on it.
#include "platform/pc/vga.h"
#include "platform/firmware/video_bios.h"
