/*
 * Runs the cases that registered themselves in one list during static initialisation, before main
 * starts. main selects them by name, calls them in turn and judges a case by whether the shared
 * failure count grew meanwhile. Failures pass through fail(), which adds the labels of the living
 * Context objects, outermost first.
 */
#include "check.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <exception>

namespace wintest {

namespace {

// Holds the name as a bare pointer, so it must last for the whole run; TEST_CASE passes a string
// literal.
struct Case {
    const char* name;
    CaseFunction function;
};

// Function-local so that registrations from any file find it constructed.
std::vector<Case>& cases() {
    static std::vector<Case> all;
    return all;
}

std::vector<std::string> g_context;
int g_failures = 0;

std::string programName() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string name = path;
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so nothing is erased.
    name.erase(0, name.find_last_of("\\/") + 1);
    if (name.size() > 4 && name.ends_with(".exe")) name.resize(name.size() - 4);
    return name;
}

bool selected(const Case& c, int argc, char** argv) {
    if (argc < 2) return true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], c.name) == 0) return true;
    return false;
}

}  // namespace

Registration::Registration(const char* name, CaseFunction function) {
    cases().push_back({name, function});
}

void fail(const char* file, int line, const std::string& what) {
    ++g_failures;
    const char* base = std::strrchr(file, '/');
    std::string where = std::string(base ? base + 1 : file) + ':' + std::to_string(line);
    for (const std::string& label : g_context) where += " [" + label + ']';
    std::printf("    %s: %s\n", where.c_str(), what.c_str());
    std::fflush(stdout);
}

Context::Context(std::string label) {
    g_context.push_back(std::move(label));
}

Context::~Context() {
    g_context.pop_back();
}

std::string utf8(std::wstring_view text) {
    // The conversion call treats a length of zero as an error, so empty text is answered first.
    if (text.empty()) return {};
    // This first call only measures. The length is passed explicitly, so the size includes no
    // terminator.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr,
                        nullptr);
    return out;
}

}  // namespace wintest

int main(int argc, char** argv) {
    using namespace wintest;
    // Output goes to a pipe; unbuffered, so that a crash still shows what ran.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const std::string program = programName();
    int passed = 0, failed = 0;
    for (const Case& c : cases()) {
        if (!selected(c, argc, argv)) continue;
        std::printf("  %s\n", c.name);
        const int before = g_failures;
        // CaseAborted needs no report, since REQUIRE has called fail() before throwing it.
        try {
            c.function();
        } catch (const CaseAborted&) {
        } catch (const std::exception& e) {
            fail("", 0, std::string("exception: ") + e.what());
        }
        g_context.clear();
        (g_failures == before ? passed : failed) += 1;
        if (g_failures != before) std::printf("  FAILED %s\n", c.name);
    }
    std::printf("%s: %d passed, %d failed\n", program.c_str(), passed, failed);
    // A run in which nothing passed also exits with 1, so a misspelt case name that selects
    // nothing does not look like success.
    return failed == 0 && passed > 0 ? 0 : 1;
}
