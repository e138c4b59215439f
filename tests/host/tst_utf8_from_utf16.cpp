// How the Windows entry turns each UTF-16 command-line argument into UTF-8.
#include "utf8_from_utf16.h"

#include <QTest>

#include <string>

using beamlet::kMaxArgumentUnits;
using beamlet::utf8FromUtf16;

class Utf8FromUtf16Test : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void converts_data() {
        QTest::addColumn<QString>("argument");  // as UTF-16 units
        QTest::addColumn<QByteArray>("utf8");

        QTest::newRow("empty") << QString() << QByteArray();
        QTest::newRow("plain") << QStringLiteral("--headless") << QByteArray("--headless");
        QTest::newRow("accents and euro") << QStringLiteral("café €5")
                                          << QByteArray(
                                                 "caf\xC3\xA9 \xE2\x82\xAC"
                                                 "5");
        QTest::newRow("pair") << QStringLiteral("a😀") << QByteArray("a\xF0\x9F\x98\x80");
        QTest::newRow("unpaired high") << (QStringLiteral("ab") + QChar(0xD83D)) << QByteArray();
        QTest::newRow("unpaired low") << (QChar(0xDE00) + QStringLiteral("ab")) << QByteArray();
        QTest::newRow("high then letter")
            << (QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b")) << QByteArray();
        // Read up to the limit only: the rest of a longer argument is cut off.
        QTest::newRow("longer than the limit")
            << QString(int(kMaxArgumentUnits) + 10, QLatin1Char('x'))
            << QByteArray(int(kMaxArgumentUnits), 'x');
        // A pair split by the limit leaves its first half unpaired.
        QTest::newRow("pair cut by the limit")
            << (QString(int(kMaxArgumentUnits) - 1, QLatin1Char('x')) + QStringLiteral("😀"))
            << QByteArray();
    }

    void converts() {
        QFETCH(QString, argument);
        QFETCH(QByteArray, utf8);
        const std::u16string units(reinterpret_cast<const char16_t*>(argument.utf16()),
                                   std::size_t(argument.size()));
        QCOMPARE(QByteArray::fromStdString(utf8FromUtf16(units.c_str())), utf8);
    }

    void nothingGivesEmpty() { QVERIFY(utf8FromUtf16(nullptr).empty()); }
};

QTEST_GUILESS_MAIN(Utf8FromUtf16Test)
#include "tst_utf8_from_utf16.moc"
