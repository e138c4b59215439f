/*
 * Keeps routes as pre-split segment lists and answers a request with the first one that fits.
 * add() splits a pattern once at registration and dispatch() splits the request path the same way,
 * so matching compares segment with segment. Routes are tried in the order they were added, so a
 * literal route has to come before a parameter route that would also match its path.
 */
#include "http/router.h"

namespace beamlet::http {

namespace {

// "/download/a.txt" -> {"download", "a.txt"}; "/" -> {""}. Empty segments are kept so that a
// trailing or doubled slash never matches a pattern without one.
QList<QByteArray> segmentsOf(const QByteArray& path) {
    return path.mid(1).split('/');
}

bool isParameter(const QByteArray& segment) {
    // The size check leaves "<>" a literal segment, as it has no name to store a value under.
    return segment.size() > 2 && segment.startsWith('<') && segment.endsWith('>');
}

}  // namespace

// The pattern must begin with a slash: segmentsOf() drops the first byte without looking at it.
void Router::add(const QByteArray& method, const QByteArray& pattern, Handler handler) {
    m_routes.push_back({method.toUpper(), segmentsOf(pattern), std::move(handler)});
}

void Router::addGet(const QByteArray& pattern, const Handler& handler) {
    add("HEAD", pattern, handler);
    add("GET", pattern, handler);
}

QCoro::Task<Response> Router::dispatch(Request& request) const {
    const QByteArray method = request.method.toUpper();
    if (request.path.startsWith('/')) {
        const QList<QByteArray> segments = segmentsOf(request.path);
        for (const Route& route : m_routes) {
            if (route.method != method || route.segments.size() != segments.size()) continue;
            // Fresh for each candidate, so values captured before a mismatch never reach the
            // request.
            QHash<QByteArray, QByteArray> params;
            bool matches = true;
            for (qsizetype i = 0; matches && i < segments.size(); ++i) {
                const QByteArray& expected = route.segments[i];
                if (isParameter(expected)) {
                    matches = !segments[i].isEmpty();
                    // "<id>" has size 4, so mid(1, 2) yields the key "id".
                    params.insert(expected.mid(1, expected.size() - 2), segments[i]);
                } else {
                    matches = expected == segments[i];
                }
            }
            if (!matches) continue;
            request.params = std::move(params);
            // The handler may throw while it runs or only once awaited: both end as a 500.
            try {
                co_return co_await route.handler(request);
            } catch (...) {
                co_return Response::text(500, QStringLiteral("Internal Server Error"));
            }
        }
    }
    // Also reached by a path without a leading slash and by a known path requested with an
    // unregistered method.
    co_return Response::text(404, QStringLiteral("Route not found"));
}

}  // namespace beamlet::http
