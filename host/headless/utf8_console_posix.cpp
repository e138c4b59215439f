#include "headless/utf8_console.h"

namespace beamlet {

// Terminals here take the locale's encoding, UTF-8 in practice, and the escapes.
Utf8Console::Utf8Console() = default;
Utf8Console::~Utf8Console() = default;

}  // namespace beamlet
