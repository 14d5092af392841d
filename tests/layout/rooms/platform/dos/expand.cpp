// A machine file finding a header of a front end through an include folder.
#include <mspack.h>
#include <cstdint>
