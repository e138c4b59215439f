#pragma once

#include <QString>

namespace beamlet {

// A QR code of `text` drawn with half-block characters (two modules per character cell, with a
// quiet zone). With `ansiColours` the code is painted dark on an explicitly light background, so
// it reads on dark and light terminals alike; without, light modules are drawn as blocks, which
// suits the usual light-on-dark terminal. Empty when the text cannot be encoded.
QString renderTerminalQr(const QString& text, bool ansiColours);

}  // namespace beamlet
