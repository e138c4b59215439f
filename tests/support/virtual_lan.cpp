/*
 * Builds a small routed network out of Linux network namespaces by running `ip` as a child
 * process, one blocking command per step. build() comes first, because addHost() and plug() attach
 * their interfaces to the switch it names. Namespaces are noted in m_namespaces as they are made,
 * and the destructor deletes them from that list. Their names carry the process id, by which a
 * later build() finds the ones a dead process left behind.
 */
#include "virtual_lan.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <atomic>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace beamlet::test {

namespace {

// Bridge numbers index kSubnets, so this must not exceed its length.
constexpr int kBridges = 3;

// An exit code of -1 covers a program that did not start, ran past 20 seconds or crashed. The text
// returned holds both output streams, for use in error messages.
QString runOutput(const QString& program, const QStringList& arguments, int* exitCode) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(5000) || !process.waitForFinished(20000)) {
        *exitCode = -1;
        return program + QStringLiteral(" did not run");
    }
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromLocal8Bit(process.readAll());
}

// Namespaces of earlier runs whose process is gone (a test killed by its time limit).
void removeStaleNamespaces() {
    int status = 0;
    const QString list =
        runOutput(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("list")}, &status);
    // In "blt4711x0-rt" the first group is the process id 4711. The match ends at white space, so
    // an id printed after the name is not taken as part of it.
    static const QRegularExpression ours(QStringLiteral("^blt(\\d+)x\\d+-\\S+"),
                                         QRegularExpression::MultilineOption);
    for (auto match = ours.globalMatch(list); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        // A living process keeps its namespaces, so test programs running side by side do not
        // remove each other's.
        if (QFileInfo::exists(QStringLiteral("/proc/") + found.captured(1))) continue;
        runOutput(QStringLiteral("ip"),
                  {QStringLiteral("netns"), QStringLiteral("del"), found.captured(0)}, &status);
    }
}

}  // namespace

// Each value fills the lowest placeholder left: "link set br%1 up" with "2" gives link, set, br2,
// up. The split comes after the filling, so a value must not contain spaces.
QStringList words(const char* pattern, const QStringList& values) {
    QString text = QString::fromLatin1(pattern);
    for (const QString& value : values) text = text.arg(value);
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

const QStringList VirtualLan::kSubnets{QStringLiteral("192.0.2"), QStringLiteral("198.51.100"),
                                       QStringLiteral("203.0.113")};

QString VirtualLan::unavailableReason() {
#ifdef Q_OS_WIN
    return QStringLiteral("network namespaces are a Linux facility");
#else
    if (geteuid() != 0)
        return QStringLiteral("network namespaces need root (scripts/test runs as root in CI)");
    if (QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty() &&
        !QFileInfo::exists(QStringLiteral("/usr/sbin/ip")) &&
        !QFileInfo::exists(QStringLiteral("/sbin/ip")))
        return QStringLiteral("the ip command (iproute2) is missing");
    // Root inside a container may still be refused namespaces.
    const QString probe = QStringLiteral("bltprobe%1").arg(QCoreApplication::applicationPid());
    // Only a real attempt shows whether namespaces are allowed; the probe is deleted at once.
    int status = 0;
    const QString output = runOutput(
        QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("add"), probe}, &status);
    if (status != 0) return QStringLiteral("cannot make a network namespace: ") + output.trimmed();
    runOutput(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("del"), probe},
              &status);
    return {};
#endif
}

VirtualLan::VirtualLan() {
    // Keeps several LANs of one process apart: blt4711x0-, then blt4711x1-.
    static std::atomic<int> counter{0};
    m_prefix = QStringLiteral("blt%1x%2-").arg(QCoreApplication::applicationPid()).arg(counter++);
}

VirtualLan::~VirtualLan() {
    // Deleting a namespace takes its interfaces (and their veth peers) with it.
    for (auto ns = m_namespaces.crbegin(); ns != m_namespaces.crend(); ++ns)
        run(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("del"), *ns});
}

// m_error holds the latest failure; a later success does not clear it.
bool VirtualLan::run(const QString& program, const QStringList& arguments) {
    int status = 0;
    const QString output = runOutput(program, arguments, &status);
    if (status == 0) return true;
    m_error = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ") +
              output.trimmed();
    return false;
}

bool VirtualLan::ip(const QStringList& arguments, const QString& ns) {
    QStringList full;
    // `ip` takes -n as an option, so it must stand before the command words.
    if (!ns.isEmpty()) full << QStringLiteral("-n") << ns;
    return run(QStringLiteral("ip"), full + arguments);
}

bool VirtualLan::runIn(const QString& ns, const QStringList& command) {
    // inNamespace() begins with "ip" itself, which run() already receives as the program.
    return run(QStringLiteral("ip"), inNamespace(ns).mid(1) + command);
}

bool VirtualLan::build() {
    removeStaleNamespaces();
    // The labels "rt" and "sw" are taken by this, so no host can use them.
    const QString router = name(QStringLiteral("rt"));
    m_switch = name(QStringLiteral("sw"));
    for (const QString& ns : {m_switch, router}) {
        if (!run(QStringLiteral("ip"), words("netns add %1", {ns}))) return false;
        // Noted before the next step can fail, so a half-built LAN is removed too.
        m_namespaces.append(ns);
        if (!ip(words("link set lo up"), ns)) return false;
    }
    for (int bridge = 0; bridge < kBridges; ++bridge) {
        const QString number = QString::number(bridge);
        if (!ip(words("link add br%1 type bridge", {number}), m_switch) ||
            !ip(words("link set br%1 up", {number}), m_switch) ||
            !ip(words("link add name eth%1 netns %2 type veth peer name rt%1 netns %3",
                      {number, router, m_switch})) ||
            !ip(words("link set rt%1 master br%1 up", {number}), m_switch) ||
            !ip(words("addr add %1.1/24 dev eth%2", {kSubnets[bridge], number}), router) ||
            !ip(words("link set eth%1 up", {number}), router))
            return false;
    }
    // Forwarding is a setting of each network namespace, so the machine's own stays as it was.
    return run(QStringLiteral("ip"),
               words("netns exec %1 sysctl -qw net.ipv4.ip_forward=1", {router}));
}

// A `gatewaySubnet` of 0 sends the default route through 192.0.2.1. The interface is plugged in
// first, since the route is accepted only when the gateway is reachable through it. After a
// failure the namespace stays until the destructor runs.
QString VirtualLan::addHost(const QString& label, int bridge, const QString& address,
                            int gatewaySubnet) {
    const QString ns = name(label);
    if (!run(QStringLiteral("ip"), words("netns add %1", {ns}))) return {};
    m_namespaces.append(ns);
    const bool made = ip(words("link set lo up"), ns) &&
                      plug(ns, QStringLiteral("eth0"), bridge, address) &&
                      (gatewaySubnet < 0 ||
                       ip(words("route add default via %1.1", {kSubnets[gatewaySubnet]}), ns));
    return made ? ns : QString();
}

bool VirtualLan::plug(const QString& ns, const QString& interface, int bridge,
                      const QString& address) {
    // The number grows with every plug, over all hosts, because the ports share the switch's
    // namespace: h0, h1 and so on.
    const QString port = QStringLiteral("h%1").arg(m_hosts++);
    // Made in place: the host's end has its name from the start, the switch's end is a port.
    return ip(words("link add name %1 netns %2 type veth peer name %3 netns %4",
                    {interface, ns, port, m_switch})) &&
           ip(words("link set %1 master br%2 up", {port, QString::number(bridge)}), m_switch) &&
           ip(words("addr add %1/24 dev %2", {address, interface}), ns) &&
           ip(words("link set %1 up", {interface}), ns);
}

}  // namespace beamlet::test
