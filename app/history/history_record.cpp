/*
 * Sorts an entry into one group; the first matching flag wins, so a folder flagged isImage is
 * still Folders.
 */
#include "history/history_record.h"

namespace beamlet {

HistoryGroup historyGroupOf(const ParsedHistoryItem& item) {
    if (item.isMessage || item.isClipboard) return HistoryGroup::Messages;
    if (item.isFolder) return HistoryGroup::Folders;
    if (item.isImage || item.isVideo) return HistoryGroup::Media;
    return HistoryGroup::Documents;
}

}  // namespace beamlet
