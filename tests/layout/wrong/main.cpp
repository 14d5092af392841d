// Wires both sides: may include anything.
#include "app/app.h"
#include "platform/host/cli.h"
#include "platform/pc/machine.h"
