#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace beamlet::test {

// A small LAN made of network namespaces, for tests that need what loopback hides: several
// hosts, subnets, a router, links that go down. A switch namespace holds one bridge per subnet
// (192.0.2.0/24, 198.51.100.0/24, 203.0.113.0/24); a router namespace has a leg on each bridge
// at .1 and forwards between them; each host is a namespace of its own whose veth, renamed eth0,
// plugs into one bridge. Nothing is connected to the machine's own namespace, so no packet
// leaves the LAN. Everything is removed when the object goes, and namespaces left by a test
// that was killed are removed by the next one.
class VirtualLan {
public:
    // The three subnets, by bridge number.
    static const QStringList kSubnets;  // "192.0.2", "198.51.100", "203.0.113"

    // Why no LAN can be made here (not root, no `ip`, namespaces refused), or empty.
    static QString unavailableReason();

    VirtualLan();
    ~VirtualLan();
    VirtualLan(const VirtualLan&) = delete;
    VirtualLan& operator=(const VirtualLan&) = delete;

    // Builds the switch and the router; false with the reason in error().
    bool build();
    // A host on `bridge` with `address` (prefix /24); its default route goes through the router
    // on the subnet of `gatewaySubnet` (a bridge number) or nowhere when -1. Returns the
    // namespace's name, empty on failure.
    QString addHost(const QString& label, int bridge, const QString& address,
                    int gatewaySubnet = -1);
    // Another interface of host `ns`, named `interface`, on `bridge` with `address` (/24).
    bool plug(const QString& ns, const QString& interface, int bridge, const QString& address);
    // Runs `ip` with these arguments, in `ns` when given; false with the output in error().
    bool ip(const QStringList& arguments, const QString& ns = {});
    // Runs `command` inside host `ns` (`tc`, for one); false with the output in error().
    bool runIn(const QString& ns, const QStringList& command);
    // What starts a program inside a host: prepend to its command line.
    static QStringList inNamespace(const QString& ns) {
        return {QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"), ns};
    }

    QString error() const { return m_error; }

private:
    QString name(const QString& label) const { return m_prefix + label; }
    bool run(const QString& program, const QStringList& arguments);

    QString m_prefix;  // "blt<pid>x<n>-": tells our namespaces and their owner apart
    QString m_switch;
    QStringList m_namespaces;
    int m_hosts = 0;
    QString m_error;
};

// "link set %1 up" with the values put in, split into arguments.
QStringList words(const char* pattern, const QStringList& values = {});

// Skips the test with the reason when no LAN can be made here, or fails it when
// BEAMLET_REQUIRE_NETNS=1 (scripts/test sets it, CI runs as root).
#define BEAMLET_REQUIRE_VIRTUAL_LAN()                                                       \
    do {                                                                                    \
        const QString reason = ::beamlet::test::VirtualLan::unavailableReason();            \
        if (!reason.isEmpty()) {                                                            \
            if (qEnvironmentVariable("BEAMLET_REQUIRE_NETNS") == QLatin1String("1"))        \
                QFAIL(qPrintable(QStringLiteral("BEAMLET_REQUIRE_NETNS=1 but ") + reason)); \
            QSKIP(qPrintable(reason));                                                      \
        }                                                                                   \
    } while (false)

}  // namespace beamlet::test
