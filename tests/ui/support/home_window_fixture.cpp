/*
 * Runs the program's main window on faked services and lets a test drive it as a screen reader
 * would. The constructor completes the services and builds the home state from them; open() then
 * hands that state, the notification feed and the prompt broker to the QML document. Lookups and
 * presses walk the shown window's accessibility tree, so they need a successful open() first. The
 * add methods work on the state alone.
 */
#include "home_window_fixture.h"

#include "accessible_tree.h"
#include "core/device_registry.h"
#include "discovery/discovery.h"

#include <QNetworkInterface>

namespace beamlet::test {

namespace {

// Loopback, for peers the tests run, and a made-up Wi-Fi network for the pictures. Neither can
// multicast nor has a broadcast address, so discovery never sends from the window under test.
QList<DiscoveryInterface> windowNetworks() {
    DiscoveryInterface lo;
    lo.name = QStringLiteral("lo");
    // Looked up by name on the machine running the test; Qt gives 0 when no interface is called
    // that.
    lo.index = QNetworkInterface::interfaceIndexFromName(lo.name);
    lo.address = QHostAddress(QStringLiteral("127.0.0.1"));
    lo.prefixLength = 8;
    DiscoveryInterface wifi;
    wifi.name = QStringLiteral("wlan-test");
    wifi.address = QHostAddress(QStringLiteral("192.168.1.20"));
    wifi.prefixLength = 24;
    return {lo, wifi};
}

}  // namespace

HomeWindowFixture::HomeWindowFixture()
    : m_fakes(makeTestServices()),
      m_notifications(std::make_shared<NotificationFeed>()),
      m_prompts(std::make_shared<PromptBroker>()) {
    m_fakes.services.notifier = m_notifications;
    m_fakes.services.opener = m_opener;
    m_fakes.services.printer = m_printer;
    DiscoverySettings discovery;
    discovery.port = 0;  // any free port
    discovery.interfaces = windowNetworks;
    m_fakes.services.discovery = discovery;
    // Built last, once every fake above is in place, because the services are handed over here.
    m_state = std::make_unique<HomeScreenState>(m_fakes.services);
    m_state->setPrompts(m_prompts);
}

// The window goes before what it shows.
HomeWindowFixture::~HomeWindowFixture() = default;

bool HomeWindowFixture::open() {
    // The document gets raw pointers. They outlive the window because m_window is the last member
    // declared and so the first destroyed.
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

// Feeds a made-up hello straight into the nearby list, with no socket involved. The id comes from
// the name, so adding "Desk" twice sends "id-Desk" with sequence number 1 both times. Only an
// Added outcome counts as true.
bool HomeWindowFixture::addNearby(const QString& name, const QString& kind, const QString& address,
                                  int port) {
    NearbyDevices* nearby = m_state->nearbyDevices();
    if (!nearby) return false;
    QList<NearbyDevices::Subnet> subnets;
    for (const DiscoveryInterface& network : windowNetworks())
        subnets.append({network.address, network.prefixLength});
    nearby->setLocalSubnets(subnets);
    DiscoveryDatagram hello;
    hello.id = QStringLiteral("id-") + name;
    hello.seq = 1;
    hello.name = name;
    hello.os = QStringLiteral("Linux");
    hello.kind = kind;
    hello.port = port;
    return nearby->accept(hello, QHostAddress(address), NearbyDevices::Clock::now()) ==
           NearbyDevices::Outcome::Added;
}

}  // namespace beamlet::test
