#pragma once

#include "core/device_record.h"

namespace beamlet {

// Whether a device is shown as a computer rather than a phone: its os tag names a desktop system,
// or its name holds a word such as "pc" or "laptop" (plain substring tests, any letter case).
bool isPcDevice(const DeviceRecord& device);

}  // namespace beamlet
