// The application list menu.
#pragma once
#include <cstdint>

void applicationMenu(int16_t mode, const char* title, int16_t tabRight);
void copyMenu();
