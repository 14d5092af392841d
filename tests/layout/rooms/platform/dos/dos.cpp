// DOS reaching into the command interpreter instead of its hook.
#include "platform/dos/dos.h"
#include "platform/shell/interpreter.h"
