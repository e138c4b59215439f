#pragma once

// A scripted stand-in for the system's UI Automation object (Wine has none), implementing the
// interfaces the text-field probe declares. It keeps a journal of the objects it hands out, so a
// test sees that every one was released, and in which order.

#include "native/ui_automation_win.h"

#include <optional>
#include <string>
#include <vector>

namespace wintest {

// One element as the stand-in describes it.
struct ElementScript {
    int controlType = 0;
    // The value pattern: absent, present read-only or writable, or an object that does not
    // answer for the value pattern interface.
    enum class Value { None, ReadOnly, Writable, WrongObject } value = Value::None;
    bool text = false;  // offers the text pattern
};

// What the automation object answers; an element that is absent makes its call fail.
struct AutomationScript {
    std::optional<ElementScript> focused;
    std::optional<ElementScript> underPointer;
};

// Registered on this thread as the class object of CUIAutomation while it lives.
class AutomationStandIn {
public:
    explicit AutomationStandIn(const AutomationScript& script);
    ~AutomationStandIn();
    AutomationStandIn(const AutomationStandIn&) = delete;
    AutomationStandIn& operator=(const AutomationStandIn&) = delete;

    bool registered() const { return m_cookie != 0; }
    // Objects handed out and not yet released.
    int alive() const;
    // The objects released so far, in order: "automation", "focused", "focused value", ...
    const std::vector<std::string>& releases() const;
    // The point ElementFromPoint was asked about, if it was.
    std::optional<POINT> pointAsked() const;
    void clearJournal();

    struct Journal;

private:
    Journal* m_journal;
    IClassFactory* m_factory;
    DWORD m_cookie = 0;
};

}  // namespace wintest
