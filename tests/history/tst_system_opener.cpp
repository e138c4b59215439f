/*
 * Checks how the system opener's outcome follows from the tools found on PATH and their exit
 * statuses. placeOpener writes a shell script under a tool's name into a temporary directory,
 * which then becomes the whole PATH, and callsIn reads back the arguments the script logged. PATH
 * belongs to the whole process, so it is saved before and restored after each row.
 */
#include "history/system_opener.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace beamlet;

namespace {

// A stand-in for a desktop opener on PATH: records its arguments and exits with `status`.
void placeOpener(const QTemporaryDir& dir, const QString& name, int status) {
    QFile script(dir.filePath(name));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // printf repeats its format for each argument, so "open" and "/d/a b.txt" are logged as
    // "open|/d/a b.txt|" and a path split at its space would show. It must be a shell builtin, as
    // PATH holds nothing else. arg() fills %1 and %2 and leaves %s alone.
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s|' \"$@\" >> '%1'\nexit %2\n")
                     .arg(dir.filePath(QStringLiteral("calls")))
                     .arg(status)
                     .toUtf8());
    script.close();
    // Without the execute bit the script would not count as a program on PATH.
    QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
}

QString callsIn(const QTemporaryDir& dir) {
    QFile file(dir.filePath(QStringLiteral("calls")));
    // No file means that no script ran, which the row without an opener expects as an empty
    // string.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

}  // namespace

// The desktop opener tells "nothing opens this" from other failures by xdg-open's exit status.
class SystemOpenerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { m_path = qgetenv("PATH"); }
    void cleanup() { qputenv("PATH", m_path); }

    void outcomes_data() {
        QTest::addColumn<QString>("opener");  // the program on PATH, "" for none
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("calls");

        QTest::newRow("opened") << "xdg-open" << 0 << int(OpenOutcome::Opened) << "/d/a b.txt|";
        QTest::newRow("no tool for it")
            << "xdg-open" << 3 << int(OpenOutcome::NoApplication) << "/d/a b.txt|";
        QTest::newRow("tool failed")
            << "xdg-open" << 4 << int(OpenOutcome::Failed) << "/d/a b.txt|";
        QTest::newRow("no such file")
            << "xdg-open" << 2 << int(OpenOutcome::Failed) << "/d/a b.txt|";
        QTest::newRow("gio where xdg-open is missing")
            << "gio" << 0 << int(OpenOutcome::Opened) << "open|/d/a b.txt|";
        QTest::newRow("gio failed") << "gio" << 2 << int(OpenOutcome::Failed) << "open|/d/a b.txt|";
        // No script is placed for an empty name, so the status here has no effect.
        QTest::newRow("no opener at all") << "" << 0 << int(OpenOutcome::NoApplication) << "";
    }

    void outcomes() {
        QFETCH(QString, opener);
        QFETCH(int, status);
        QFETCH(int, outcome);
        QFETCH(QString, calls);

        QTemporaryDir dir;
        if (!opener.isEmpty()) placeOpener(dir, opener, status);
        qputenv("PATH", dir.path().toUtf8());
        const OpenOutcome answer =
            QCoro::waitFor(makeSystemOpener()->openPath(QStringLiteral("/d/a b.txt")));
        QCOMPARE(int(answer), outcome);
        QCOMPARE(callsIn(dir), calls);
    }

    void addresses() {
        QTemporaryDir dir;
        placeOpener(dir, QStringLiteral("xdg-open"), 0);
        qputenv("PATH", dir.path().toUtf8());
        QCOMPARE(
            QCoro::waitFor(makeSystemOpener()->openUrl(QUrl(QStringLiteral("https://e.org/a b")))),
            OpenOutcome::Opened);
        // The space has to reach the tool percent-encoded, and the address as a single argument.
        QCOMPARE(callsIn(dir), QStringLiteral("https://e.org/a%20b|"));
    }

private:
    QByteArray m_path;
};

QTEST_GUILESS_MAIN(SystemOpenerTest)
#include "tst_system_opener.moc"
