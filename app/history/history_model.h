#pragma once

#include "history/history_record.h"

#include <QAbstractListModel>
#include <QColor>
#include <QHash>
#include <QPointer>
#include <QThreadPool>

#include <array>
#include <deque>
#include <optional>

namespace beamlet {

class HistoryList;

// The history screen's rows: one scrolling list of section headers, rows of media tiles and
// cards, for the current filter. The history's entries are parsed when they are added; this
// model only sorts them into their groups. An arriving entry inserts its row (or its section
// header and row) in place; rows of a media grid hold `columns` tiles each, so a new picture
// shifts the tiles and adds a grid row at most. Rows refer to entries by id.
//
// Sizes follow the files: a document card's size is looked up on a worker thread when the view
// first asks for it, and again after the filter changes or `refreshSizes`; a file deleted since
// shows no size.
class HistoryModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(Filter filter READ filter WRITE setFilter NOTIFY filterChanged)
    // Tiles per media row, chosen by the view from its width.
    Q_PROPERTY(int columns READ columns WRITE setColumns NOTIFY columnsChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY countsChanged)
    Q_PROPERTY(int mediaCount READ mediaCount NOTIFY countsChanged)
    Q_PROPERTY(int documentCount READ documentCount NOTIFY countsChanged)
    Q_PROPERTY(int folderCount READ folderCount NOTIFY countsChanged)
    Q_PROPERTY(int messageCount READ messageCount NOTIFY countsChanged)
    Q_PROPERTY(QString allChipText READ allChipText NOTIFY countsChanged)
    Q_PROPERTY(QString mediaChipText READ mediaChipText NOTIFY countsChanged)
    Q_PROPERTY(QString documentsChipText READ documentsChipText NOTIFY countsChanged)
    Q_PROPERTY(QString foldersChipText READ foldersChipText NOTIFY countsChanged)
    // No entry at all: the screen shows its empty card and no chips.
    Q_PROPERTY(bool historyEmpty READ historyEmpty NOTIFY countsChanged)
    // What the current filter shows instead of rows; empty while it has rows.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY emptyTextChanged)
    // The theme's colours the rows' colours are drawn from.
    Q_PROPERTY(QColor primaryColor READ primaryColor WRITE setPrimaryColor NOTIFY paletteChanged)
    Q_PROPERTY(QColor accentColor READ accentColor WRITE setAccentColor NOTIFY paletteChanged)
    // The screen's own colours, by name (see history_presentation::screenColors).
    Q_PROPERTY(QVariantMap colors READ colors CONSTANT)

public:
    enum Filter { All, Media, Documents, Folders };
    Q_ENUM(Filter)
    enum Group { MediaGroup, DocumentsGroup, FoldersGroup, MessagesGroup };
    Q_ENUM(Group)
    enum RowKind { SectionHeader, MediaRow, DocumentCard, FolderCard, MessageCard };
    Q_ENUM(RowKind)
    enum Role {
        KindRole = Qt::UserRole + 1,
        GroupRole,
        EntryIdRole,        // cards; 0 for headers and media rows
        TitleRole,          // header: section title; card: display text
        IconRole,           // header: section icon; card: kind icon (Material icon name)
        IconColorRole,      // header: the section's colour; card: the kind icon's
        CountRole,          // header: members of the section
        SubtitleRole,       // "Received File", "Sent Folder", ...
        SizeTextRole,       // document cards: "1.2 KB" or empty
        SubtitleTextRole,   // the subtitle with its size, as read out
        DirectionIconRole,  // download or upload arrow before the subtitle
        DirectionColorRole,
        PathRole,
        HasPathRole,
        IsSentRole,
        IsApkRole,
        CanInstallRole,    // an app package with a path
        AccentBorderRole,  // app packages' cards
        IsClipboardRole,
        LinkedTextRole,   // message cards: rich text with the addresses as links
        LinkAddressRole,  // message cards: what "Open Link" opens, empty without it
        TilesRole,        // media rows: one map per tile, see tile()
    };
    Q_ENUM(Role)

    explicit HistoryModel(HistoryList* history, QObject* parent = nullptr);
    ~HistoryModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Filter filter() const { return m_filter; }
    void setFilter(Filter filter);
    int columns() const { return m_columns; }
    void setColumns(int columns);

    int totalCount() const;
    int mediaCount() const { return groupSize(HistoryGroup::Media); }
    int documentCount() const { return groupSize(HistoryGroup::Documents); }
    int folderCount() const { return groupSize(HistoryGroup::Folders); }
    int messageCount() const { return groupSize(HistoryGroup::Messages); }
    QString allChipText() const;
    QString mediaChipText() const;
    QString documentsChipText() const;
    QString foldersChipText() const;
    bool historyEmpty() const { return totalCount() == 0; }
    QString emptyText() const;

    QColor primaryColor() const { return m_primary; }
    void setPrimaryColor(const QColor& color);
    QColor accentColor() const { return m_accent; }
    void setAccentColor(const QColor& color);
    QVariantMap colors() const;

    // Looks every size up again as the rows are next shown.
    Q_INVOKABLE void refreshSizes();
    // A media tile's data: entryId, name (its accessible name), source (the picture's file URL,
    // empty when no picture is drawn), isImage, isVideo, isSent, canPrint, badgeIcon, badgeColor.
    Q_INVOKABLE QVariantMap tile(quint64 entryId) const;
    // The row that shows this entry (its media row for a tile), or -1.
    Q_INVOKABLE int rowOfEntry(quint64 entryId) const;

Q_SIGNALS:
    void filterChanged();
    void columnsChanged();
    void countsChanged();
    void emptyTextChanged();
    void paletteChanged();
    // A size look-up finished (tests and benchmarks wait on it).
    void sizeLookedUp(quint64 entryId);

private:
    struct Section {
        HistoryGroup group;
        int first;       // its first row
        int headerRows;  // 1 under "All", else 0
        int bodyRows;
    };
    struct RowRef {
        HistoryGroup group;
        RowKind kind;
        int offset;  // the card's member, or the media row's number
    };
    struct SizeState {
        QString text;
        quint64 epoch = 0;  // 0: never looked up
        bool pending = false;
    };

    int groupSize(HistoryGroup group) const { return int(m_groups[size_t(group)].size()); }
    bool shows(HistoryGroup group) const;
    int bodyRows(HistoryGroup group) const;
    // The sections the filter shows, with rows; `withEmpty` keeps empty ones (at their place).
    std::vector<Section> sections(bool withEmpty = false) const;
    std::optional<RowRef> locate(int row) const;
    int memberIndex(HistoryGroup group, quint64 id) const;
    void rebuild();
    void onAdded(const HistoryRecordPtr& record);
    void emitCounts(const QString& previousEmptyText);
    QString sizeText(const HistoryRecord& record) const;
    void lookUpSize(const HistoryRecord& record) const;
    void onSizeLookedUp(quint64 id, quint64 epoch, const QString& text);
    QVariantMap tileOf(const HistoryRecord& record) const;

    QPointer<HistoryList> m_history;
    std::array<std::deque<HistoryRecordPtr>, 4> m_groups;  // newest first, ids descending
    Filter m_filter = All;
    int m_columns = 3;
    QColor m_primary{0xFF6C63FFu};
    QColor m_accent{0xFF00E5FFu};
    mutable QHash<quint64, SizeState> m_sizes;
    quint64 m_sizeEpoch = 1;
    mutable QThreadPool m_sizePool;  // one thread: look-ups in the order rows were shown
};

}  // namespace beamlet
