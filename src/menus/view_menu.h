// The VIEW menu.
#pragma once
#include <cstdint>
#include "ui/dialogs.h"

extern char FileNameBuffer[66];

void viewMenu();
// Leaves the name in FileNameBuffer; on ENTRY_ESCAPED both callers do nothing further.
EntryResult promptFileName();
void viewNamedFile();
void printFile();
