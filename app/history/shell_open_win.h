#pragma once

// Kept free of Qt: built into the Windows test programs that run under Wine.

#include <string>

namespace beamlet {

enum class ShellOpenResult { Opened, NoAssociation, Failed };

// Opens a file, folder or address the way Explorer does (ShellExecuteW's "open" verb): a file in
// the application registered for its kind, a folder in Explorer, an address in the browser. No
// registered application is told apart from other failures. Blocks while the shell starts the
// application: call it off the event loop's thread.
ShellOpenResult shellOpen(const std::wstring& target);

// Prints a file through the "print" verb of the application registered for its kind (for a PDF,
// the PDF reader's printing).
ShellOpenResult shellPrint(const std::wstring& file);

}  // namespace beamlet
