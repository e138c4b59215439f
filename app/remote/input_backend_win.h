#pragma once

// Kept free of Qt: compile-checked with mingw-w64.

#include "remote/input_backend.h"

#include <memory>

namespace beamlet {

// The Windows backend: user32 opened by name on first use, each function resolved once and
// cached. A missing library or function makes the primitive throw InputUnavailable.
std::shared_ptr<InputBackend> createUser32InputBackend();

}  // namespace beamlet
