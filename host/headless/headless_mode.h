#pragma once

namespace beamlet {

// The program without a window: the peer server, the pairing link and its QR code printed to
// the terminal, notifications as lines, commands read from standard input. Returns the exit code.
int runHeadless(int argc, char** argv);

}  // namespace beamlet
