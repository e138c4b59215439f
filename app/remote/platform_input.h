#pragma once

#include "remote/input_backend.h"
#include "remote/text_input_probe.h"

#include <memory>

namespace beamlet {

// The input backend for the platform the program runs on: user32 on Windows, XTest when an X
// display is reachable, otherwise a recording stand-in, announced with one warning line.
std::shared_ptr<InputBackend> createPlatformInputBackend();

// The text-field probe for the platform the program runs on.
std::shared_ptr<TextInputProbe> createPlatformTextInputProbe();

}  // namespace beamlet
