// The firmware reaching up into DOS.
#include "platform/firmware/video_bios.h"
#include "platform/dos/dos.h"
