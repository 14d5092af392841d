// A composition root: may include anything.
#include "platform/system.h"
#include "platform/host/web/szdd/mspack.h"
