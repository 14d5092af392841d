// The run's two switches.
#include "ui/session.h"

int16_t MousePresent = 0;

int16_t BeepEnabled = 0;
