#include "history/history_list.h"

#include "history/parsed_history_item.h"

namespace beamlet {

QStringList HistoryList::entries() const {
    if (!m_list) {
        QStringList list;
        list.reserve(qsizetype(m_entries.size()));
        for (const QString& entry : m_entries) list.append(entry);
        m_list = std::move(list);
    }
    return *m_list;
}

void HistoryList::assign(const QStringList& entries) {
    // Every assignment is a change for observers, as with any new list.
    m_entries.assign(entries.begin(), entries.end());
    m_counts.clear();
    for (const QString& entry : entries) ++m_counts[entry];
    m_list = entries;
    Q_EMIT changed();
}

void HistoryList::prepend(const QString& entry) {
    m_entries.push_front(entry);
    ++m_counts[entry];
    m_list.reset();
    Q_EMIT changed();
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
