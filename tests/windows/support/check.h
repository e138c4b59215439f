#pragma once

// The small test framework of the programs that run under Wine (no Qt there):
//
//   TEST_CASE(pointerMoves) {
//       CHECK_EQ(position().x, 5);   // records a failure and goes on
//       REQUIRE(window.ready());     // records a failure and ends the case
//   }
//
// Cases run in the order they are written; a program given case names runs only those. It
// prints every failure and a closing count, and exits non-zero when a case failed.

#include <concepts>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace wintest {

using CaseFunction = void (*)();

struct Registration {
    Registration(const char* name, CaseFunction function);
};

// Thrown by REQUIRE to end the running case.
struct CaseAborted {};

void fail(const char* file, int line, const std::string& what);

// Names a row of a table in the failures reported while it lives.
class Context {
public:
    explicit Context(std::string label);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
};

std::string utf8(std::wstring_view text);

// Values as failure messages show them.
template <typename T>
std::string show(const T& value);

inline std::string showOne(const std::string& value) {
    return '"' + value + '"';
}
inline std::string showOne(std::string_view value) {
    return showOne(std::string(value));
}
inline std::string showOne(const char* value) {
    return showOne(std::string(value));
}
inline std::string showOne(const std::wstring& value) {
    return "L\"" + utf8(value) + '"';
}
inline std::string showOne(const wchar_t* value) {
    return showOne(std::wstring(value));
}
inline std::string showOne(bool value) {
    return value ? "true" : "false";
}
inline std::string showOne(std::nullptr_t) {
    return "null";
}
template <typename T>
requires std::is_pointer_v<T> || std::is_member_pointer_v<T> std::string showOne(T value) {
    std::ostringstream out;
    out << reinterpret_cast<const void*>(value);
    return out.str();
}
template <std::integral T>
std::string showOne(T value) {
    std::ostringstream out;
    out << +value;
    if (value < 0 || value > 9) out << " (0x" << std::hex << +value << ')';
    return out.str();
}
template <typename T>
std::string showOne(const std::vector<T>& values) {
    std::string out = "{";
    for (const T& value : values) out += (out.size() > 1 ? ", " : "") + show(value);
    return out + '}';
}
template <typename T>
std::string showOne(const std::optional<T>& value) {
    return value ? show(*value) : "none";
}

template <typename T>
std::string show(const T& value) {
    if constexpr (std::is_enum_v<T>)
        return showOne(static_cast<std::underlying_type_t<T>>(value));
    else
        return showOne(value);
}

}  // namespace wintest

#define TEST_CASE(name)                                                    \
    static void name();                                                    \
    static const ::wintest::Registration name##Registration(#name, &name); \
    static void name()

#define CHECK(condition) \
    ((condition) ? void() : ::wintest::fail(__FILE__, __LINE__, "CHECK(" #condition ")"))

#define REQUIRE(condition)                                                  \
    do {                                                                    \
        if (!(condition)) {                                                 \
            ::wintest::fail(__FILE__, __LINE__, "REQUIRE(" #condition ")"); \
            throw ::wintest::CaseAborted{};                                 \
        }                                                                   \
    } while (false)

#define CHECK_EQ(actual, expected)                                                          \
    do {                                                                                    \
        const auto& wintestActual = (actual);                                               \
        const auto& wintestExpected = (expected);                                           \
        if (!(wintestActual == wintestExpected))                                            \
            ::wintest::fail(                                                                \
                __FILE__, __LINE__,                                                         \
                "CHECK_EQ(" #actual ", " #expected "): " + ::wintest::show(wintestActual) + \
                    " != " + ::wintest::show(wintestExpected));                             \
    } while (false)
