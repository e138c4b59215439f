/*
 * Holds the history as parsed records with two indexes beside them, by id and by line text, and a
 * cached plain list. assign and prepend keep all of these in step before they emit a signal, so a
 * listener can read any of them at once.
 */
#include "history/history_list.h"

namespace beamlet {

HistoryRecordPtr HistoryList::makeRecord(const QString& line) {
    auto record = std::make_shared<HistoryRecord>();
    // The counter is not reset by assign, so an id from a replaced list finds nothing instead of
    // another entry.
    record->id = m_nextId++;
    record->line = line;
    record->item = ParsedHistoryItem::fromRaw(line);
    record->group = historyGroupOf(record->item);
    return record;
}

// Builds the list on the first call after a prepend and hands out the cached one until the next
// change.
QStringList HistoryList::entries() const {
    if (!m_list) {
        QStringList list;
        list.reserve(qsizetype(m_records.size()));
        for (const HistoryRecordPtr& record : m_records) list.append(record->line);
        m_list = std::move(list);
    }
    return *m_list;
}

void HistoryList::assign(const QStringList& entries) {
    // Every assignment is a change for observers, as with any new list.
    m_records.clear();
    m_byId.clear();
    m_counts.clear();
    // Oldest first, so that ids run down from the newest entry as they do after prepends.
    for (auto entry = entries.crbegin(); entry != entries.crend(); ++entry) {
        HistoryRecordPtr record = makeRecord(*entry);
        m_byId.insert(record->id, record);
        m_records.push_front(std::move(record));
        ++m_counts[*entry];
    }
    // The given list is itself the cache, so entries() need not rebuild it.
    m_list = entries;
    Q_EMIT replaced();
    Q_EMIT changed();
}

void HistoryList::prepend(const QString& entry) {
    HistoryRecordPtr record = makeRecord(entry);
    m_byId.insert(record->id, record);
    m_records.push_front(record);
    ++m_counts[entry];
    // Dropped before the signals; a listener would otherwise read the old list.
    m_list.reset();
    Q_EMIT added(record);
    Q_EMIT changed();
}

QStringList HistoryList::displayTexts() const {
    QStringList texts;
    texts.reserve(qsizetype(m_records.size()));
    for (const HistoryRecordPtr& record : m_records) texts.append(record->item.displayText);
    return texts;
}

bool HistoryList::prependIfAbsent(const QString& entry) {
    // Compares the whole line, path included.
    if (contains(entry)) return false;
    prepend(entry);
    return true;
}

}  // namespace beamlet
