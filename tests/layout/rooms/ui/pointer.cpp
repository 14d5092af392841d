// A program file reaching past the services interface by an angle-bracket name.
#include <platform/services.h>
#include <platform/pc/vga.h>
