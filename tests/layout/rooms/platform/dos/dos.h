// DOS stands on the services interface, the firmware and the hardware: right.
#pragma once
#include "platform/firmware/video_bios.h"
#include "platform/services.h"
