#pragma once

#include "core/folder_locator.h"

#include <QString>

namespace beamlet {

// The received-files folder: Downloads + "/Beamlet", created when missing; the Documents folder
// itself when there is no Downloads folder or the sub-folder cannot be made. Resolved anew on
// every call.
QString getAppDir(const FolderLocator& folders);

}  // namespace beamlet
