// A machine header reaching up into a front end.
#pragma once
#include "platform/host/cli.h"
