#pragma once

#include "core/device_registry.h"
#include "core/local_device.h"
#include "core/transfer_display.h"
#include "history/history_list.h"
#include "qml_window.h"
#include "session/home_screen_state.h"
#include "session/notification_feed.h"
#include "session/prompt_broker.h"
#include "support/fake_services.h"
#include "support/history_fakes.h"

#include <QAccessible>

#include <memory>

namespace beamlet::test {

// The program's real window (Beamlet.Ui's Main) on a home screen whose outside world is fake:
// no network address until a test gives one, an in-memory clipboard, loopback ports. The
// notifications and prompts are the window's own.
class HomeWindowFixture {
public:
    HomeWindowFixture();
    ~HomeWindowFixture();

    // Builds and shows the window; false with the reason in errorString().
    bool open();
    QString errorString() const { return m_window.errorString(); }

    QmlWindow& window() { return m_window; }
    QQuickWindow* quickWindow() const { return m_window.window(); }
    HomeScreenState& state() { return *m_state; }
    NotificationFeed& notifications() { return *m_notifications; }
    PromptBroker& prompts() { return *m_prompts; }
    TestServices& fakes() { return m_fakes; }
    // What the history screen opened and printed.
    RecordingOpener& opener() { return *m_opener; }
    RecordingPrinter& printer() { return *m_printer; }

    // A visible control or text with this role and accessible name; null when there is none.
    QAccessibleInterface* find(QAccessible::Role role, const QString& name);
    QAccessibleInterface* button(const QString& name) { return find(QAccessible::Button, name); }
    // Presses the visible button so named; false when there is none.
    bool press(const QString& name);
    // Whether a visible text reads exactly so.
    bool showsText(const QString& text) { return find(QAccessible::StaticText, text) != nullptr; }
    // The accessibility tree, for failure messages.
    QString tree();

    // A device paired with this screen, as a pairing would add it.
    void addDevice(const QString& name, const QString& ip, const QString& os);
    // A copy of the program heard on the local network, as its hello would list it. The window's
    // local networks are 127.0.0.0/8 and 192.168.1.0/24; nothing is ever sent on them.
    bool addNearby(const QString& name, const QString& kind, const QString& address,
                   int port = 8080);

private:
    TestServices m_fakes;
    std::shared_ptr<RecordingOpener> m_opener = std::make_shared<RecordingOpener>();
    std::shared_ptr<RecordingPrinter> m_printer = std::make_shared<RecordingPrinter>();
    std::shared_ptr<NotificationFeed> m_notifications;
    std::shared_ptr<PromptBroker> m_prompts;
    std::unique_ptr<HomeScreenState> m_state;
    QmlWindow m_window;
};

}  // namespace beamlet::test
