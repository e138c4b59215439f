#pragma once

#include <QObject>
#include <QStringList>

namespace beamlet {

// The observable history: entries newest first. Writers never edit the list in place: each
// change assigns a whole new list and observers hear of it once.
class HistoryList : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList entries READ entries WRITE assign NOTIFY changed)
    // Each entry's text as a list shows it: the name or message, without marker or path.
    Q_PROPERTY(QStringList displayTexts READ displayTexts NOTIFY changed)
public:
    using QObject::QObject;

    QStringList entries() const { return m_entries; }
    QStringList displayTexts() const;
    void assign(const QStringList& entries);
    // Assigns a new list holding `entry` first, then every previous entry.
    void prepend(const QString& entry);
    // Prepends `entry` only when the list does not hold it yet; returns whether it did.
    bool prependIfAbsent(const QString& entry);
    bool contains(const QString& entry) const { return m_entries.contains(entry); }

Q_SIGNALS:
    void changed();

private:
    QStringList m_entries;
};

}  // namespace beamlet
