#include "client/peer_http_client.h"
#include "support/client_fakes.h"
#include "support/endpoint_server.h"
#include "support/sanitizers.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace beamlet;
using namespace beamlet::test;

namespace {

// A line of /proc/self/status in KiB, e.g. "VmHWM".
qint64 statusKiB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').first().toLongLong();
    return -1;
}

}  // namespace

// A file larger than memory could comfortably hold goes out as a stream: the sender's peak
// resident memory must not grow with the file's size.
class LargeSendTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void streamsFromDisk() {
        constexpr qint64 kSize = 2LL * 1024 * 1024 * 1024;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.bin"));
        {
            QFile sparse(path);
            QVERIFY(sparse.open(QIODevice::WriteOnly));
            QVERIFY(sparse.resize(kSize));  // sparse: takes no disk space
        }

        EndpointServer a;
        auto prompts = std::make_shared<FakePrompts>();
        prompts->files = QList<PickedFile>{pickedFile(path)};
        a.state().setPrompts(prompts);
        StubPeer sink;
        sink.discardBodies = true;

        // Start the peak measurement from here.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly)) clear.write("5");
        clear.close();
        const qint64 before = statusKiB("VmRSS");
        QCoro::waitFor(a.state().sendFile({QStringLiteral("127.0.0.1:%1").arg(sink.port())}));
        const qint64 peak = statusKiB("VmHWM");

        QCOMPARE(a.fakes.notifier->lastText(), QStringLiteral("✅ 1 file(s) sent successfully!"));
        QCOMPARE(sink.requests.size(), 1);
        QCOMPARE(sink.requests.first().bodySize, kSize);
        if (kAddressSanitizer) QSKIP(kNoMemoryPeakUnderAsan);
        qInfo("resident memory: %lld KiB before, peak %lld KiB while sending %lld MiB", before,
              peak, kSize >> 20);
        QVERIFY2(peak - before < 128 * 1024, "peak resident memory grew by 128 MiB or more");
    }
};

QTEST_GUILESS_MAIN(LargeSendTest)
#include "tst_large_send.moc"
