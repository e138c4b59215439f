#pragma once

// Kept free of Qt: it is part of the socket layer that is compile-checked with mingw-w64.

#include <string>

struct sockaddr_storage;

namespace beamlet::http::tcp {

// An IP address in text form, an IPv4 peer of a dual-stack socket (::ffff:a.b.c.d) in plain
// IPv4 form, since that is how the peer is known everywhere else; empty for other families.
std::string addressText(const sockaddr_storage& address);

}  // namespace beamlet::http::tcp
