/*
 * Presents the history as rows for a list view: records are split into four groups, and each group
 * becomes a section with an optional header, then cards or rows of media tiles. Row numbers are
 * not stored; sections() derives them from group sizes, filter and column count, and locate and
 * rowOfEntry translate in both directions. New records arrive through onAdded, replaced histories
 * through a full reset. File sizes are looked up on a worker thread when a view first asks for
 * them and reported later by dataChanged.
 */
#include "history/history_model.h"

#include "history/history_list.h"
#include "history/history_presentation.h"
#include "history/text_links.h"

#include <QFuture>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace beamlet {

namespace presentation = history_presentation;

namespace {

// The order of the sections on screen. A group left out here would get no rows.
constexpr std::array kSectionOrder{HistoryGroup::Media, HistoryGroup::Documents,
                                   HistoryGroup::Folders, HistoryGroup::Messages};

// `All` would fall into the default and pass for Documents, so callers deal with it first.
HistoryGroup groupOfFilter(HistoryModel::Filter filter) {
    switch (filter) {
        case HistoryModel::Media:
            return HistoryGroup::Media;
        case HistoryModel::Folders:
            return HistoryGroup::Folders;
        default:
            return HistoryGroup::Documents;
    }
}

HistoryModel::RowKind cardKind(HistoryGroup group) {
    switch (group) {
        case HistoryGroup::Media:
            return HistoryModel::MediaRow;
        case HistoryGroup::Documents:
            return HistoryModel::DocumentCard;
        case HistoryGroup::Folders:
            return HistoryModel::FolderCard;
        case HistoryGroup::Messages:
            return HistoryModel::MessageCard;
    }
    return HistoryModel::DocumentCard;
}

// A chat message's text after "{sender}: ".
QString messageText(const ParsedHistoryItem& item) {
    // Cuts at the first separator: "Ann: note: call" gives "note: call". Without one the whole
    // text is used.
    const qsizetype separator = item.displayText.indexOf(QLatin1String(": "));
    return separator >= 0 ? item.displayText.mid(separator + 2) : item.displayText;
}

}  // namespace

HistoryModel::HistoryModel(HistoryList* history, QObject* parent)
    : QAbstractListModel(parent), m_history(history) {
    // One thread, so size look-ups run one after another.
    m_sizePool.setMaxThreadCount(1);
    if (m_history) {
        connect(m_history, &HistoryList::added, this, &HistoryModel::onAdded);
        connect(m_history, &HistoryList::replaced, this, [this] {
            // Taken before the groups change, so that emitCounts can tell whether the text
            // differs.
            const QString before = emptyText();
            beginResetModel();
            rebuild();
            endResetModel();
            emitCounts(before);
        });
    }
    // Picks up what the history held before this model was connected.
    rebuild();
}

HistoryModel::~HistoryModel() {
    // Running look-ups report to this object: finish them before it goes.
    m_sizePool.clear();
    m_sizePool.waitForDone();
}

// Copies the history's order, newest first, into each group; memberIndex relies on the falling ids
// this gives. Clearing the sizes makes results still under way count as outdated. Once views are
// attached, call it only between beginResetModel and endResetModel.
void HistoryModel::rebuild() {
    for (auto& group : m_groups) group.clear();
    m_sizes.clear();
    if (!m_history) return;
    for (const HistoryRecordPtr& record : m_history->records())
        m_groups[size_t(record->group)].push_back(record);
}

bool HistoryModel::shows(HistoryGroup group) const {
    if (m_filter == All) return true;
    return groupOfFilter(m_filter) == group;
}

// Media rows are rounded up: 7 tiles in 3 columns give (7 + 2) / 3 = 3 rows, and 0 tiles give 0.
// Elsewhere each member has its own row.
int HistoryModel::bodyRows(HistoryGroup group) const {
    const int members = groupSize(group);
    if (group == HistoryGroup::Media) return (members + m_columns - 1) / m_columns;
    return members;
}

// Lays the visible groups end to end. With filter All, 5 media in 2 columns, no documents or
// folders and 3 messages, media starts at row 0 with 1 + 3 rows and messages at row 4 with 1 + 3.
std::vector<HistoryModel::Section> HistoryModel::sections(bool withEmpty) const {
    std::vector<Section> result;
    int row = 0;
    for (HistoryGroup group : kSectionOrder) {
        if (!shows(group)) continue;
        const int body = bodyRows(group);
        // An empty group is kept only on request, with no rows, so that its future position is
        // known.
        if (body == 0 && !withEmpty) continue;
        const int header = (m_filter == All && body > 0) ? 1 : 0;
        result.push_back({group, row, header, body});
        row += header + body;
    }
    return result;
}

// The offset in the result counts tile rows for media and members for other groups. If messages
// start at row 4 with a header, row 4 is the header and row 5 is message 0.
std::optional<HistoryModel::RowRef> HistoryModel::locate(int row) const {
    for (const Section& section : sections()) {
        const int offset = row - section.first;
        // Sections follow each other without gaps, so this happens only for a negative row.
        if (offset < 0) break;
        if (offset < section.headerRows) return RowRef{section.group, SectionHeader, 0};
        if (offset < section.headerRows + section.bodyRows)
            return RowRef{section.group, cardKind(section.group), offset - section.headerRows};
    }
    return std::nullopt;
}

// Binary search with the comparison turned round, as ids fall from front to back. Among 9, 7, 4
// the id 7 gives 1; the id 5 stops at 4, does not match and gives -1.
int HistoryModel::memberIndex(HistoryGroup group, quint64 id) const {
    const auto& members = m_groups[size_t(group)];
    const auto found = std::lower_bound(
        members.begin(), members.end(), id,
        [](const HistoryRecordPtr& record, quint64 wanted) { return record->id > wanted; });
    if (found == members.end() || (*found)->id != id) return -1;
    return int(found - members.begin());
}

// Gives -1 for an id no longer in the history and for an entry whose group the filter hides.
int HistoryModel::rowOfEntry(quint64 entryId) const {
    const HistoryRecordPtr record = m_history ? m_history->record(entryId) : nullptr;
    if (!record) return -1;
    const int member = memberIndex(record->group, entryId);
    if (member < 0) return -1;
    for (const Section& section : sections()) {
        if (section.group != record->group) continue;
        // Tiles share a row: member 5 in 3 columns lies in tile row 1.
        const int offset = record->group == HistoryGroup::Media ? member / m_columns : member;
        return section.first + section.headerRows + offset;
    }
    return -1;
}

// All positions are worked out while the group still lacks the record, since Qt must be told of an
// insertion in terms of the old rows. Each visible case then adds the record exactly once, between
// begin and end when a row is inserted.
void HistoryModel::onAdded(const HistoryRecordPtr& record) {
    const QString before = emptyText();
    const HistoryGroup group = record->group;
    auto& members = m_groups[size_t(group)];
    // No row changes under this filter, but the totals do.
    if (!shows(group)) {
        members.push_front(record);
        emitCounts(before);
        return;
    }
    // Where the group's section starts, also while it is still empty.
    int first = 0;
    // Asks for empty sections too, because the group's first record has to know where its section
    // will begin.
    for (const Section& section : sections(true))
        if (section.group == group) first = section.first;
    const int header = m_filter == All ? 1 : 0;
    const int oldRows = bodyRows(group);

    // With filter All and first = 4, rows 4 and 5 are inserted; under a single filter there is no
    // header, only row 4.
    if (oldRows == 0) {
        beginInsertRows({}, first, first + header);  // its header and its first row
        members.push_front(record);
        endInsertRows();
    } else if (group == HistoryGroup::Media) {
        // The tiles move on by one; a full last row gets a row after it.
        const int firstRow = first + header;
        // Tested before the record goes in: 6 tiles in 3 columns fill their rows, so a seventh
        // needs another; with 5 it fits.
        const bool newRow = groupSize(group) % m_columns == 0;
        if (newRow) beginInsertRows({}, firstRow + oldRows, firstRow + oldRows);
        members.push_front(record);
        if (newRow) endInsertRows();
        // The newest tile goes in front, so the tiles of each earlier row change. A row just
        // inserted is read afresh anyway.
        Q_EMIT dataChanged(index(firstRow), index(firstRow + oldRows - 1), {TilesRole});
    } else {
        // Directly below the header, as the newest entry comes first.
        beginInsertRows({}, first + header, first + header);
        members.push_front(record);
        endInsertRows();
    }
    // A header that was already there shows the old number; one inserted above is new and needs no
    // notice.
    if (header && oldRows > 0) Q_EMIT dataChanged(index(first), index(first), {CountRole});
    emitCounts(before);
}

void HistoryModel::emitCounts(const QString& previousEmptyText) {
    Q_EMIT countsChanged();
    // Compared as text, so the signal is sent only when the message itself differs.
    if (emptyText() != previousEmptyText) Q_EMIT emptyTextChanged();
}

int HistoryModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    int rows = 0;
    for (const Section& section : sections()) rows += section.headerRows + section.bodyRows;
    return rows;
}

// Locates the row, answers the roles shared by all rows, then branches into header, tile row or
// card. Roles that do not apply to a kind of row give an invalid value or an empty text.
QVariant HistoryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const std::optional<RowRef> ref = locate(index.row());
    if (!ref) return {};
    const auto& members = m_groups[size_t(ref->group)];

    if (role == KindRole) return ref->kind;
    if (role == GroupRole) return int(ref->group);

    if (ref->kind == SectionHeader) {
        const presentation::Icon icon = presentation::sectionIcon(ref->group);
        switch (role) {
            case TitleRole:
            case Qt::DisplayRole:
                return presentation::sectionTitle(ref->group);
            case IconRole:
                return icon.name;
            case IconColorRole:
                return presentation::color(icon.tint, m_primary, m_accent);
            case CountRole:
                return int(members.size());
            default:
                return {};
        }
    }

    if (ref->kind == MediaRow) {
        if (role != TilesRole) return {};
        QVariantList tiles;
        // Tile row 2 with 3 columns begins at member 6; the loop stops at member 8 or at the last
        // one, whichever comes first.
        const size_t begin = size_t(ref->offset) * size_t(m_columns);
        for (size_t i = begin; i < std::min(members.size(), begin + size_t(m_columns)); ++i)
            tiles.append(tileOf(*members[i]));
        return tiles;
    }

    const HistoryRecord& record = *members[size_t(ref->offset)];
    const ParsedHistoryItem& item = record.item;
    // An empty path counts as none.
    const bool hasPath = item.path && !item.path->isEmpty();
    switch (role) {
        case EntryIdRole:
            return record.id;
        case TitleRole:
        case Qt::DisplayRole:
            return item.displayText;
        case IconRole:
        case IconColorRole: {
            presentation::Icon icon;
            if (ref->kind == MessageCard)
                icon = presentation::messageIcon(item);
            else if (ref->kind == FolderCard)
                icon = {QStringLiteral("folder"), presentation::Tint::FolderAmber};
            else
                icon = presentation::documentIcon(item);
            if (role == IconRole) return icon.name;
            return presentation::color(icon.tint, m_primary, m_accent);
        }
        case SubtitleRole:
            return presentation::subtitle(item);
        case SizeTextRole:
            // Asking for this role may start a look-up, so it is limited to document cards.
            return ref->kind == DocumentCard ? sizeText(record) : QString();
        case SubtitleTextRole:
            return presentation::subtitleWithSize(
                presentation::subtitle(item),
                ref->kind == DocumentCard ? sizeText(record) : QString());
        case DirectionIconRole:
            return presentation::directionIcon(item).name;
        case DirectionColorRole:
            return presentation::color(presentation::directionIcon(item).tint, m_primary, m_accent);
        case PathRole:
            return item.path.value_or(QString());
        case HasPathRole:
            return hasPath;
        case IsSentRole:
            return item.isSent;
        case IsApkRole:
            return item.isApk;
        case CanInstallRole:
            return item.isApk && hasPath;
        case AccentBorderRole:
            return item.isApk;
        case IsClipboardRole:
            return item.isClipboard;
        case LinkedTextRole:
            return linkedRichText(item.displayText, m_accent);
        case LinkAddressRole: {
            if (!item.isLink) return QString();
            // Searches only after the sender, so a name that looks like a link is not picked. The
            // first link wins.
            const QList<TextLink> links = findTextLinks(messageText(item));
            return links.isEmpty() ? QString() : links.first().url.toString();
        }
        default:
            return {};
    }
}

// Only an image with a path gets a source and can be printed; a video has an empty URL here.
QVariantMap HistoryModel::tileOf(const HistoryRecord& record) const {
    const ParsedHistoryItem& item = record.item;
    const bool hasPath = item.path && !item.path->isEmpty();
    const presentation::Icon badge = presentation::tileBadge(item);
    return {
        {QStringLiteral("entryId"), record.id},
        {QStringLiteral("name"), item.displayText},
        {QStringLiteral("source"),
         item.isImage && hasPath ? QUrl::fromLocalFile(*item.path) : QUrl()},
        {QStringLiteral("isImage"), item.isImage},
        {QStringLiteral("isVideo"), item.isVideo},
        {QStringLiteral("isSent"), item.isSent},
        {QStringLiteral("canPrint"), item.isImage && hasPath},
        {QStringLiteral("badgeIcon"), badge.name},
        {QStringLiteral("badgeColor"), presentation::color(badge.tint, m_primary, m_accent)},
    };
}

// Works whatever the filter is; an unknown id or an entry outside media gives an empty map.
QVariantMap HistoryModel::tile(quint64 entryId) const {
    const HistoryRecordPtr record = m_history ? m_history->record(entryId) : nullptr;
    if (!record || record->group != HistoryGroup::Media) return {};
    return tileOf(*record);
}

// Returns at once with what is known. A look-up starts when there is no state yet, or when it
// dates from an earlier epoch and none is running; until it ends the old text, or an empty one, is
// shown.
QString HistoryModel::sizeText(const HistoryRecord& record) const {
    const auto state = m_sizes.constFind(record.id);
    if (state == m_sizes.cend() || (state->epoch != m_sizeEpoch && !state->pending))
        lookUpSize(record);
    // Searched again because lookUpSize may have inserted into the hash, which makes the iterator
    // above unusable.
    return m_sizes.value(record.id).text;
}

void HistoryModel::lookUpSize(const HistoryRecord& record) const {
    SizeState& state = m_sizes[record.id];
    // Set before the task starts, so repeated reads of the row do not queue it twice.
    state.pending = true;
    const quint64 id = record.id;
    // The epoch at the start travels with the result. If refreshSizes runs meanwhile, the result
    // is stored as outdated and a later request looks again.
    const quint64 epoch = m_sizeEpoch;
    auto* self = const_cast<HistoryModel*>(this);
    // The path is copied into the task, so the worker touches neither the record nor the model.
    // The continuation is bound to this object and runs in its thread.
    QtConcurrent::run(&m_sizePool, [path = record.item.path] {
        return getFileSize(path);
    }).then(self, [self, id, epoch](const QString& text) {
        // Never inside data(): a look-up that finished at once would change the row while the
        // view is still reading it.
        QMetaObject::invokeMethod(
            self, [self, id, epoch, text] { self->onSizeLookedUp(id, epoch, text); },
            Qt::QueuedConnection);
    });
}

void HistoryModel::onSizeLookedUp(quint64 id, quint64 epoch, const QString& text) {
    const auto state = m_sizes.find(id);
    if (state == m_sizes.end()) return;  // the history was replaced meanwhile
    state->pending = false;
    state->epoch = epoch;
    if (state->text != text) {
        state->text = text;
        // The row is worked out now, as entries may have come in since the look-up began; it is -1
        // while the filter hides documents.
        const int row = rowOfEntry(id);
        if (row >= 0) Q_EMIT dataChanged(index(row), index(row), {SizeTextRole, SubtitleTextRole});
    }
    // Sent even when the text is unchanged, so a listener learns that the look-up ended.
    Q_EMIT sizeLookedUp(id);
}

void HistoryModel::refreshSizes() {
    // Makes each stored size outdated without deleting it, so the old texts stay visible until new
    // ones arrive.
    ++m_sizeEpoch;
    // The views ask again for the rows they show, and only those are looked up.
    for (const Section& section : sections()) {
        if (section.group != HistoryGroup::Documents || section.bodyRows == 0) continue;
        const int first = section.first + section.headerRows;
        Q_EMIT dataChanged(index(first), index(first + section.bodyRows - 1),
                           {SizeTextRole, SubtitleTextRole});
    }
}

void HistoryModel::setFilter(Filter filter) {
    if (filter == m_filter) return;
    const QString before = emptyText();
    beginResetModel();
    m_filter = filter;
    // Sizes are looked up anew as the rows of the new filter are read.
    ++m_sizeEpoch;
    endResetModel();
    Q_EMIT filterChanged();
    if (emptyText() != before) Q_EMIT emptyTextChanged();
}

void HistoryModel::setColumns(int columns) {
    // bodyRows and rowOfEntry divide by this, so it must not be zero.
    columns = std::max(columns, 1);
    if (columns == m_columns) return;
    // Only media rows depend on the column count; without any on show the views need no reset.
    const bool showsGrid = shows(HistoryGroup::Media) && mediaCount() > 0;
    if (showsGrid) beginResetModel();
    m_columns = columns;
    if (showsGrid) endResetModel();
    Q_EMIT columnsChanged();
}

// Counts every group, including those the filter hides.
int HistoryModel::totalCount() const {
    int total = 0;
    for (const auto& members : m_groups) total += int(members.size());
    return total;
}

QString HistoryModel::allChipText() const {
    return presentation::allChipText(totalCount());
}
QString HistoryModel::mediaChipText() const {
    return presentation::chipText(HistoryGroup::Media, mediaCount());
}
QString HistoryModel::documentsChipText() const {
    return presentation::chipText(HistoryGroup::Documents, documentCount());
}
QString HistoryModel::foldersChipText() const {
    return presentation::chipText(HistoryGroup::Folders, folderCount());
}

QString HistoryModel::emptyText() const {
    // Returns before groupOfFilter is used for a message, which has no answer for `All`.
    if (m_filter == All || bodyRows(groupOfFilter(m_filter)) > 0) return QString();
    return presentation::emptyText(groupOfFilter(m_filter));
}

void HistoryModel::setPrimaryColor(const QColor& color) {
    if (color == m_primary) return;
    m_primary = color;
    Q_EMIT paletteChanged();
    // An empty model has no first and last index to report. No roles are named, so views read
    // everything again, tile badges included.
    if (rowCount() > 0) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
}

void HistoryModel::setAccentColor(const QColor& color) {
    if (color == m_accent) return;
    m_accent = color;
    Q_EMIT paletteChanged();
    // Besides icons, the accent colours the links in linkedText.
    if (rowCount() > 0) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
}

QVariantMap HistoryModel::colors() const {
    return presentation::screenColors();
}

// The names by which QML delegates read the roles. Renaming one breaks delegates that use it.
QHash<int, QByteArray> HistoryModel::roleNames() const {
    return {
        {KindRole, "kind"},
        {GroupRole, "group"},
        {EntryIdRole, "entryId"},
        {TitleRole, "title"},
        {IconRole, "icon"},
        {IconColorRole, "iconColor"},
        {CountRole, "count"},
        {SubtitleRole, "subtitle"},
        {SizeTextRole, "sizeText"},
        {SubtitleTextRole, "subtitleText"},
        {DirectionIconRole, "directionIcon"},
        {DirectionColorRole, "directionColor"},
        {PathRole, "path"},
        {HasPathRole, "hasPath"},
        {IsSentRole, "isSent"},
        {IsApkRole, "isApk"},
        {CanInstallRole, "canInstall"},
        {AccentBorderRole, "accentBorder"},
        {IsClipboardRole, "isClipboard"},
        {LinkedTextRole, "linkedText"},
        {LinkAddressRole, "linkAddress"},
        {TilesRole, "tiles"},
    };
}

}  // namespace beamlet
