/*
 * Checks how history entries are shown: which icon, tint and subtitle a parsed line gets, and how
 * web and mail addresses in a text are found, turned into rich text and accepted for opening. The
 * card tests run from a raw line through ParsedHistoryItem::fromRaw to the presentation functions,
 * so they also rely on the parser's flags. The link tests work on plain text and compare what is
 * shown with the address behind it.
 */
#include "history/history_entry.h"
#include "history/history_presentation.h"
#include "history/text_links.h"

#include <QTest>

using namespace beamlet;
namespace presentation = beamlet::history_presentation;

class HistoryPresentationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Icon, colour and subtitle of a card, from the entry's line.
    void cards_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("icon");
        // The markers 0 and 1 cannot clash with a real colour in the table, because those carry an
        // alpha of 0xFF.
        QTest::addColumn<QRgb>("color");  // 0: the theme's primary, 1: its accent
        QTest::addColumn<QString>("subtitle");

        QTest::newRow("apk before its extension's icon")
            << history_entry::received("a.apk", "/d/a.apk") << "android" << QRgb(1)
            << "Received App";
        // The label decides here: the file ends in .zip, yet it gets the app icon and subtitle.
        QTest::newRow("App/APK label, sent") << "📤 Sent App/APK: tool.zip|/d/tool.zip"
                                             << "android" << QRgb(1) << "Sent App";
        QTest::newRow("PDF in capitals") << history_entry::sent("R.PDF", "/d/R.PDF")
                                         << "picture_as_pdf" << QRgb(0xFFFF5252) << "Sent File";
        QTest::newRow("docx") << history_entry::received("l.docx", "/d/l.docx") << "description"
                              << QRgb(0xFF2979FF) << "Received File";
        QTest::newRow("csv") << history_entry::received("t.csv", "/d/t.csv") << "grid_on"
                             << QRgb(0xFF00E676) << "Received File";
        QTest::newRow("pptx") << history_entry::received("s.pptx", "/d/s.pptx") << "slideshow"
                              << QRgb(0xFFFF9100) << "Received File";
        // Just the part after the last dot counts: b.tar.gz is looked up as gz.
        QTest::newRow("gz") << history_entry::received("b.tar.gz", "/d/b.tar.gz") << "archive"
                            << QRgb(0xFFFFB300) << "Received File";
        QTest::newRow("md") << history_entry::received("n.md", "/d/n.md") << "subject"
                            << QRgb(0xFF00E5FF) << "Received File";
        // An extension without an icon of its own falls back to the same generic icon as a name
        // with no extension.
        QTest::newRow("log is a generic file") << history_entry::received("x.log", "/d/x.log")
                                               << "insert_drive_file" << QRgb(0) << "Received File";
        QTest::newRow("no extension") << history_entry::received("README", "/d/README")
                                      << "insert_drive_file" << QRgb(0) << "Received File";
        QTest::newRow("chat message")
            << history_entry::message("Tab", "hi") << "chat_bubble" << QRgb(0) << "";
        QTest::newRow("clipboard")
            << history_entry::syncedClipboard("x") << "content_paste" << QRgb(0xFFFF9100) << "";
    }

    void cards() {
        QFETCH(QString, line);
        QFETCH(QString, icon);
        QFETCH(QRgb, color);
        QFETCH(QString, subtitle);

        // Theme colours that no table row uses, so a fixed colour taken for a theme one, or
        // primary swapped with accent, fails the comparison.
        const QColor primary(0xFF112233u), accent(0xFF445566u);
        const ParsedHistoryItem item = ParsedHistoryItem::fromRaw(line);
        const presentation::Icon chosen = item.isMessage || item.isClipboard
                                              ? presentation::messageIcon(item)
                                              : presentation::documentIcon(item);
        QCOMPARE(chosen.name, icon);
        const QColor expected = color == 0   ? primary
                                : color == 1 ? accent
                                             : QColor::fromRgba(color);
        QCOMPARE(presentation::color(chosen.tint, primary, accent), expected);
        QCOMPARE(presentation::subtitle(item), subtitle);
    }

    void folderSubtitlesAndArrows() {
        const auto sent = ParsedHistoryItem::fromRaw(history_entry::sentFolder("F", "/d/F"));
        const auto received =
            ParsedHistoryItem::fromRaw(history_entry::receivedFolder("F", "/d/Beamlet"));
        QCOMPARE(presentation::subtitle(sent), QStringLiteral("Sent Folder"));
        QCOMPARE(presentation::subtitle(received), QStringLiteral("Received Folder"));
        // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so
        // the comma inside Icon{...} would split the macro argument.
        QCOMPARE(presentation::directionIcon(sent),
                 (presentation::Icon{QStringLiteral("file_upload"), presentation::Tint::Primary}));
        QCOMPARE(presentation::directionIcon(received),
                 (presentation::Icon{QStringLiteral("file_download"), presentation::Tint::Accent}));
        QCOMPARE(presentation::tileBadge(sent).tint, presentation::Tint::SentViolet);
        QCOMPARE(presentation::tileBadge(received).tint, presentation::Tint::ReceivedGreen);
        // An empty size leaves the subtitle as it is, without a dangling bullet.
        QCOMPARE(presentation::subtitleWithSize(QStringLiteral("Sent File"), QString()),
                 QStringLiteral("Sent File"));
        QCOMPARE(presentation::subtitleWithSize(QStringLiteral("Sent File"), QStringLiteral("1 B")),
                 QStringLiteral("Sent File • 1 B"));
    }

    // Each found address as "shown=url", joined by " ; ".
    void links_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("links");

        // A dot between letters is not enough; the addresses found in this table have a scheme, a
        // www start or an @.
        QTest::newRow("none") << "no address here, a.b"
                              << "";
        QTest::newRow("scheme hidden") << "see https://example.org/a?b=1 now"
                                       << "example.org/a?b=1=https://example.org/a?b=1";
        QTest::newRow("trailing full stop") << "Go to http://example.org."
                                            << "example.org=http://example.org";
        QTest::newRow("full stop inside stays")
            << "http://a.example.org/x.html."
            << "a.example.org/x.html=http://a.example.org/x.html";
        // The closing parenthesis has no opening one inside the address, so it is dropped together
        // with the comma behind it. In the next row the pair is complete, and the parenthesis
        // stays.
        QTest::newRow("other sentence marks") << "(http://example.org/p), ok?"
                                              << "example.org/p=http://example.org/p";
        QTest::newRow("balanced parenthesis kept")
            << "https://en.example.org/wiki/A_(b)"
            << "en.example.org/wiki/A_(b)=https://en.example.org/wiki/A_(b)";
        // Without a scheme QUrl would read the text as a relative path, so http is put in front;
        // the shown text stays as typed.
        QTest::newRow("www without scheme") << "www.example.org!"
                                            << "www.example.org=http://www.example.org";
        QTest::newRow("e-mail") << "Mail me@example.org."
                                << "me@example.org=mailto:me@example.org";
        // QUrl lower-cases scheme and host, so the address differs from the shown text, which
        // keeps its capital X.
        QTest::newRow("both, in order") << "a@b.co then HTTPS://X.example"
                                        << "a@b.co=mailto:a@b.co ; X.example=https://x.example";
        QTest::newRow("scheme alone") << "https:// nothing"
                                      << "";
        QTest::newRow("sender prefix") << "Tablet: https://example.org"
                                       << "example.org=https://example.org";
    }

    void links() {
        QFETCH(QString, text);
        QFETCH(QString, links);
        QStringList found;
        for (const TextLink& link : findTextLinks(text)) {
            // start and length have to mark a real stretch of the text; mid() gives an empty
            // string when start lies beyond the end.
            QCOMPARE(text.mid(link.start, link.length).isEmpty(), false);
            found.append(link.shown + QLatin1Char('=') + link.url.toString());
        }
        QCOMPARE(found.join(QStringLiteral(" ; ")), links);
    }

    void richTextEscapesAndLinks() {
        // Each ampersand is escaped exactly once, in the link target and in the shown text alike,
        // and the newline becomes a break tag. The final full stop lands outside the link, and the
        // colour is written without its alpha.
        const QString html =
            linkedRichText(QStringLiteral("<b>&\nhttps://e.org/?a=1&b=2."), QColor(0xFF00FF00u));
        QCOMPARE(html, QStringLiteral("&lt;b&gt;&amp;<br><a href=\"https://e.org/?a=1&amp;b=2\" "
                                      "style=\"color:#00ff00; text-decoration: underline\">"
                                      "e.org/?a=1&amp;b=2</a>."));
    }

    void openableLinks() {
        QVERIFY(isOpenableLink(QUrl(QStringLiteral("https://e.org"))));
        QVERIFY(isOpenableLink(QUrl(QStringLiteral("mailto:a@b.co"))));
        QVERIFY(!isOpenableLink(QUrl(QStringLiteral("file:///etc/passwd"))));
        QVERIFY(!isOpenableLink(QUrl(QStringLiteral("javascript:alert(1)"))));
        // A sender's name followed by a colon parses as a scheme, here tablet, so having some
        // scheme is not enough for a link to be opened.
        QVERIFY(!isOpenableLink(QUrl(QStringLiteral("Tablet: hi"))));
    }
};

QTEST_GUILESS_MAIN(HistoryPresentationTest)
#include "tst_history_presentation.moc"
