// A composition root: may include anything.
#include "platform/host/web/szdd/mspack.h"
#include "platform/system.h"
