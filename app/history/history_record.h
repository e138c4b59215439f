#pragma once

#include "history/parsed_history_item.h"

#include <QString>
#include <QtGlobal>

#include <memory>

namespace beamlet {

// The one group of the history screen an entry is shown in. Every entry is in exactly one.
enum class HistoryGroup { Media, Documents, Folders, Messages };

HistoryGroup historyGroupOf(const ParsedHistoryItem& item);

// One history entry as kept: its line, parsed once when it was added, under an id that stays
// the entry's for the life of the process (ids are never reused, also not after clearing).
struct HistoryRecord {
    quint64 id = 0;
    QString line;
    ParsedHistoryItem item;  // without size: sizes follow the files, see HistoryModel
    HistoryGroup group = HistoryGroup::Documents;
};

using HistoryRecordPtr = std::shared_ptr<const HistoryRecord>;

}  // namespace beamlet
