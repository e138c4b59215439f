#include "headless/headless_notifier.h"

#include "core/log_line.h"

namespace beamlet {

void HeadlessNotifier::show(const Notification& notification) {
    // Actions need a button to press; there is none here, so only the label is shown.
    if (notification.actionLabel.isEmpty())
        logLine(notification.text);
    else
        logLine(notification.text + QStringLiteral(" [") + notification.actionLabel +
                QLatin1Char(']'));
}

}  // namespace beamlet
