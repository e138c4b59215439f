#pragma once

#include "history/history_record.h"

#include <QColor>
#include <QString>
#include <QVariantMap>

// What the history screen shows for an entry and a group: icons (Material icon names), their
// colours, titles and texts. The screen only lays these out.
namespace beamlet::history_presentation {

// A colour of the history screen: a role of the current theme or one of the screen's own.
enum class Tint {
    Primary,
    Accent,
    PdfRed,
    DocumentBlue,
    TableGreen,
    SlidesOrange,
    ArchiveAmber,
    TextCyan,
    FolderAmber,
    ClipboardOrange,
    ReceivedGreen,   // received badges, print buttons
    SentViolet,      // sent badges, the play placeholder
    Danger,          // clearing the history
    OnAccent,        // labels on an accent fill
    TileShade,       // behind a picture that cannot be shown
    PlaceholderTop,  // the play placeholder's gradient
    PlaceholderBottom,
    BadgeShade,  // behind a tile's badges
};

QColor color(Tint tint, const QColor& primary, const QColor& accent);

// The screen's own colours by name, for the parts QML draws without a row: danger, onAccent,
// print, folder, sent, tileShade, placeholderTop, placeholderBottom, badgeShade.
QVariantMap screenColors();

struct Icon {
    QString name;
    Tint tint;
    bool operator==(const Icon&) const = default;
};

// A document card's kind icon: app package first, then by extension.
Icon documentIcon(const ParsedHistoryItem& item);
// A message card's icon: chat bubble or clipboard.
Icon messageIcon(const ParsedHistoryItem& item);
// The arrow before a card's subtitle: received (download, accent) or sent (upload, primary).
Icon directionIcon(const ParsedHistoryItem& item);
// The badge of a media tile: received (bright green) or sent (violet).
Icon tileBadge(const ParsedHistoryItem& item);

// "Received File", "Sent App", "Received Folder", ...; empty for messages.
QString subtitle(const ParsedHistoryItem& item);
// The subtitle with the size after it when there is one: "Received File • 1.2 KB".
QString subtitleWithSize(const QString& subtitle, const QString& sizeText);

QString sectionTitle(HistoryGroup group);
Icon sectionIcon(HistoryGroup group);  // its tint is the section's colour

// The filter chips: "All (3)", "Photos & Videos (1)", "Files (0)", "Folders (2)".
QString allChipText(int count);
QString chipText(HistoryGroup group, int count);
// What a filter shows when its group is empty: "No files found." and so on.
QString emptyText(HistoryGroup group);

}  // namespace beamlet::history_presentation
