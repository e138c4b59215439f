/*
 * Turns a parsed history entry or a group into what the history screen draws: icon names, tints,
 * titles and texts. The functions keep no state and touch no files, so the same input gives the
 * same answer. An icon carries a Tint instead of a finished colour; color() resolves it with the
 * theme's primary and accent, which the caller passes in. Where several flags of an entry could
 * apply, the order of the tests decides and the first match wins.
 */
#include "history/history_presentation.h"

namespace beamlet::history_presentation {

namespace {

// Compares exactly, case included: "docx" matches, but "DOCX" or ".docx" would not. The extension
// therefore has to arrive in lower case and without its dot, or documentIcon falls through to its
// generic icon.
bool oneOf(const QString& extension, std::initializer_list<const char*> extensions) {
    for (const char* candidate : extensions)
        if (extension == QLatin1String(candidate)) return true;
    return false;
}

}  // namespace

// Reads `primary` and `accent` for the two theme tints alone; the other tints are fixed ARGB
// values and look the same under every theme.
QColor color(Tint tint, const QColor& primary, const QColor& accent) {
    switch (tint) {
        case Tint::Primary:
            return primary;
        case Tint::Accent:
            return accent;
        case Tint::PdfRed:
            return QColor::fromRgba(0xFFFF5252);
        case Tint::DocumentBlue:
            return QColor::fromRgba(0xFF2979FF);
        case Tint::TableGreen:
            return QColor::fromRgba(0xFF00E676);
        case Tint::SlidesOrange:
            return QColor::fromRgba(0xFFFF9100);
        case Tint::ArchiveAmber:
            return QColor::fromRgba(0xFFFFB300);
        case Tint::TextCyan:
            return QColor::fromRgba(0xFF00E5FF);
        // Has the same value as ArchiveAmber but its own case, so one can change without the
        // other; SlidesOrange and ClipboardOrange are a pair of the same sort.
        case Tint::FolderAmber:
            return QColor::fromRgba(0xFFFFB300);
        case Tint::ClipboardOrange:
            return QColor::fromRgba(0xFFFF9100);
        case Tint::ReceivedGreen:
            return QColor::fromRgba(0xFF00FF80);
        case Tint::SentViolet:
            return QColor::fromRgba(0xFF6C63FF);
        case Tint::Danger:
            return QColor::fromRgba(0xFFEF5350);
        case Tint::OnAccent:
            return QColor::fromRgba(0xFF000000);
        case Tint::TileShade:
            return QColor::fromRgba(0xFF1A1A24);
        case Tint::PlaceholderTop:
            return QColor::fromRgba(0xFF3A2A6E);
        case Tint::PlaceholderBottom:
            return QColor::fromRgba(0xFF1A1233);
        case Tint::BadgeShade:
            // Alpha 0x99 is 153 of 255, black at 60 %, so the picture shows through. fromRgba
            // keeps that alpha; the QColor(QRgb) constructor would ignore it and give solid black.
            return QColor::fromRgba(0x99000000);
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new Tint lacks its case.
    return primary;
}

QVariantMap screenColors() {
    // Passes invalid colours for the theme, so only fixed tints may go through here: Primary or
    // Accent would come out as an invalid QColor. The keys below are looked up by name, and
    // renaming one breaks its users without a compile error.
    const auto fixed = [](Tint tint) { return QVariant(color(tint, {}, {})); };
    return {
        {QStringLiteral("danger"), fixed(Tint::Danger)},
        {QStringLiteral("onAccent"), fixed(Tint::OnAccent)},
        {QStringLiteral("print"), fixed(Tint::ReceivedGreen)},
        {QStringLiteral("folder"), fixed(Tint::FolderAmber)},
        {QStringLiteral("sent"), fixed(Tint::SentViolet)},
        {QStringLiteral("tileShade"), fixed(Tint::TileShade)},
        {QStringLiteral("placeholderTop"), fixed(Tint::PlaceholderTop)},
        {QStringLiteral("placeholderBottom"), fixed(Tint::PlaceholderBottom)},
        {QStringLiteral("badgeShade"), fixed(Tint::BadgeShade)},
    };
}

Icon documentIcon(const ParsedHistoryItem& item) {
    const QString& e = item.extension;
    // Tested before the extension, so an app package gets its own icon whatever its file is
    // called.
    if (item.isApk) return {QStringLiteral("android"), Tint::Accent};
    if (e == QLatin1String("pdf")) return {QStringLiteral("picture_as_pdf"), Tint::PdfRed};
    if (oneOf(e, {"doc", "docx"})) return {QStringLiteral("description"), Tint::DocumentBlue};
    // "csv" counts as a table here, while printFile in the screen state treats it as text; the two
    // lists are independent.
    if (oneOf(e, {"xls", "xlsx", "csv"})) return {QStringLiteral("grid_on"), Tint::TableGreen};
    if (oneOf(e, {"ppt", "pptx"})) return {QStringLiteral("slideshow"), Tint::SlidesOrange};
    if (oneOf(e, {"zip", "rar", "7z", "tar", "gz"}))
        return {QStringLiteral("archive"), Tint::ArchiveAmber};
    if (oneOf(e, {"txt", "json", "xml", "md"})) return {QStringLiteral("subject"), Tint::TextCyan};
    return {QStringLiteral("insert_drive_file"), Tint::Primary};
}

Icon messageIcon(const ParsedHistoryItem& item) {
    // The clipboard flag wins when an entry is marked as a message as well.
    if (item.isClipboard) return {QStringLiteral("content_paste"), Tint::ClipboardOrange};
    return {QStringLiteral("chat_bubble"), Tint::Primary};
}

Icon directionIcon(const ParsedHistoryItem& item) {
    if (item.isSent) return {QStringLiteral("file_upload"), Tint::Primary};
    return {QStringLiteral("file_download"), Tint::Accent};
}

// Uses the same arrows as directionIcon but with fixed tints, so a tile's badge keeps its colour
// when the theme changes.
Icon tileBadge(const ParsedHistoryItem& item) {
    if (item.isSent) return {QStringLiteral("file_upload"), Tint::SentViolet};
    return {QStringLiteral("file_download"), Tint::ReceivedGreen};
}

// Messages and clipboard entries leave first, as in historyGroupOf, and a folder is tested before
// an app package. A sent entry with isApk set gives "Sent App"; a received one with isFolder set
// gives "Received Folder", even if isApk is set too.
QString subtitle(const ParsedHistoryItem& item) {
    if (item.isMessage || item.isClipboard) return QString();
    const QString direction = item.isSent ? QStringLiteral("Sent") : QStringLiteral("Received");
    if (item.isFolder) return direction + QStringLiteral(" Folder");
    return direction + (item.isApk ? QStringLiteral(" App") : QStringLiteral(" File"));
}

QString subtitleWithSize(const QString& subtitle, const QString& sizeText) {
    // Without this test an entry whose size is not known would end in a dangling bullet.
    if (sizeText.isEmpty()) return subtitle;
    return subtitle + QStringLiteral(" • ") + sizeText;
}

QString sectionTitle(HistoryGroup group) {
    switch (group) {
        case HistoryGroup::Media:
            return QStringLiteral("Photos & Videos");
        case HistoryGroup::Documents:
            return QStringLiteral("Files & Documents");
        case HistoryGroup::Folders:
            return QStringLiteral("Folders");
        case HistoryGroup::Messages:
            return QStringLiteral("Messages & Links");
    }
    return QString();
}

Icon sectionIcon(HistoryGroup group) {
    switch (group) {
        case HistoryGroup::Media:
            return {QStringLiteral("photo_library"), Tint::Primary};
        case HistoryGroup::Documents:
            return {QStringLiteral("insert_drive_file"), Tint::DocumentBlue};
        case HistoryGroup::Folders:
            return {QStringLiteral("folder"), Tint::FolderAmber};
        case HistoryGroup::Messages:
            return {QStringLiteral("chat"), Tint::Accent};
    }
    // Only for a value outside the enum: an empty icon name, and Tint::Primary as the enum's zero
    // value.
    return {};
}

QString allChipText(int count) {
    return QStringLiteral("All (%1)").arg(count);
}

QString chipText(HistoryGroup group, int count) {
    switch (group) {
        case HistoryGroup::Media:
            return QStringLiteral("Photos & Videos (%1)").arg(count);
        case HistoryGroup::Documents:
            return QStringLiteral("Files (%1)").arg(count);
        case HistoryGroup::Folders:
            return QStringLiteral("Folders (%1)").arg(count);
        case HistoryGroup::Messages:
            break;  // no chip: messages show only under "All"
    }
    return QString();
}

QString emptyText(HistoryGroup group) {
    switch (group) {
        case HistoryGroup::Media:
            return QStringLiteral("No photos or videos found.");
        case HistoryGroup::Documents:
            return QStringLiteral("No files found.");
        case HistoryGroup::Folders:
            return QStringLiteral("No folders found.");
        case HistoryGroup::Messages:
            // No filter shows messages alone, so there is no text for their absence.
            break;
    }
    return QString();
}

}  // namespace beamlet::history_presentation
