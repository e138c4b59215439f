// windows-test-sources: host/native/text_input_export.cpp host/native/text_input_native_win.cpp
// windows-test-sources: app/remote/exported_probe_win.cpp
//
// The host program's probe as the library finds it: by its exported name in the running program.
// tst_text_input_export.py checks that it is the program's only export.

#include "native/text_input_export.h"
#include "remote/exported_probe.h"

#include "check.h"

using beamlet::findExportedProbe;

TEST_CASE(exportIsFoundByItsName) {
    CHECK_EQ(reinterpret_cast<void*>(findExportedProbe("IsTextInputActiveNative")),
             reinterpret_cast<void*>(&IsTextInputActiveNative));
}

// Names are matched exactly.
TEST_CASE(otherNamesAreNotFound) {
    for (const char* name : {"isTextInputActiveNative", "IsTextInputActive"}) {
        wintest::Context context(name);
        CHECK_EQ(reinterpret_cast<void*>(findExportedProbe(name)), nullptr);
    }
}
