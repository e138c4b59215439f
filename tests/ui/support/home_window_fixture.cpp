#include "home_window_fixture.h"

#include "accessible_tree.h"
#include "core/device_registry.h"

namespace beamlet::test {

HomeWindowFixture::HomeWindowFixture()
    : m_fakes(makeTestServices()),
      m_notifications(std::make_shared<NotificationFeed>()),
      m_prompts(std::make_shared<PromptBroker>()) {
    m_fakes.services.notifier = m_notifications;
    m_state = std::make_unique<HomeScreenState>(m_fakes.services);
    m_state->setPrompts(m_prompts);
}

// The window goes before what it shows.
HomeWindowFixture::~HomeWindowFixture() = default;

bool HomeWindowFixture::open() {
    return m_window.load(
        QUrl(QStringLiteral("qrc:/qt/qml/Beamlet/Ui/Main.qml")),
        {{QStringLiteral("homeState"), QVariant::fromValue(m_state.get())},
         {QStringLiteral("notifications"), QVariant::fromValue(m_notifications.get())},
         {QStringLiteral("prompts"), QVariant::fromValue(m_prompts.get())}});
}

QAccessibleInterface* HomeWindowFixture::find(QAccessible::Role role, const QString& name) {
    return findAccessible(m_window.window(), role, name);
}

bool HomeWindowFixture::press(const QString& name) {
    return pressAccessible(button(name));
}

QString HomeWindowFixture::tree() {
    return describeAccessibleTree(m_window.window());
}

void HomeWindowFixture::addDevice(const QString& name, const QString& ip, const QString& os) {
    m_state->devices().addIfUnknown({name, ip, os});
}

}  // namespace beamlet::test
