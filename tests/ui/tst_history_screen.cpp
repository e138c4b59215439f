// The history screen in the program's real window, opened from the home screen and used with the
// keyboard and a screen reader's view of it: filters, the actions on an entry, clearing, entries
// arriving while it is open.
#include "accessible_tree.h"
#include "history/history_model.h"
#include "home_window_fixture.h"
#include "support/temp_home.h"
#include "ui/app_theme_controller.h"
#include "ui_test_main.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace beamlet;

namespace {

// Drives the history screen through the accessible tree of a real window: entries go into the
// HistoryList, the screen is opened from the home screen, and controls are found by role and name
// and then pressed. The effect is read from the fixture's recorders (opener, printer, clipboard),
// from the tree and from the list itself. Because the window reacts through the event loop, a
// change is usually waited for with a QTRY_ macro before the plain checks that depend on it.
// init() gives a test a fresh window, while the sample files are made once in initTestCase() and
// shared, so a test must leave them on disk.
QQuickItem* itemOf(QAccessibleInterface* node) {
    return node ? qobject_cast<QQuickItem*>(node->object()) : nullptr;
}

// The visible nodes of the window in reading order.
QList<QAccessibleInterface*> allNodes(QWindow* window) {
    QList<QAccessibleInterface*> nodes;
    // A std::function rather than auto, because the lambda calls itself by name. A parent is added
    // before its children, which gives the reading order that actionsFromTheKeyboard() relies on
    // when it takes the first of two equal buttons.
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        // An invisible node ends the walk for its whole subtree, so controls inside a hidden
        // parent are not reported even if their own state looks visible.
        if (!node || !node->isValid() || node->state().invisible) return;
        nodes.append(node);
        for (int i = 0; i < node->childCount(); ++i) walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(window));
    return nodes;
}

// The headings of the list's sections, without the page's title.
QStringList sectionHeadings(QWindow* window) {
    QStringList result;
    for (QAccessibleInterface* node : allNodes(window))
        if (node->role() == QAccessible::Heading) result.append(node->text(QAccessible::Name));
    // The page title is a heading too. With it removed by its text, an empty result means that no
    // section heading is shown.
    result.removeAll(QStringLiteral("Transfer History"));
    return result;
}

}  // namespace

// m_home is declared before m_app, so it exists before a window is built and is destroyed after
// the last one.
class HistoryScreenTest : public QObject {
    Q_OBJECT
    test::TempHome m_home;
    // Removed with its contents when the test object is destroyed.
    QTemporaryDir m_files;
    // Set only between init() and cleanup(); app(), window() and history() dereference it and so
    // belong inside a test.
    std::unique_ptr<test::HomeWindowFixture> m_app;
    QString m_photo, m_pdf, m_apk, m_folder;

    test::HomeWindowFixture& app() { return *m_app; }
    QQuickWindow* window() { return app().quickWindow(); }
    // The live list behind the window: a prepend while the screen is open shows up there, as
    // arrivingEntryShowsInPlace() checks.
    HistoryList& history() { return *app().state().history(); }

    // Tabs to the control and presses Return, as a keyboard user does.
    bool pressWithKeyboard(QAccessibleInterface* control) {
        QQuickItem* item = itemOf(control);
        // itemOf() passes null on, so a control that was not found makes this return false and
        // callers can hand in a lookup's result unchecked. The focus has to move first, since the
        // key goes to the window and from there to the focused item.
        if (!item || !test::tabTo(window(), item)) return false;
        QTest::keyClick(window(), Qt::Key_Return);
        return true;
    }

    // A history of one of each kind, oldest first as they came in.
    void fillHistory() {
        // An entry is one string: the label, then "|" and the path. Prepending makes the last one
        // added the newest, so the picture ends up at the front and the folder at the back.
        history().prepend(QStringLiteral("📁 Received Folder: Trip|") + m_folder);
        history().prepend(QStringLiteral("📤 Sent: report.pdf|") + m_pdf);
        // No path follows a message. The final full stop belongs to the text but not to the link:
        // the opened address is expected without it, the copied text with it.
        history().prepend(QStringLiteral("💬 Tablet: https://example.org/page."));
        history().prepend(QStringLiteral("📥 Received: holiday.png|") + m_photo);
    }

    bool openHistory() {
        if (!pressWithKeyboard(app().button(QStringLiteral("VIEW TRANSFER HISTORY")))) return false;
        // Success means that the screen's pane is in the tree; the rows of the list may still be
        // on their way, so tests wait for those separately.
        return QTest::qWaitFor(
            [&] { return app().find(QAccessible::Pane, QStringLiteral("Transfer History")); });
    }

private Q_SLOTS:
    void initTestCase() {
        // No screen reader runs during the test, so accessibility is switched on by hand before
        // any window exists.
        QAccessible::setActive(true);
        QVERIFY(m_files.isValid());
        m_photo = m_files.filePath(QStringLiteral("holiday.png"));
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(m_photo));
        m_pdf = m_files.filePath(QStringLiteral("report.pdf"));
        QFile pdf(m_pdf);
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        // Nine bytes, the eight characters of %PDF-1.4 and the line feed; the cards are expected
        // to show this size as "9 B".
        pdf.write("%PDF-1.4\n");
        // Closing flushes the buffered bytes; the copy made below reads the file from disk.
        pdf.close();
        m_apk = m_files.filePath(QStringLiteral("app.apk"));
        // A copy of the document is enough for a package here, and it has the same nine bytes.
        QVERIFY(QFile::copy(m_pdf, m_apk));
        m_folder = m_files.filePath(QStringLiteral("Trip"));
        QVERIFY(QDir().mkpath(m_folder));
    }

    void init() {
        // The controller outlives the windows, so the theme is set before each one is built.
        ui::AppThemeController::instance().setTheme(ui::AppThemePreset::CyberIndigo);
        m_app = std::make_unique<test::HomeWindowFixture>();
        QVERIFY2(app().open(), qPrintable(app().errorString()));
    }

    // Runs after a failed test as well, so a window left with a dialog open does not reach the
    // next test.
    void cleanup() { m_app.reset(); }

    // The chips count each group; under "All" the sections come in their order, and each chip
    // shows its group alone.
    void groupsAndFilters() {
        fillHistory();
        QVERIFY(openHistory());
        // The count is part of a chip's name. Messages have no chip of their own, so three chips
        // show 1 while "All" shows 4.
        for (const char* chip : {"All (4)", "Photos & Videos (1)", "Files (1)", "Folders (1)"})
            QVERIFY2(app().button(QString::fromUtf8(chip)), qPrintable(app().tree()));
        // Waits until the four headings are there, so a list that is still building its rows does
        // not fail the comparison of their order.
        QTRY_VERIFY2(sectionHeadings(window()).size() == 4, qPrintable(app().tree()));
        // The order is that of the groups, not of arrival: newest first would give picture,
        // message, document, folder.
        QCOMPARE(
            sectionHeadings(window()),
            QStringList({QStringLiteral("Photos & Videos"), QStringLiteral("Files & Documents"),
                         QStringLiteral("Folders"), QStringLiteral("Messages & Links")}));
        QVERIFY(app().button(QStringLiteral("holiday.png")));
        QTRY_VERIFY(app().showsText(QStringLiteral("Sent File • 9 B")));
        QVERIFY(app().showsText(QStringLiteral("Received Folder")));
        QVERIFY(app().showsText(QStringLiteral("Tablet: https://example.org/page.")));
        QVERIFY(app().button(QStringLiteral("Open Link")));
        QVERIFY(app().find(QAccessible::Button, QStringLiteral("All (4)"))->state().checked);

        QVERIFY(pressWithKeyboard(app().button(QStringLiteral("Files (1)"))));
        QTRY_VERIFY(app().button(QStringLiteral("report.pdf")));
        QVERIFY(app().button(QStringLiteral("Files (1)"))->state().checked);
        QVERIFY(!app().button(QStringLiteral("All (4)"))->state().checked);
        QVERIFY(!app().button(QStringLiteral("holiday.png")));
        QVERIFY(!app().button(QStringLiteral("Trip")));
        QVERIFY(!app().showsText(QStringLiteral("Tablet: https://example.org/page.")));
        // With a single group on show there are no section headings at all.
        QVERIFY(sectionHeadings(window()).isEmpty());

        // Pressing the chip that is selected keeps it so.
        QVERIFY(app().press(QStringLiteral("Files (1)")));
        // A plain toggle would switch itself off on the second press and leave no filter selected.
        QVERIFY(app().button(QStringLiteral("Files (1)"))->state().checked);

        QVERIFY(app().press(QStringLiteral("Photos & Videos (1)")));
        // The Files filter had hidden this card, so its return shows that the new filter is in
        // force; only then does the absence of the old card mean anything.
        QTRY_VERIFY(app().button(QStringLiteral("holiday.png")));
        QVERIFY(!app().button(QStringLiteral("report.pdf")));
        QVERIFY(app().press(QStringLiteral("Folders (1)")));
        QTRY_VERIFY(app().button(QStringLiteral("Trip")));
        QVERIFY(!app().button(QStringLiteral("holiday.png")));
    }

    // A filter whose group is empty says so; messages alone are in no filter but "All".
    void emptyFilters_data() {
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("emptyText");
        // Pressing a chip by this name also proves its count, since the 0 is part of the name.
        QTest::newRow("media") << "Photos & Videos (0)"
                               << "No photos or videos found.";
        QTest::newRow("files") << "Files (0)"
                               << "No files found.";
        QTest::newRow("folders") << "Folders (0)"
                                 << "No folders found.";
    }

    void emptyFilters() {
        QFETCH(QString, chip);
        QFETCH(QString, emptyText);
        // The text contains "Folder" and "Sent", words that also occur in the labels of folder and
        // file entries. The message must still count in neither group.
        history().prepend(QStringLiteral("💬 Tablet: my Folder is Sent"));
        QVERIFY(openHistory());
        QTRY_VERIFY(app().showsText(QStringLiteral("Tablet: my Folder is Sent")));
        QVERIFY(!app().showsText(emptyText));
        QVERIFY(app().press(chip));
        QTRY_VERIFY2(app().showsText(emptyText), qPrintable(app().tree()));
        QVERIFY(!app().showsText(QStringLiteral("Tablet: my Folder is Sent")));
    }

    // Each action from the keyboard reaches the system (or the clipboard) for its own entry.
    void actionsFromTheKeyboard() {
        fillHistory();
        QVERIFY(openHistory());
        QTRY_VERIFY(app().button(QStringLiteral("report.pdf")));

        QVERIFY(pressWithKeyboard(app().button(QStringLiteral("Open File"))));
        // The picture's card stands above the document's, yet the PDF is expected. Comparing the
        // whole list also shows that tabbing past other controls opened nothing.
        QTRY_COMPARE(app().opener().calls, QStringList{QStringLiteral("open ") + m_pdf});
        QVERIFY(pressWithKeyboard(app().button(QStringLiteral("report.pdf"))));
        // The card opens the same file as its button, so the last call would look right even
        // before this press; the number of calls is what changes.
        QTRY_COMPARE(app().opener().calls.size(), 2);
        QVERIFY(pressWithKeyboard(app().button(QStringLiteral("holiday.png"))));
        // From here on the expected call differs from the one before it, so the wait cannot
        // succeed too early.
        QTRY_COMPARE(app().opener().calls.last(), QStringLiteral("open ") + m_photo);
        QVERIFY(pressWithKeyboard(app().button(QStringLiteral("Open Folder"))));
        QTRY_COMPARE(app().opener().calls.last(), QStringLiteral("open ") + m_folder);
        QVERIFY(pressWithKeyboard(app().button(QStringLiteral("Open Link"))));
        QTRY_COMPARE(app().opener().calls.last(), QStringLiteral("url https://example.org/page"));

        // The picture's own print button prints the picture.
        QList<QAccessibleInterface*> prints;
        // Two buttons share this name, so the tree is searched for both instead of looking up one
        // by name.
        for (QAccessibleInterface* node : allNodes(window()))
            if (node->role() == QAccessible::Button &&
                node->text(QAccessible::Name) == QStringLiteral("Print File"))
                prints.append(node);
        QCOMPARE(prints.size(), 2);  // the picture's and the document's
        // The media section comes before the files, so the first in reading order belongs to the
        // picture.
        QVERIFY(pressWithKeyboard(prints.first()));
        QTRY_COMPARE(app().printer().jobs.size(), 1);
        QCOMPARE(app().printer().jobs.first().first, QStringLiteral("holiday.png"));

        QVERIFY(pressWithKeyboard(app().button(QStringLiteral("Copy text"))));
        QTRY_COMPARE(app().fakes().clipboard->text,
                     std::optional(QStringLiteral("Tablet: https://example.org/page.")));
        QTRY_VERIFY(app().showsText(QStringLiteral("Copied to clipboard!")));
        // Opening, printing and copying leave the entries themselves alone.
        QCOMPARE(history().count(), 4);
    }

    // Clearing asks first; cancelled, nothing goes; confirmed, the history goes but not the files.
    void clearHistoryAsksFirst() {
        fillHistory();
        QVERIFY(openHistory());
        QVERIFY(pressWithKeyboard(app().button(QStringLiteral("Clear History"))));
        QTRY_VERIFY(app().find(QAccessible::Dialog, QStringLiteral("Clear Transfer History?")));
        QVERIFY(
            app().showsText(QStringLiteral("This will remove all transfer records from "
                                           "history. Files on storage will remain intact.")));
        QVERIFY(pressWithKeyboard(app().button(QStringLiteral("Cancel"))));
        QTRY_VERIFY(!app().find(QAccessible::Dialog, QStringLiteral("Clear Transfer History?")));
        // Checked after the dialog has gone, when its answer has taken effect.
        QCOMPARE(history().count(), 4);

        QVERIFY(pressWithKeyboard(app().button(QStringLiteral("Clear History"))));
        QTRY_VERIFY(app().button(QStringLiteral("Clear")));
        QVERIFY(pressWithKeyboard(app().button(QStringLiteral("Clear"))));
        QTRY_VERIFY(app().showsText(QStringLiteral("No Transfers Yet")));
        QCOMPARE(history().count(), 0);
        // The filter chips disappear with the last entry instead of staying with a count of zero.
        QVERIFY(!app().button(QStringLiteral("All (0)")));
        QTRY_VERIFY(app().showsText(QStringLiteral("Transfer history cleared.")));
        // Later tests use the same files, so a clear that deleted them would break those too.
        QVERIFY(QFile::exists(m_pdf) && QFile::exists(m_photo) && QDir(m_folder).exists());
    }

    // An entry arriving while the screen is open comes in at the top of its section; the rows
    // shown stay the same items, so nothing jumps and the focus stays where it was.
    void arrivingEntryShowsInPlace() {
        fillHistory();
        QVERIFY(openHistory());
        QAccessibleInterface* report = nullptr;
        // The assignment sits inside the macro because the expression is evaluated again on each
        // try; report then holds the node of the successful one.
        QTRY_VERIFY((report = app().button(QStringLiteral("report.pdf"))) != nullptr);
        // Turns null if the card is destroyed, which is how a rebuilt row is noticed further down.
        const QPointer<QQuickItem> reportCard = itemOf(report);
        QVERIFY(test::tabTo(window(), reportCard));
        auto* list = app().window().item(QStringLiteral("historyList"));
        QVERIFY(list);
        // The cast gives null if the list shows some other kind of model, and the next check then
        // fails before the spy is made.
        auto* rows = qobject_cast<HistoryModel*>(list->property("model").value<QObject*>());
        QVERIFY(rows);
        // Must be in place before the entry arrives. A reset makes a view build its rows anew,
        // which would lose the focused card.
        QSignalSpy resets(rows, &QAbstractItemModel::modelReset);

        // There is no file at this path, so the card is expected to say "Received File" without a
        // size.
        history().prepend(QStringLiteral("📥 Received: notes.txt|/nowhere/notes.txt"));
        QTRY_VERIFY(app().button(QStringLiteral("notes.txt")));
        QVERIFY(app().showsText(QStringLiteral("Received File")));
        // One more than the four from fillHistory(); the Files chip likewise goes from 1 to 2.
        QVERIFY(app().button(QStringLiteral("All (5)")));
        QVERIFY(app().button(QStringLiteral("Files (2)")));
        QCOMPARE(resets.count(), 0);
        QVERIFY(reportCard);
        QCOMPARE(window()->activeFocusItem(), reportCard.data());
        // Newest first within the section.
        QQuickItem* notesCard = itemOf(app().button(QStringLiteral("notes.txt")));
        // Both origins are mapped to the scene, so they compare whatever the cards' parents are.
        // There y grows downwards, so the smaller value is the upper card.
        QVERIFY(notesCard->mapToScene({0, 0}).y() < reportCard->mapToScene({0, 0}).y());
    }

    // What a screen reader relies on: every control of the page has a name and a press action.
    void everyControlIsNamedAndPressable() {
        fillHistory();
        history().prepend(QStringLiteral("📥 Received: app.apk|") + m_apk);
        // Has no file behind it either, but must still get a named card and its "VIDEO" label.
        history().prepend(QStringLiteral("📥 Received: clip.mp4|/nowhere/clip.mp4"));
        QVERIFY(openHistory());
        // These waits come before the walk below, so that the package's and the video's cards are
        // part of what it checks.
        QTRY_VERIFY(app().button(QStringLiteral("INSTALL")));
        QVERIFY(app().button(QStringLiteral("clip.mp4")));
        QVERIFY(app().showsText(QStringLiteral("VIDEO")));
        QTRY_VERIFY(app().showsText(QStringLiteral("Received App • 9 B")));
        for (QAccessibleInterface* node : allNodes(window())) {
            if (node->role() != QAccessible::Button) continue;
            // A name made of spaces alone counts as no name.
            QVERIFY2(!node->text(QAccessible::Name).trimmed().isEmpty(), qPrintable(app().tree()));
            // Shown, not only present.
            QQuickItem* item = itemOf(node);
            // An item of zero size is not marked invisible and would pass allNodes(). The name
            // serves as the failure message, which is why it is checked first.
            QVERIFY2(item && item->width() > 0 && item->height() > 0,
                     qPrintable(node->text(QAccessible::Name)));
            QAccessibleActionInterface* actions = node->actionInterface();
            QVERIFY2(actions &&
                         actions->actionNames().contains(QAccessibleActionInterface::pressAction()),
                     qPrintable(node->text(QAccessible::Name)));
        }
        // The app package installs, from its button and from its card.
        QVERIFY(pressWithKeyboard(app().button(QStringLiteral("INSTALL"))));
        // For a package the type is passed along with the path, unlike the documents and pictures
        // above, whose calls hold the path alone.
        QTRY_COMPARE(app().opener().calls,
                     QStringList{QStringLiteral("open ") + m_apk +
                                 QStringLiteral(" application/vnd.android.package-archive")});
    }
};

// The moc output is included after the class because a Q_OBJECT class defined in a .cpp file has
// no header through which moc's code could see it.
BEAMLET_UI_TEST_MAIN(HistoryScreenTest)
#include "tst_history_screen.moc"
