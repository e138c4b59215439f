#include "history/history_list.h"

#include "history/parsed_history_item.h"

namespace beamlet {

void HistoryList::assign(const QStringList& entries) {
    // Every assignment is a change for observers, as with any new list.
    m_entries = entries;
    Q_EMIT changed();
}

void HistoryList::prepend(const QString& entry) {
    QStringList next;
    next.reserve(m_entries.size() + 1);
    next.append(entry);
    next.append(m_entries);
    assign(next);
}

QStringList HistoryList::displayTexts() const {
    QStringList texts;
    texts.reserve(m_entries.size());
    for (const QString& entry : m_entries)
        texts.append(ParsedHistoryItem::fromRaw(entry, {}).displayText);
    return texts;
}

bool HistoryList::prependIfAbsent(const QString& entry) {
    if (contains(entry)) return false;
    prepend(entry);
    return true;
}

}  // namespace beamlet
