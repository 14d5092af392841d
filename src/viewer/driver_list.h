// The available and compatible driver lists from the root README.
#pragma once
#include <cstdint>

void showDriverList(int16_t which);
