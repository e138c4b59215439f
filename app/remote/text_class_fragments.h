#pragma once

// Kept free of Qt and of platform headers: the Windows text-field checks of the library and of
// the program share it.

#include <cstddef>
#include <string_view>

namespace beamlet {

// Parts of window class names that take typing, lower case, in the order tested: standard and
// rich edit controls, search boxes, framework text boxes, code editors, consoles.
inline constexpr std::wstring_view kFocusClassFragments[] = {
    L"edit", L"richedit", L"search", L"textbox", L"scintilla", L"console", L"terminal"};
// Under the pointer a console or terminal is not enough: the pointer may only be passing.
inline constexpr std::wstring_view kPointerClassFragments[] = {L"edit", L"richedit", L"search",
                                                               L"textbox", L"scintilla"};

// Whether the class name, lower-cased, contains one of the fragments. Class names are ASCII in
// practice; folding only A-Z keeps this free of locale.
template <std::size_t N>
bool classNameMatches(std::wstring_view name, const std::wstring_view (&fragments)[N]) {
    constexpr std::size_t kLongest = 127;
    wchar_t lower[kLongest] = {};
    const std::size_t length = name.size() < kLongest ? name.size() : kLongest;
    for (std::size_t i = 0; i < length; ++i) {
        const wchar_t c = name[i];
        lower[i] = (c >= L'A' && c <= L'Z') ? wchar_t(c - L'A' + L'a') : c;
    }
    const std::wstring_view folded(lower, length);
    for (const std::wstring_view fragment : fragments)
        if (folded.find(fragment) != std::wstring_view::npos) return true;
    return false;
}

}  // namespace beamlet
