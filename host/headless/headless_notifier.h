#pragma once

#include "core/notifier.h"

namespace beamlet {

// Without a window, notifications become lines on standard output.
class HeadlessNotifier : public Notifier {
public:
    void show(const Notification& notification) override;
    void hideCurrent() override {}
};

}  // namespace beamlet
