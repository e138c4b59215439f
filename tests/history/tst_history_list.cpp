/*
 * Checks that a history list announces one change for each edit that takes effect and none for a
 * refused one. Every signal stores the entries as they stand, newest first, so a missing, doubled
 * or badly timed notice shows up in the final comparison.
 */
#include "history/history_list.h"

#include <QTest>

using namespace beamlet;

class HistoryListTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eachChangeNotifiesOnce() {
        HistoryList list;
        QStringList seen;
        connect(&list, &HistoryList::changed, this, [&] { seen.append(list.entries().join(',')); });

        list.prepend(QStringLiteral("a"));
        list.prepend(QStringLiteral("b"));
        QVERIFY(!list.prependIfAbsent(QStringLiteral("a")));
        QVERIFY(list.prependIfAbsent(QStringLiteral("c")));
        list.assign({});
        // The folder line is accepted again once the history was cleared.
        QVERIFY(list.prependIfAbsent(QStringLiteral("a")));
        list.prepend(QStringLiteral("a"));  // plain writers do not de-duplicate

        QCOMPARE(seen, QStringList({"a", "b,a", "c,b,a", "", "a", "a,a"}));
    }
};

QTEST_GUILESS_MAIN(HistoryListTest)
#include "tst_history_list.moc"
