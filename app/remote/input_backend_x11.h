#pragma once

#include "remote/input_backend.h"

#include <memory>
#include <string>

namespace beamlet {

// Input through an X server with the XTest extension: keys, buttons and wheel as fake device
// events, the pointer placed and read through the server, display power through DPMS. Windows
// virtual keys become keysyms; a character the keyboard map lacks is typed through a spare
// keycode mapped to it for the rest of the run. Null when the X libraries, the display or XTest
// are not there. An empty name means $DISPLAY.
std::unique_ptr<InputBackend> createX11InputBackend(const std::string& displayName = {});

}  // namespace beamlet
