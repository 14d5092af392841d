// A program file reaching past the services interface.
#include <cstdint>
#include "platform/services.h"
#include "platform/pc/machine.h"
