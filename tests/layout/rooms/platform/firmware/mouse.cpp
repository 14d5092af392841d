// The firmware reaching up into DOS.
#include "platform/dos/dos.h"
#include "platform/firmware/video_bios.h"
