/*
 * Checks that the device name is stored in and read back from a settings file in the home folder,
 * and that getAppDir picks and creates the application's folder. The name tests share one home and
 * one settings file, and Qt Test runs slots in declaration order, so the test that expects no
 * stored name has to stay first. The folder test builds a fresh temporary tree for each row
 * instead.
 */
#include "core/app_dir.h"
#include "core/device_identity.h"
#include "core/preferences.h"
#include "support/fake_services.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTest>

using namespace beamlet;

class PreferencesTest : public QObject {
    Q_OBJECT
    test::TempHome m_home;

private Q_SLOTS:
    void deviceNameDefaultsToPlatformTag() {
        QCOMPARE(osTag(), QStringLiteral("linux"));
        QCOMPARE(preferences::storedDeviceName(), std::nullopt);
        QCOMPARE(preferences::storedDeviceName().value_or(defaultDeviceName()),
                 QStringLiteral("linux Device"));
    }

    void savedNameIsLoadedFromTheSettingsFile() {
        preferences::saveDeviceName(QStringLiteral("Küche PC"));
        // Under the user's own configuration folder, with the documented key.
        QSettings file(QDir::homePath() + QStringLiteral("/.config/Beamlet/Beamlet.conf"),
                       QSettings::IniFormat);
        // Reading through a separate QSettings pins the path, the key and the encoding of the ü,
        // which storedDeviceName alone could not show.
        QCOMPARE(file.value(QStringLiteral("myDeviceName")).toString(), QStringLiteral("Küche PC"));
        QCOMPARE(preferences::storedDeviceName(), QStringLiteral("Küche PC"));

        // An empty saved name is still a saved name.
        preferences::saveDeviceName(QString());
        // The comparison fails for nullopt, so it tells a stored empty name from none at all.
        QCOMPARE(preferences::storedDeviceName(), QString());
    }

    void appDir_data() {
        QTest::addColumn<QString>("downloads");  // relative to the base; "-" for none
        QTest::addColumn<QString>("expected");   // relative to the base
        QTest::addColumn<bool>("created");

        QTest::newRow("downloads present") << "Downloads"
                                           << "Downloads/Beamlet" << true;
        QTest::newRow("downloads missing too") << "Fresh/Downloads"
                                               << "Fresh/Downloads/Beamlet" << true;
        // Documents is used itself, without a Beamlet folder below it, and is created when there
        // is no Downloads path to try.
        QTest::newRow("no downloads folder") << "-"
                                             << "Documents" << true;
        QTest::newRow("empty downloads path") << ""
                                              << "Documents" << true;
        // The fallback is taken as it is: neither tested nor created.
        QTest::newRow("uncreatable") << "afile/Downloads"
                                     << "Documents" << false;
        QTest::newRow("candidate is a file") << "Taken"
                                             << "Documents" << false;
    }

    void appDir() {
        QFETCH(QString, downloads);
        QFETCH(QString, expected);
        QFETCH(bool, created);

        QTemporaryDir base;
        QVERIFY(base.isValid());
        const QString root = base.path() + QLatin1Char('/');
        // Documents is not made here, so finding it later shows that getAppDir created it.
        QDir(root).mkpath(QStringLiteral("Downloads"));
        QDir(root).mkpath(QStringLiteral("Taken"));
        // A plain file where a parent folder would have to be makes afile/Downloads impossible to
        // create.
        QFile blocker(root + QStringLiteral("afile"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QFile takenName(root + QStringLiteral("Taken/Beamlet"));
        QVERIFY(takenName.open(QIODevice::WriteOnly));
        takenName.close();

        // Three cases: nullopt for no folder, an empty path passed on without root, which would
        // otherwise turn it into an existing folder, and a path below root.
        test::FakeFolderLocator folders(
            downloads == QStringLiteral("-")
                ? std::nullopt
                : std::optional<QString>(downloads.isEmpty() ? QString() : root + downloads),
            root + QStringLiteral("Documents"));

        QCOMPARE(getAppDir(folders), root + expected);
        QCOMPARE(QFileInfo(root + expected).isDir(), created);
        // Resolved anew: a second call after removal creates it again.
        if (created) {
            QVERIFY(QDir(root + expected).removeRecursively());
            QCOMPARE(getAppDir(folders), root + expected);
            QVERIFY(QFileInfo(root + expected).isDir());
        }
    }
};

QTEST_MAIN(PreferencesTest)
#include "tst_preferences.moc"
