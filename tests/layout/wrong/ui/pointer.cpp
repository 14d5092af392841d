// A program file reaching past the services interface.
#include <cstdint>
#include "platform/pc/machine.h"
#include "platform/services.h"
