#pragma once

#include "http/http_types.h"

namespace beamlet {

// The largest chat message or clipboard body taken; a longer one is refused unread.
inline constexpr qsizetype kMaxTextBody = 1024 * 1024;

// The body as text when it is at most kMaxTextBody bytes; nothing when it is longer (a declared
// length is refused before a byte is read). Other failures throw as Request::readText does.
QCoro::Task<std::optional<QString>> readTextBody(http::Request& request);

// 413 for a text body over the limit, 429 for a sender over its quota.
http::Response payloadTooLarge();
http::Response tooManyRequests();

}  // namespace beamlet
