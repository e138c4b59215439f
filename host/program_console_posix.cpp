#include "program_console.h"

namespace beamlet {

// A terminal program already has its terminal.
void prepareConsole(ConsoleUse) {}

}  // namespace beamlet
