/*
 * Drives FileSink through coroutines, against real files in a temporary folder and against a
 * target that records the steps it is asked for. A coroutine that may throw goes through
 * failureOf(), which turns the error into text, so success compares equal to the empty string. The
 * target tests open one more sink before they look at the recorded steps, because a dropped sink
 * does its remaining work after its destructor has returned.
 */
#include "http/file_sink.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using beamlet::FileSink;

namespace {

// Runs a coroutine to its end; returns the text of the exception it threw, or an empty string.
// (QCoro::waitFor itself never returns when the awaited task throws.)
QString failureOf(QCoro::Task<> task) {
    QString failure;
    // The wrapper's closure and the local it refers to both outlive the wait: the temporary lives
    // until the end of this full expression, and waitFor() returns only when the coroutine has
    // finished.
    QCoro::waitFor([&]() -> QCoro::Task<> {
        try {
            co_await task;
        } catch (const std::runtime_error& error) {
            failure = QString::fromUtf8(error.what());
        }
    }());
    return failure;
}

// A target that records its steps; open() fails when told to.
class RecordingTarget : public FileSink::Target {
public:
    explicit RecordingTarget(bool openFails) : m_openFails(openFails) {}
    void open() override {
        steps.append(QStringLiteral("open"));
        // The step is noted before the throw, so a failed open still shows up as "open" in the
        // list.
        if (m_openFails) throw std::runtime_error("Permission denied");
    }
    void write(const char*, qint64 size) override {
        written += size;
        // How many pieces reach the target depends on how the sink batches them, so a run of
        // writes becomes one entry. Twelve chunks of 1 MiB give open, write, commit, while the
        // byte count still adds up each piece.
        if (!steps.endsWith(QStringLiteral("write"))) steps.append(QStringLiteral("write"));
    }
    void commit() override { steps.append(QStringLiteral("commit")); }
    void discard() noexcept override { steps.append(QStringLiteral("discard")); }

    QStringList steps;  // consecutive writes count once
    qint64 written = 0;

private:
    bool m_openFails;
};

}  // namespace

class TestFileSink : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void roundTrip() {
        const QString path = m_dir.filePath(QStringLiteral("out.bin"));
        {
            // The inner scope ends before the sink starts, so the old file is flushed and closed
            // when the same path is opened again.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(QByteArray(50 * 1024 * 1024, 'o'));  // longer than what follows: truncated
        }
        QByteArray expected;
        const QString failure = failureOf([&]() -> QCoro::Task<> {
            auto sink = co_await FileSink::open(path);
            QRandomGenerator generator(11);
            // Far more than the sink queues at once, in uneven pieces.
            for (int i = 0; i < 400; ++i) {
                // Sizes run from 1 to 262144 bytes, so no piece is empty; the fixed seed repeats
                // the same sizes and contents in each run.
                QByteArray chunk(1 + generator.bounded(256 * 1024), Qt::Uninitialized);
                for (char& c : chunk) c = static_cast<char>(generator.bounded(256));
                expected += chunk;
                co_await sink->write(chunk);
            }
            co_await sink->finish();
        }());
        QCOMPARE(failure, QString());
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // Comparing the size first makes lost or left-over bytes show up as two numbers, before
        // the contents are compared.
        QCOMPARE(written.size(), expected.size());
        QVERIFY(written.readAll() == expected);
    }

    void openFailureCarriesTheSystemMessage_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");

        QTest::newRow("missing folder")
            << QStringLiteral("missing/out.bin") << QStringLiteral("No such file or directory");
        // This path is the temporary folder itself, which cannot be opened for writing.
        QTest::newRow("a folder") << QString() << QStringLiteral("directory");
    }

    void openFailureCarriesTheSystemMessage() {
        QFETCH(QString, path);
        QFETCH(QString, message);

        const QString failure =
            failureOf([&]() -> QCoro::Task<> { co_await FileSink::open(m_dir.filePath(path)); }());
        // The message may carry more than the system's own text, so it is searched for the
        // expected part, in either case.
        QVERIFY2(failure.contains(message, Qt::CaseInsensitive), qPrintable(failure));
    }

    void writeFailureSurfaces() {
#ifndef Q_OS_LINUX
        QSKIP("needs /dev/full");
#endif
        const QString failure = failureOf([]() -> QCoro::Task<> {
            // On Linux this device opens normally and refuses each write as if the disk were full.
            // The error may come out of a later write() or out of finish(); both are inside the
            // coroutine, so either one counts.
            auto sink = co_await FileSink::open(QStringLiteral("/dev/full"));
            for (int i = 0; i < 4; ++i) co_await sink->write(QByteArray(1024 * 1024, 'f'));
            co_await sink->finish();
        }());
        QVERIFY2(failure.contains(QStringLiteral("No space left on device")), qPrintable(failure));
    }

    // Small bodies are held back and handed over together; whatever the size, the steps stay
    // in order, a failed open surfaces, and a body given up before anything was handed over
    // never opens its target.
    void targetSteps_data() {
        QTest::addColumn<int>("chunks");
        QTest::addColumn<int>("chunkSize");
        QTest::addColumn<bool>("openFails");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("failure");

        const QStringList written{"open", "write", "commit"};
        QTest::newRow("small") << 3 << 100 << false << "finish" << written << "";
        QTest::newRow("large") << 12 << 1024 * 1024 << false << "finish" << written << "";
        // A body without a single write still opens and commits, so the target comes into being
        // even when it is empty.
        QTest::newRow("empty") << 0 << 0 << false << "finish" << QStringList{"open", "commit"}
                               << "";
        // After a failed open the list ends there: neither a commit nor a discard may follow.
        QTest::newRow("small, open fails")
            << 2 << 100 << true << "finish" << QStringList{"open"} << "Permission denied";
        QTest::newRow("small, cancelled") << 2 << 100 << false << "cancel" << QStringList{} << "";
        QTest::newRow("large, cancelled") << 6 << 1024 * 1024 << false << "cancel"
                                          << QStringList{"open", "write", "discard"} << "";
        QTest::newRow("small, dropped") << 2 << 100 << false << "drop" << QStringList{} << "";
        QTest::newRow("large, dropped")
            << 6 << 1024 * 1024 << false << "drop" << QStringList{"open", "write", "discard"} << "";
    }

    void targetSteps() {
        QFETCH(int, chunks);
        QFETCH(int, chunkSize);
        QFETCH(bool, openFails);
        QFETCH(QString, ending);
        QFETCH(QStringList, steps);
        QFETCH(QString, failure);

        auto target = std::make_shared<RecordingTarget>(openFails);
        const QString failed = failureOf([&]() -> QCoro::Task<> {
            FileSink sink(target);
            for (int i = 0; i < chunks; ++i) co_await sink.write(QByteArray(chunkSize, 'c'));
            // With "drop" neither branch runs, and the sink, a local of this coroutine, is
            // destroyed unfinished when the body ends.
            if (ending == QLatin1String("finish")) co_await sink.finish();
            if (ending == QLatin1String("cancel")) co_await sink.cancel();
        }());
        QCOMPARE(failed, failure);
        // A dropped sink discards on the worker without waiting: a later job runs after it.
        const auto after =
            QCoro::waitFor(FileSink::open(m_dir.filePath(QStringLiteral("after.bin"))));
        QVERIFY(after);
        QCOMPARE(target->steps, steps);
        // Only a finished sink promises the full count, such as 12 * 1048576 = 12582912 bytes for
        // the "large" row; the other endings may lose what was held back.
        if (failure.isEmpty() && ending == QLatin1String("finish"))
            QCOMPARE(target->written, qint64(chunks) * chunkSize);
    }

    void droppedUnfinished() {
        const QString path = m_dir.filePath(QStringLiteral("dropped.bin"));
        QCoro::waitFor([&]() -> QCoro::Task<> {
            auto sink = co_await FileSink::open(path);
            for (int i = 0; i < 8; ++i) co_await sink->write(QByteArray(1024 * 1024, 'd'));
            // Destroyed with writes still queued on the worker.
        }());
        // The file is closed without anyone waiting, and can be written again at once.
        const QString failure = failureOf([&]() -> QCoro::Task<> {
            auto sink = co_await FileSink::open(path);
            co_await sink->write("again");
            co_await sink->finish();
        }());
        QCOMPARE(failure, QString());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Exactly these five bytes: nothing of the 8 MiB from the dropped sink may remain or be
        // written late.
        QCOMPARE(file.readAll(), QByteArray("again"));
    }
};

// No window is needed, but waiting for a coroutine runs an event loop, and that needs the
// application object created here.
QTEST_GUILESS_MAIN(TestFileSink)
#include "tst_file_sink.moc"
