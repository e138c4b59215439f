#pragma once

#include <QString>

namespace beamlet {

// Whether a peer-supplied name, taken relative to the received-files folder, stays inside it:
// no ".." segment (either slash separates), no ":" (drive letters, alternate streams) and no
// control character (U+0000-U+001F, U+007F), which no file system handles alike.
bool isSafeRelativeName(const QString& name);

}  // namespace beamlet
