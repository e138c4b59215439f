#pragma once

#include <QString>

namespace beamlet {

// Prints one line to standard output and flushes at once, so that a watching process (or a
// test reading the pipe) sees it without waiting for a buffer to fill.
void logLine(const QString& line);

}  // namespace beamlet
