// The command interpreter reaching the composition that installs it.
#include "platform/shell/interpreter.h"
#include "platform/system.h"
