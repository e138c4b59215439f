#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>

#include <deque>
#include <optional>

namespace beamlet {

// The observable history: entries newest first. Every change notifies observers once, as if a
// whole new list had been assigned; a list read earlier never changes. Adding an entry costs the
// same however long the history is.
class HistoryList : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList entries READ entries NOTIFY changed)
    // Each entry's text as a list shows it: the name or message, without marker or path.
    Q_PROPERTY(QStringList displayTexts READ displayTexts NOTIFY changed)
public:
    using QObject::QObject;

    QStringList entries() const;
    QStringList displayTexts() const;
    void assign(const QStringList& entries);
    // Adds `entry` in front of every previous entry.
    void prepend(const QString& entry);
    // Prepends `entry` only when the list does not hold it yet; returns whether it did.
    bool prependIfAbsent(const QString& entry);
    bool contains(const QString& entry) const { return m_counts.contains(entry); }
    qsizetype size() const { return qsizetype(m_entries.size()); }

Q_SIGNALS:
    void changed();

private:
    std::deque<QString> m_entries;              // newest first
    QHash<QString, int> m_counts;               // how often each entry occurs
    mutable std::optional<QStringList> m_list;  // entries() since the last change
};

}  // namespace beamlet
