#include "history/shell_open_win.h"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

namespace beamlet {

namespace {

ShellOpenResult shellExecute(const wchar_t* verb, const std::wstring& target) {
    // ShellExecuteW may start COM servers for shell extensions, which want an apartment on
    // this thread; one the thread has already is kept.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const auto code = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, verb, target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (SUCCEEDED(com)) CoUninitialize();
    // Above 32 is success; SE_ERR_NOASSOC says no application is registered for the kind.
    if (code > 32) return ShellOpenResult::Opened;
    if (code == SE_ERR_NOASSOC) return ShellOpenResult::NoAssociation;
    return ShellOpenResult::Failed;
}

}  // namespace

ShellOpenResult shellOpen(const std::wstring& target) {
    return shellExecute(L"open", target);
}

ShellOpenResult shellPrint(const std::wstring& file) {
    return shellExecute(L"print", file);
}

}  // namespace beamlet
