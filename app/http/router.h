#pragma once

#include "http/http_types.h"

#include <vector>

namespace beamlet::http {

// An ordered route table: the first entry whose method and whole path match handles a request.
// A pattern segment "<name>" matches one non-empty path segment and hands it on, still
// percent-encoded, as params["name"].
class Router {
public:
    void add(const QByteArray& method, const QByteArray& pattern, Handler handler);
    // A GET route preceded by its HEAD twin, which runs the same handler.
    void addGet(const QByteArray& pattern, const Handler& handler);

    // Runs the matching handler: 404 "Route not found" when none matches, 500 "Internal Server
    // Error" when the handler throws.
    QCoro::Task<Response> dispatch(Request& request) const;

private:
    struct Route {
        QByteArray method;
        QList<QByteArray> segments;
        Handler handler;
    };
    std::vector<Route> m_routes;
};

}  // namespace beamlet::http
