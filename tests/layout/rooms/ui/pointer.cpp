// A program file reaching past the services interface by an angle-bracket name.
#include <platform/pc/vga.h>
#include <platform/services.h>
