#pragma once

// Kept free of Qt: the Windows version is compile-checked with mingw-w64.

#include <functional>
#include <memory>

namespace beamlet {

// One windowed copy of the program per user. The first copy claims the guard and keeps it until
// it ends; a later copy hands over to it (which comes forward) and ends. A copy that died leaves
// nothing behind that stops the next start.
class WindowInstanceGuard {
public:
    WindowInstanceGuard();
    ~WindowInstanceGuard();
    WindowInstanceGuard(const WindowInstanceGuard&) = delete;
    WindowInstanceGuard& operator=(const WindowInstanceGuard&) = delete;

    // True for the first copy. False when another copy holds the guard: it has been asked to
    // bring its window forward (when it has one yet), and this copy should end with code 0.
    bool claim();

    // This copy's window is up: `bringForward` runs for every later start.
    void windowReady(std::function<void()> bringForward);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace beamlet
