// The hardware reaching the services interface, which its view does not hold.
#include "platform/services.h"
