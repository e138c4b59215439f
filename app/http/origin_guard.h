#pragma once

#include "http/http_types.h"

#include <QString>

#include <optional>

namespace beamlet::http {

// Requests a web page can make the user's browser send here on the page's behalf are refused
// before any handler runs, so they change nothing and read nothing from disk:
// - a "Host" that is a DNS name other than this computer's own (with or without ".local") or
//   "localhost" gets 421: a page whose name was rebound to this computer sends its own name;
// - an "Origin" other than "http://{Host}" gets 403 "Forbidden": a cross-site request names the
//   page's site.
// IP literals always pass the Host check; peers send no "Origin" and pass the second.
std::optional<Response> foreignOriginRefusal(const Request& request,
                                             const QString& machineHostName);

// `inner` behind the checks above.
Handler refuseForeignOrigins(Handler inner, QString machineHostName);

}  // namespace beamlet::http
