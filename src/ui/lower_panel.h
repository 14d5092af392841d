// The lower band: four action buttons and the SYSTEM STATUS panel.
#pragma once
#include <cstdint>

extern int16_t StatusComputed;
extern char StatusTexts[5][14];

void drawLowerPanel();
void collectSystemStatus();
int16_t emmDriverPresent();
