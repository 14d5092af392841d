// The command interpreter runs on DOS: right.
#pragma once
#include "platform/dos/dos.h"
