#pragma once

// Kept free of Qt and of platform headers: the text-field checks of every platform share it.

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace beamlet {

// Parts of Windows window class names that take typing, lower case, in the order tested:
// standard and rich edit controls, search boxes, framework text boxes, code editors, consoles.
inline constexpr std::wstring_view kFocusClassFragments[] = {
    L"edit", L"richedit", L"search", L"textbox", L"scintilla", L"console", L"terminal"};
// Under the pointer a console or terminal is not enough: the pointer may only be passing.
inline constexpr std::wstring_view kPointerClassFragments[] = {L"edit", L"richedit", L"search",
                                                               L"textbox", L"scintilla"};

// Whether the class name contains one of the (lower-case) fragments, letter case ignored.
// Class names are ASCII in practice; folding only A-Z keeps this free of locale.
template <typename Char, std::size_t N>
bool classNameMatches(std::basic_string_view<Char> name,
                      const std::basic_string_view<Char> (&fragments)[N]) {
    const auto sameLetter = [](Char c, Char lower) {
        return (c >= Char('A') && c <= Char('Z') ? Char(c - Char('A') + Char('a')) : c) == lower;
    };
    return std::any_of(std::begin(fragments), std::end(fragments), [&](auto fragment) {
        return std::search(name.begin(), name.end(), fragment.begin(), fragment.end(),
                           sameLetter) != name.end();
    });
}

}  // namespace beamlet
