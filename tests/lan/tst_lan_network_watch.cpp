#include "core/network_watch.h"
#include "support/virtual_lan.h"

#include <QSignalSpy>
#include <QTest>

#include <chrono>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

using namespace beamlet;
using namespace beamlet::test;
using namespace std::chrono_literals;

namespace {

// Moves the calling thread into another network namespace until destroyed; what it looks up
// and the sockets it opens meanwhile are that namespace's.
class InNamespace {
public:
    explicit InNamespace(const QString& ns) : m_home(::open("/proc/self/ns/net", O_RDONLY)) {
        const int target = ::open(qPrintable(QStringLiteral("/run/netns/") + ns), O_RDONLY);
        m_entered = m_home >= 0 && target >= 0 && ::setns(target, CLONE_NEWNET) == 0;
        if (target >= 0) ::close(target);
    }
    ~InNamespace() {
        if (m_entered) ::setns(m_home, CLONE_NEWNET);
        if (m_home >= 0) ::close(m_home);
    }
    bool entered() const { return m_entered; }

private:
    int m_home;
    bool m_entered = false;
};

}  // namespace

// The interfaces of a host on the virtual LAN change under a watch that would look only once an
// hour: each change is told all the same, because the system reports it.
class LanNetworkWatchTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { BEAMLET_REQUIRE_VIRTUAL_LAN(); }

    void changesAreReportedWithoutPolling() {
        VirtualLan lan;
        QVERIFY2(lan.build(), qPrintable(lan.error()));
        const QString host = lan.addHost(QStringLiteral("a"), 0, QStringLiteral("192.0.2.10"));
        QVERIFY2(!host.isEmpty(), qPrintable(lan.error()));
        InNamespace inside(host);
        QVERIFY(inside.entered());

        NetworkWatch watch(1h);
        QSignalSpy changed(&watch, &NetworkWatch::changed);
        watch.start();
        const QList<QPair<const char*, QByteArray>> steps{
            {"addr add 198.51.100.50/24 dev eth0", "198.51.100.50/24"},
            {"addr del 192.0.2.10/24 dev eth0", "eth0"},
            {"link set eth0 down", ""},
            {"link set eth0 up", "198.51.100.50/24"},
        };
        for (const auto& [command, shown] : steps) {
            const qsizetype before = changed.count();
            QVERIFY2(lan.ip(words(command), host), qPrintable(lan.error()));
            QTRY_VERIFY2(changed.count() > before, command);
            const QByteArray state = NetworkWatch::currentState();
            QVERIFY2(shown.isEmpty() ? !state.contains("eth0") : state.contains(shown),
                     state.constData());
        }
        QVERIFY(!NetworkWatch::currentState().contains("192.0.2.10/"));
    }
};

QTEST_GUILESS_MAIN(LanNetworkWatchTest)
#include "tst_lan_network_watch.moc"
