// A 1 GiB upload streams through the server without the body ever being held in memory. The
// server runs in this process, so the process's own resident memory is what is watched.
#include "support/endpoint_server.h"
#include "support/sanitizers.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

using namespace beamlet::test;

namespace {

qint64 residentBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

}  // namespace

class EndpointLargeUploadTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void oneGibibyteInBoundedMemory() {
        if (residentBytes() < 0) QSKIP("needs /proc/self/status");
        EndpointServer server;
        QVERIFY(server.start());
        // Warm-up: lazily made parts of the server and the I/O worker exist before measuring.
        QCOMPARE(server
                     .request("POST", "/upload", QByteArray(1024 * 1024, 'w'),
                              {{"x-file-name", "warm-up.bin"}})
                     .status,
                 200);

        constexpr qint64 total = qint64(1) << 30;
        const QByteArray pattern(256 * 1024, 'g');  // shared, never copied per chunk
        const qint64 baseline = residentBytes();
        qint64 peak = baseline;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout,
                         [&] { peak = std::max(peak, residentBytes()); });
        sampler.start(20);

        RawHttpClient connection(server.port());
        QVERIFY(connection.sendAll(
            requestHead("POST", "/upload", {{"x-file-name", "huge.bin"}}, total)));
        QVERIFY(connection.sendGenerated(total, [&](qint64) { return pattern; }));
        const HttpReply reply = connection.waitForReply(false, 120000);
        sampler.stop();
        peak = std::max(peak, residentBytes());

        const QString path = server.receivedDir() + QStringLiteral("/huge.bin");
        const qint64 size = QFileInfo(path).size();
        QFile::remove(path);  // a gibibyte is not left on disk, whatever the outcome
        QCOMPARE(reply.status, 200);
        QCOMPARE(size, total);
        if (kAddressSanitizer) QSKIP(kNoMemoryPeakUnderAsan);
        const qint64 growth = peak - baseline;
        QVERIFY2(growth < 64 * 1024 * 1024,
                 qPrintable(QStringLiteral("resident memory grew by %1 MiB").arg(growth >> 20)));
        qInfo("resident memory grew by %lld KiB during the upload", growth >> 10);
    }
};

QTEST_GUILESS_MAIN(EndpointLargeUploadTest)
#include "tst_endpoint_large_upload.moc"
