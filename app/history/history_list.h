#pragma once

#include "history/history_record.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <deque>
#include <optional>

namespace beamlet {

// The observable history: entries newest first. Every change notifies observers once through
// `changed`, as if a whole new list had been assigned; a list read earlier never changes. Each
// line is parsed once, when it is added; adding an entry costs the same however long the
// history is, and says which entry came (`added`) so a view inserts one row.
class HistoryList : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList entries READ entries NOTIFY changed)
    // Each entry's text as a list shows it: the name or message, without marker or path.
    Q_PROPERTY(QStringList displayTexts READ displayTexts NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
public:
    using QObject::QObject;

    QStringList entries() const;
    QStringList displayTexts() const;
    // The parsed entries, newest first.
    const std::deque<HistoryRecordPtr>& records() const { return m_records; }
    // The entry with this id, or null when it is no longer in the history.
    HistoryRecordPtr record(quint64 id) const { return m_byId.value(id); }

    void assign(const QStringList& entries);
    // Empties the history (a new empty list).
    void clear() { assign({}); }
    // Adds `entry` in front of every previous entry.
    void prepend(const QString& entry);
    // Prepends `entry` only when the list does not hold it yet; returns whether it did.
    bool prependIfAbsent(const QString& entry);
    bool contains(const QString& entry) const { return m_counts.contains(entry); }
    qsizetype size() const { return qsizetype(m_records.size()); }
    int count() const { return int(m_records.size()); }

Q_SIGNALS:
    // One entry came in front of the others; `changed` follows.
    void added(const beamlet::HistoryRecordPtr& record);
    // The whole list was replaced; `changed` follows.
    void replaced();
    void changed();

private:
    HistoryRecordPtr makeRecord(const QString& line);

    std::deque<HistoryRecordPtr> m_records;  // newest first
    QHash<quint64, HistoryRecordPtr> m_byId;
    QHash<QString, int> m_counts;               // how often each entry occurs
    mutable std::optional<QStringList> m_list;  // entries() since the last change
    quint64 m_nextId = 1;
};

}  // namespace beamlet
