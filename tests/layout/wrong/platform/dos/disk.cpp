// A machine file reaching the program by a relative path.
#include "../../app/app.h"
