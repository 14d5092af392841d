// The firmware reaching outside the source folder.
#include "../../../outside.h"
