#pragma once

// Kept free of Qt: built into the Windows test programs that run under Wine.
//
// The few UI Automation interfaces the text-field probe calls, declared here because mingw-w64's
// <uiautomation.h> does not compile as C++ and lacks them. Each interface repeats its documented
// method order up to the last slot the probe calls; slot numbers count IUnknown's QueryInterface,
// AddRef and Release as 0-2. Methods the probe does not call take untyped pointers: only their
// position matters.

#include <windows.h>

#include <objbase.h>

namespace beamlet {

struct IUIAutomationElement;

// IUIAutomation {30CBE57D-D9D0-452A-AB13-7AC5AC4825EE}.
struct IUIAutomation : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CompareElements(void*, void*, BOOL*) = 0;             // 3
    virtual HRESULT STDMETHODCALLTYPE CompareRuntimeIds(void*, void*, BOOL*) = 0;           // 4
    virtual HRESULT STDMETHODCALLTYPE GetRootElement(void**) = 0;                           // 5
    virtual HRESULT STDMETHODCALLTYPE ElementFromHandle(HWND, void**) = 0;                  // 6
    virtual HRESULT STDMETHODCALLTYPE ElementFromPoint(POINT, IUIAutomationElement**) = 0;  // 7
    virtual HRESULT STDMETHODCALLTYPE GetFocusedElement(IUIAutomationElement**) = 0;        // 8
};

// IUIAutomationElement {D22108AA-8AC5-49A5-837B-37BBB3D7591E}.
struct IUIAutomationElement : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetFocus() = 0;                                      // 3
    virtual HRESULT STDMETHODCALLTYPE GetRuntimeId(void**) = 0;                            // 4
    virtual HRESULT STDMETHODCALLTYPE FindFirst(int, void*, void**) = 0;                   // 5
    virtual HRESULT STDMETHODCALLTYPE FindAll(int, void*, void**) = 0;                     // 6
    virtual HRESULT STDMETHODCALLTYPE FindFirstBuildCache(int, void*, void*, void**) = 0;  // 7
    virtual HRESULT STDMETHODCALLTYPE FindAllBuildCache(int, void*, void*, void**) = 0;    // 8
    virtual HRESULT STDMETHODCALLTYPE BuildUpdatedCache(void*, void**) = 0;                // 9
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValue(int, void*) = 0;             // 10
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValueEx(int, BOOL, void*) = 0;     // 11
    virtual HRESULT STDMETHODCALLTYPE GetCachedPropertyValue(int, void*) = 0;              // 12
    virtual HRESULT STDMETHODCALLTYPE GetCachedPropertyValueEx(int, BOOL, void*) = 0;      // 13
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPatternAs(int, REFIID, void**) = 0;        // 14
    virtual HRESULT STDMETHODCALLTYPE GetCachedPatternAs(int, REFIID, void**) = 0;         // 15
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPattern(int, IUnknown**) = 0;              // 16
    virtual HRESULT STDMETHODCALLTYPE GetCachedPattern(int, IUnknown**) = 0;               // 17
    virtual HRESULT STDMETHODCALLTYPE GetCachedParent(void**) = 0;                         // 18
    virtual HRESULT STDMETHODCALLTYPE GetCachedChildren(void**) = 0;                       // 19
    virtual HRESULT STDMETHODCALLTYPE get_CurrentProcessId(int*) = 0;                      // 20
    virtual HRESULT STDMETHODCALLTYPE get_CurrentControlType(int*) = 0;                    // 21
};

// IUIAutomationValuePattern {A94CD8B1-0844-4CD6-9D2D-640537AB39E9}.
struct IUIAutomationValuePattern : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetValue(BSTR) = 0;                // 3
    virtual HRESULT STDMETHODCALLTYPE get_CurrentValue(BSTR*) = 0;       // 4
    virtual HRESULT STDMETHODCALLTYPE get_CurrentIsReadOnly(BOOL*) = 0;  // 5
};

inline constexpr CLSID kClsidCUIAutomation = {
    0xFF48DBA4, 0x60EF, 0x4201, {0xAA, 0x87, 0x54, 0x10, 0x3E, 0xEF, 0x59, 0x4E}};
inline constexpr IID kIidIUIAutomation = {
    0x30CBE57D, 0xD9D0, 0x452A, {0xAB, 0x13, 0x7A, 0xC5, 0xAC, 0x48, 0x25, 0xEE}};
inline constexpr IID kIidIUIAutomationElement = {
    0xD22108AA, 0x8AC5, 0x49A5, {0x83, 0x7B, 0x37, 0xBB, 0xB3, 0xD7, 0x59, 0x1E}};
inline constexpr IID kIidIUIAutomationValuePattern = {
    0xA94CD8B1, 0x0844, 0x4CD6, {0x9D, 0x2D, 0x64, 0x05, 0x37, 0xAB, 0x39, 0xE9}};

inline constexpr int kEditControlType = 50004;
inline constexpr int kDocumentControlType = 50030;
inline constexpr int kValuePatternId = 10002;
inline constexpr int kTextPatternId = 10014;

}  // namespace beamlet
