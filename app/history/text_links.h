#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QUrl>

namespace beamlet {

// A web or e-mail address found in a text.
struct TextLink {
    qsizetype start = 0;   // in the text, UTF-16 units
    qsizetype length = 0;  // of the address as written
    QString shown;         // a web address without its "http://" or "https://"
    QUrl url;              // what opening it opens (mailto: for e-mail)
};

// The web addresses ("http://", "https://" or "www." onward) and e-mail addresses of `text`, in
// order. A full stop, comma, colon, semicolon, "!" or "?" at the end belongs to the sentence, not
// to the address; so does a closing parenthesis the address did not open.
QList<TextLink> findTextLinks(const QString& text);

// `text` as rich text for a label: escaped, each address an underlined link in `linkColor`
// showing its shown text.
QString linkedRichText(const QString& text, const QColor& linkColor);

// Whether the window hands `url` to the system: web and e-mail addresses only.
bool isOpenableLink(const QUrl& url);

}  // namespace beamlet
