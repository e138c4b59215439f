/*
 * Finds web and e-mail addresses in plain text with one regular expression and turns the text into
 * HTML with links. findTextLinks returns the links in text order and without overlap, and
 * linkedRichText relies on that to copy the stretches between them in a single pass.
 * isOpenableLink works apart from that search, judging a finished URL by its scheme and by whether
 * it names a target.
 */
#include "history/text_links.h"

#include <QRegularExpression>

namespace beamlet {

namespace {

const QRegularExpression& linkPattern() {
    static const QRegularExpression pattern(
        QStringLiteral(
            R"((?<web>(?:https?://|www\.)[^\s<>"]+))"
            R"(|(?<mail>[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)*\.[A-Za-z]{2,}))"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// How much of a web address is left once the sentence's punctuation is taken off its end.
qsizetype trimmedWebLength(QStringView address) {
    qsizetype length = address.size();
    while (length > 0) {
        const QChar last = address.at(length - 1);
        if (QStringLiteral(".,:;!?'").contains(last)) {
            --length;
        } else if (last == QLatin1Char(')') && address.left(length).count(QLatin1Char('(')) <
                                                   address.left(length).count(QLatin1Char(')'))) {
            --length;
        } else {
            break;
        }
    }
    return length;
}

}  // namespace

QList<TextLink> findTextLinks(const QString& text) {
    QList<TextLink> links;
    auto matches = linkPattern().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        TextLink link;
        if (match.hasCaptured(QStringLiteral("web"))) {
            link.start = match.capturedStart(QStringLiteral("web"));
            link.length = trimmedWebLength(match.capturedView(QStringLiteral("web")));
            const QString address = text.mid(link.start, link.length);
            const qsizetype schemeEnd = address.indexOf(QLatin1String("://"));
            if (schemeEnd < 0) {  // "www.…"
                link.shown = address;
                // Without a scheme QUrl would take the address for a relative path with an empty
                // host, and the check below would drop it.
                link.url = QUrl(QStringLiteral("http://") + address, QUrl::TolerantMode);
            } else {
                link.shown = address.mid(schemeEnd + 3);
                link.url = QUrl(address, QUrl::TolerantMode);
            }
            // "https://" alone, or followed only by punctuation, is no address.
            if (link.shown.isEmpty() || link.url.host().isEmpty()) continue;
        } else {
            link.start = match.capturedStart(QStringLiteral("mail"));
            link.length = match.capturedLength(QStringLiteral("mail"));
            link.shown = match.captured(QStringLiteral("mail"));
            link.url = QUrl(QStringLiteral("mailto:") + link.shown);
        }
        links.append(link);
    }
    return links;
}

QString linkedRichText(const QString& text, const QColor& linkColor) {
    const QString style = QStringLiteral(R"( style="color:%1; text-decoration: underline")")
                              .arg(linkColor.name(QColor::HexRgb));
    QString html;
    qsizetype at = 0;
    for (const TextLink& link : findTextLinks(text)) {
        html += text.mid(at, link.start - at).toHtmlEscaped();
        html += QStringLiteral("<a href=\"") +
                link.url.toString(QUrl::FullyEncoded).toHtmlEscaped() + QLatin1Char('"') + style +
                QLatin1Char('>') + link.shown.toHtmlEscaped() + QStringLiteral("</a>");
        // Continues after the trimmed address, so punctuation cut from its end is copied as
        // ordinary text.
        at = link.start + link.length;
    }
    // Without links this is the whole text. Line breaks are replaced only after the escaping,
    // which would otherwise turn the inserted tags into visible text.
    html += text.mid(at).toHtmlEscaped();
    // Line breaks of a message stay line breaks.
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return html;
}

bool isOpenableLink(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    // A mailto URL has no host; its recipient sits in the path.
    if (scheme == QLatin1String("mailto")) return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

}  // namespace beamlet
