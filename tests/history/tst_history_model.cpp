/*
 * Checks how a history list becomes rows for a view: section headers, media rows holding several
 * tiles, and cards for documents, folders and messages. Tests feed lines into a HistoryList, let
 * the HistoryModel built on it follow the changes, and read the rows back through roles, as a view
 * would. layoutOf gives a short text for expected layouts, while rowsOf gives nearly full content
 * for comparing two models. The list is declared before the model, so it outlives the model that
 * was given its address.
 */
#include "history/history_entry.h"
#include "history/history_list.h"
#include "history/history_model.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace beamlet;

namespace {

// The rows as one text: "H:Photos & Videos(2)", "T:a.png,b.mp4" (a media row's tiles),
// "D:n.pdf", "F:Album", "M:Tablet: hi".
QString layoutOf(const HistoryModel& model) {
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        const QString title = index.data(HistoryModel::TitleRole).toString();
        // A row whose kind has no case here adds nothing to the text, so a new kind needs its own
        // case before layouts can show it.
        switch (index.data(HistoryModel::KindRole).toInt()) {
            case HistoryModel::SectionHeader:
                rows.append(QStringLiteral("H:%1(%2)")
                                .arg(title)
                                .arg(index.data(HistoryModel::CountRole).toInt()));
                break;
            case HistoryModel::MediaRow: {
                QStringList names;
                for (const QVariant& tile : index.data(HistoryModel::TilesRole).toList())
                    names.append(tile.toMap().value(QStringLiteral("name")).toString());
                rows.append(QStringLiteral("T:") + names.join(QLatin1Char(',')));
                break;
            }
            case HistoryModel::DocumentCard:
                rows.append(QStringLiteral("D:") + title);
                break;
            case HistoryModel::FolderCard:
                rows.append(QStringLiteral("F:") + title);
                break;
            case HistoryModel::MessageCard:
                rows.append(QStringLiteral("M:") + title);
                break;
        }
    }
    return rows.join(QStringLiteral(" | "));
}

// Everything a view reads from a row, for comparing two models (sizes aside: they arrive later).
QStringList rowsOf(const HistoryModel& model) {
    QStringList rows;
    const auto roles = model.roleNames();
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList values;
        for (auto role = roles.cbegin(); role != roles.cend(); ++role) {
            // Both roles depend on when the worker reports a size, so two equal models could
            // differ in them for a moment. SubtitleTextRole carries the size as well, as in
            // "Received File • 2.0 KB".
            if (role.key() == HistoryModel::SizeTextRole ||
                role.key() == HistoryModel::SubtitleTextRole)
                continue;
            const QVariant value = model.index(row).data(role.key());
            QString text = value.toString();
            // A list value gives no text through toString(), so tiles are written out field by
            // field; otherwise a wrong tile would compare as equal. The map keeps its keys sorted,
            // which fixes the field order.
            for (const QVariant& tile : value.toList()) {
                const QVariantMap map = tile.toMap();
                for (auto field = map.cbegin(); field != map.cend(); ++field)
                    text += field.key() + QLatin1Char(':') + field.value().toString() +
                            QLatin1Char(',');
            }
            values.append(QString::fromLatin1(role.value()) + QLatin1Char('=') + text);
        }
        rows.append(values.join(QLatin1Char(';')));
    }
    return rows;
}

// One entry for each section, so each header appears once under the All filter. The tests depend
// on this order: mid(1, 2) picks the folder and the PDF, neither of which is media.
const QStringList kMixedHistory{
    // newest first
    history_entry::message("Tablet", "Folder done, see https://example.org."),
    history_entry::receivedFolder("Album", "/d/Beamlet"),
    history_entry::sent("report.pdf", "/home/me/report.pdf"),
    history_entry::received("photo.jpg", "/d/Beamlet/photo.jpg"),
};

}  // namespace

class HistoryModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void layout_data() {
        QTest::addColumn<QStringList>("history");
        QTest::addColumn<int>("filter");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("emptyText");

        QTest::newRow("all: sections in order, the message only under messages")
            << kMixedHistory << int(HistoryModel::All) << 3
            << "H:Photos & Videos(1) | T:photo.jpg | H:Files & Documents(1) | D:report.pdf | "
               "H:Folders(1) | F:Album | H:Messages & Links(1) | M:Tablet: Folder done, see "
               "https://example.org."
            << "";
        QTest::newRow("folders filter: no header")
            << kMixedHistory << int(HistoryModel::Folders) << 3 << "F:Album"
            << "";
        // The message text looks like a file name, but a message is no document, so the filter
        // finds nothing.
        QTest::newRow("files filter with only messages")
            << QStringList{history_entry::message("A", "x.pdf")} << int(HistoryModel::Documents)
            << 3 << ""
            << "No files found.";
        QTest::newRow("media filter, empty")
            << kMixedHistory.mid(1, 2) << int(HistoryModel::Media) << 3 << ""
            << "No photos or videos found.";
        QTest::newRow("folders filter, empty")
            << QStringList{history_entry::sent("a", "/a")} << int(HistoryModel::Folders) << 3 << ""
            << "No folders found.";
        // Five entries in two columns give rows of 2, 2 and 1 tiles; the last row stays short and
        // is not padded. Pictures and videos, sent or received, share rows, since only their order
        // in the history counts.
        QTest::newRow("media rows of two, newest first")
            << QStringList{history_entry::received("5.png", "/5.png"),
                           history_entry::sent("4.mp4", "/4.mp4"),
                           history_entry::received("3.gif", "/3.gif"),
                           history_entry::received("2.webm", "/2.webm"),
                           history_entry::received("1.jpg", "/1.jpg")}
            << int(HistoryModel::Media) << 2 << "T:5.png,4.mp4 | T:3.gif,2.webm | T:1.jpg"
            << "";
        QTest::newRow("empty history shows nothing under all")
            << QStringList{} << int(HistoryModel::All) << 3 << ""
            << "";
    }

    void layout() {
        QFETCH(QStringList, history);
        QFETCH(int, filter);
        QFETCH(int, columns);
        QFETCH(QString, layout);
        QFETCH(QString, emptyText);

        HistoryList list;
        // The list is filled before the model exists, so the model has to pick up entries that are
        // already there, without a change signal.
        list.assign(history);
        HistoryModel model(&list);
        // Fails the test when the model's signals and row counts contradict each other, so the
        // column and filter changes below are checked on the way too.
        QAbstractItemModelTester tester(&model);
        model.setColumns(columns);
        model.setFilter(HistoryModel::Filter(filter));
        QCOMPARE(layoutOf(model), layout);
        QCOMPARE(model.emptyText(), emptyText);
    }

    void countsAndChips() {
        HistoryList list;
        HistoryModel model(&list);
        QVERIFY(model.historyEmpty());
        // The spy starts before the assignment: four entries arrive and several counts change, yet
        // one signal has to cover them all.
        QSignalSpy counts(&model, &HistoryModel::countsChanged);
        list.assign(kMixedHistory);
        QCOMPARE(counts.count(), 1);
        QVERIFY(!model.historyEmpty());
        QCOMPARE(model.allChipText(), QStringLiteral("All (4)"));
        QCOMPARE(model.mediaChipText(), QStringLiteral("Photos & Videos (1)"));
        QCOMPARE(model.documentsChipText(), QStringLiteral("Files (1)"));
        QCOMPARE(model.foldersChipText(), QStringLiteral("Folders (1)"));
        QCOMPARE(model.messageCount(), 1);
    }

    // Entries arriving one by one, under every filter and two grid widths: after each arrival
    // the model holds what a model made afresh from the same history holds, it never resets,
    // and it inserts at most a header and one row.
    void arrivalsInsertInPlace_data() {
        QTest::addColumn<int>("filter");
        QTest::addColumn<int>("columns");
        // Four filters times two widths give eight cases. With one column each tile has a row of
        // its own; with three, arrivals also have to shift tiles through existing rows.
        for (int filter : {HistoryModel::All, HistoryModel::Media, HistoryModel::Documents,
                           HistoryModel::Folders})
            for (int columns : {1, 3})
                QTest::addRow("filter %d, %d columns", filter, columns) << filter << columns;
    }

    void arrivalsInsertInPlace() {
        QFETCH(int, filter);
        QFETCH(int, columns);

        // The media are a, c, d and f. In three columns the first three share a row; f.gif is the
        // fourth, so the first row becomes f, d, c and a.png moves to a second one. Other kinds
        // come in between, so that later sections get pushed down as earlier ones grow.
        const QStringList arrivals{
            history_entry::received("a.png", "/a.png"), history_entry::message("T", "hi"),
            history_entry::sent("b.txt", "/b.txt"),     history_entry::received("c.mp4", "/c.mp4"),
            history_entry::receivedFolder("F", "/d"),   history_entry::received("d.jpg", "/d.jpg"),
            history_entry::syncedClipboard("x"),        history_entry::received("e.apk", "/e.apk"),
            history_entry::sent("f.gif", "/f.gif"),     history_entry::sentFolder("G", "/g/G"),
        };
        HistoryList list;
        HistoryModel model(&list);
        QAbstractItemModelTester tester(&model);
        model.setColumns(columns);
        model.setFilter(HistoryModel::Filter(filter));
        // Both spies start after the setters, so signals caused by those are not counted against
        // an arrival.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

        for (const QString& line : arrivals) {
            const int rowsBefore = model.rowCount();
            inserted.clear();
            list.prepend(line);
            // Built on the same list rather than a copy, so ids, which belong to the list's
            // records, cannot make the two models differ.
            HistoryModel fresh(&list);
            fresh.setColumns(columns);
            fresh.setFilter(HistoryModel::Filter(filter));
            QCOMPARE(rowsOf(model), rowsOf(fresh));
            // Zero is fine: the filter may hide the entry, or a new tile may fit in an existing
            // row. When a section starts, as with the first picture under All, one signal has to
            // cover both the header and its row.
            QVERIFY(inserted.count() <= 1);
            QVERIFY(model.rowCount() - rowsBefore <= 2);
        }
        QCOMPARE(resets.count(), 0);
    }

    void replacingTheListResets() {
        HistoryList list;
        list.assign(kMixedHistory);
        HistoryModel model(&list);
        QAbstractItemModelTester tester(&model);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // Dropping everything at once is the contrast to single arrivals: here one reset is
        // expected.
        list.clear();
        QCOMPARE(resets.count(), 1);
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(model.historyEmpty());
        QCOMPARE(model.allChipText(), QStringLiteral("All (0)"));
    }

    void idsAreStableAndRowsFollowThem() {
        HistoryList list;
        list.assign({history_entry::sent("old.txt", "/old.txt")});
        HistoryModel model(&list);
        model.setFilter(HistoryModel::Documents);
        const quint64 id = model.index(0).data(HistoryModel::EntryIdRole).toULongLong();
        QCOMPARE(model.rowOfEntry(id), 0);
        list.prepend(history_entry::sent("new.txt", "/new.txt"));
        // The id stays with its entry while the row moves from 0 to 1, so code that remembers an
        // entry has to keep the id and ask for the row again.
        QCOMPARE(model.rowOfEntry(id), 1);
        QCOMPARE(list.record(id)->item.displayText, QStringLiteral("old.txt"));
        list.clear();
        QCOMPARE(model.rowOfEntry(id), -1);
        QVERIFY(!list.record(id));
        // The line equals the removed one, but the id is larger. Ids do not start over after
        // clear(), so the old id does not come to mean this entry.
        list.prepend(history_entry::sent("old.txt", "/old.txt"));  // a new entry, a new id
        QVERIFY(list.records().front()->id > id);
    }

    void cardRoles() {
        HistoryList list;
        // The row numbers used below follow from this list: 0 header, 1 media, 2 header, 3
        // app.apk, 4 noPath.apk, 5 header, 6 message. An added entry can shift them.
        list.assign({history_entry::message("Tablet", "https://example.org/a."),
                     history_entry::received("app.apk", "/d/app.apk"),
                     history_entry::sent("noPath.apk", QString()),
                     history_entry::sent("v.mp4", "/v.mp4"),
                     history_entry::received("p.png", "/d/p.png")});
        HistoryModel model(&list);
        model.setAccentColor(QColor(0xFF010203u));
        QCOMPARE(layoutOf(model),
                 QStringLiteral("H:Photos & Videos(2) | T:v.mp4,p.png | H:Files & Documents(2) "
                                "| D:app.apk | D:noPath.apk | H:Messages & Links(1) | M:Tablet: "
                                "https://example.org/a."));
        const QVariantList tiles = model.index(1).data(HistoryModel::TilesRole).toList();
        const QVariantMap video = tiles.at(0).toMap(), picture = tiles.at(1).toMap();
        QCOMPARE(picture.value("source").toUrl(), QUrl::fromLocalFile("/d/p.png"));
        QVERIFY(picture.value("canPrint").toBool());
        QCOMPARE(picture.value("badgeColor").value<QColor>(), QColor(0xFF00FF80u));
        // A video tile has no picture address to load, unlike the image tile. Its badge is violet
        // because it was sent; the green one above belongs to a received entry.
        QCOMPARE(video.value("source").toUrl(), QUrl());
        QVERIFY(video.value("isVideo").toBool());
        QVERIFY(!video.value("canPrint").toBool());
        QCOMPARE(video.value("badgeColor").value<QColor>(), QColor(0xFF6C63FFu));

        const QModelIndex apk = model.index(3), noPath = model.index(4), message = model.index(6);
        QCOMPARE(apk.data(HistoryModel::SubtitleRole).toString(), QStringLiteral("Received App"));
        // app.apk was received and has a path, so it can be installed; noPath.apk was sent with an
        // empty path, so it cannot.
        QVERIFY(apk.data(HistoryModel::CanInstallRole).toBool());
        QVERIFY(apk.data(HistoryModel::AccentBorderRole).toBool());
        QCOMPARE(apk.data(HistoryModel::IconColorRole).value<QColor>(), QColor(0xFF010203u));
        QVERIFY(!noPath.data(HistoryModel::CanInstallRole).toBool());
        QCOMPARE(noPath.data(HistoryModel::SubtitleRole).toString(), QStringLiteral("Sent App"));
        // The full stop ending the sentence is not part of the address: it is missing here and
        // stands after the closing tag in the linked text, which also hides the scheme.
        QCOMPARE(message.data(HistoryModel::LinkAddressRole).toString(),
                 QStringLiteral("https://example.org/a"));
        QVERIFY(message.data(HistoryModel::LinkedTextRole)
                    .toString()
                    .contains(QStringLiteral(">example.org/a</a>.")));
    }

    // A document's size is looked up on a worker thread when its row is read, and follows the
    // file: after a refresh a deleted file has no size.
    void sizesFollowTheFiles() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(2048));
        file.close();

        HistoryList list;
        list.assign({history_entry::received("r.txt", path)});
        HistoryModel model(&list);
        model.setFilter(HistoryModel::Documents);
        QSignalSpy looked(&model, &HistoryModel::sizeLookedUp);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        const QModelIndex row = model.index(0);
        // This read answers at once with an empty text and starts the look-up, so the spies have
        // to exist before it. 2048 bytes later show as 2.0 KB.
        QCOMPARE(row.data(HistoryModel::SizeTextRole).toString(), QString());  // not yet
        QVERIFY(looked.wait());
        // The row's change has to be announced by the time the look-up is reported, and just once.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(row.data(HistoryModel::SizeTextRole).toString(), QStringLiteral("2.0 KB"));
        QCOMPARE(row.data(HistoryModel::SubtitleTextRole).toString(),
                 QStringLiteral("Received File • 2.0 KB"));
        QCOMPARE(looked.count(), 1);  // read again: no second look-up

        QVERIFY(QFile::remove(path));
        model.refreshSizes();
        // The old size stays visible until the new look-up reports, so the text does not go blank
        // in between.
        QCOMPARE(row.data(HistoryModel::SizeTextRole).toString(), QStringLiteral("2.0 KB"));
        QVERIFY(looked.wait());
        QCOMPARE(row.data(HistoryModel::SizeTextRole).toString(), QString());
        QCOMPARE(row.data(HistoryModel::SubtitleTextRole).toString(),
                 QStringLiteral("Received File"));
    }
};

// A core application needs no display, yet provides the event loop that QSignalSpy::wait() runs.
// The moc output is included below because a class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(HistoryModelTest)
#include "tst_history_model.moc"
