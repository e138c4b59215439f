#pragma once

#include "http/http_types.h"

#include <QByteArray>
#include <QString>

namespace beamlet {

// The stylesheet the share page and the remote page have in common: the colours, the type and
// the base of the page. Its address carries a digest of its text, so a browser keeps it for good
// after the first page and fetches a changed one, after an update, by its new address.
const QByteArray& pageStyleCss();
// "/pages.css?v=…", as the pages link it.
const QString& pageStyleUrl();

// GET/HEAD "/pages.css": the stylesheet, to be kept by the browser.
http::Handler pageStyleHandler();

}  // namespace beamlet
