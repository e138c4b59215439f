#pragma once

#include <QByteArray>
#include <QString>

namespace beamlet {

// The "content-disposition" value that offers `name` as a download. A plain ASCII name gives
// attachment; filename="name". Any other name gets an ASCII stand-in (non-ASCII, quotes,
// backslashes and control characters replaced by "_") plus filename*=UTF-8''... with the real
// name percent-encoded, so no name can break the header.
QByteArray attachmentDisposition(const QString& name);

}  // namespace beamlet
