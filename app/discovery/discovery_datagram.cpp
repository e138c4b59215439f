/*
 * Turns a DiscoveryDatagram into compact JSON and back, with one size limit for both directions.
 * Encoding gives up only the name to fit the limit. Parsing checks the version, type, id and port
 * first and gives up at the first that fails, then tidies the descriptive text, so a caller gets
 * either a usable datagram or nothing.
 */
#include "discovery/discovery_datagram.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace beamlet {

namespace {

const char* typeName(DiscoveryDatagram::Type type) {
    switch (type) {
        case DiscoveryDatagram::Type::Hello:
            return "hello";
        case DiscoveryDatagram::Type::Answer:
            return "answer";
        case DiscoveryDatagram::Type::Bye:
            return "bye";
    }
    // Reached only by a value outside the enumerators.
    return "hello";
}

std::optional<DiscoveryDatagram::Type> typeFromName(const QString& name) {
    if (name == QLatin1String("hello")) return DiscoveryDatagram::Type::Hello;
    if (name == QLatin1String("answer")) return DiscoveryDatagram::Type::Answer;
    if (name == QLatin1String("bye")) return DiscoveryDatagram::Type::Bye;
    return std::nullopt;
}

// A peer's text as shown in a list: one line, bounded.
QString shownText(const QJsonValue& value, qsizetype limit) {
    // The cut comes before the trim, so the result may be shorter than the limit. A value that is
    // not a string gives an empty text; "\tPC\n" becomes "PC".
    QString text = value.toString().left(limit);
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control) c = QLatin1Char(' ');
    return text.trimmed();
}

// The name is passed apart from the datagram so that shorter ones can be tried without copying or
// changing it.
QByteArray encodeWithName(const DiscoveryDatagram& datagram, const QString& name) {
    // QJsonObject writes its keys sorted; the order carries no meaning.
    const QJsonObject object{
        {QStringLiteral("beamlet"), 1},
        {QStringLiteral("type"), QString::fromLatin1(typeName(datagram.type))},
        {QStringLiteral("id"), datagram.id},
        {QStringLiteral("seq"), double(datagram.seq)},
        {QStringLiteral("name"), name},
        {QStringLiteral("os"), datagram.os},
        {QStringLiteral("kind"), datagram.kind},
        {QStringLiteral("port"), datagram.port},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

}  // namespace

QByteArray encodeDiscoveryDatagram(const DiscoveryDatagram& datagram) {
    QString name = datagram.name;
    QByteArray bytes = encodeWithName(datagram, name);
    while (bytes.size() > kMaxDiscoveryDatagram && !name.isEmpty()) {
        // Cut by the excess (at least one character), never inside a surrogate pair.
        qsizetype cut = std::max<qsizetype>(1, (bytes.size() - kMaxDiscoveryDatagram) / 6);
        qsizetype keep = std::max<qsizetype>(0, name.size() - cut);
        // A high surrogate at the end would have lost its other half, so it goes too.
        if (keep > 0 && name.at(keep - 1).isHighSurrogate()) --keep;
        name.truncate(keep);
        bytes = encodeWithName(datagram, name);
    }
    return bytes;
}

std::optional<DiscoveryDatagram> parseDiscoveryDatagram(const QByteArray& bytes) {
    if (bytes.isEmpty() || bytes.size() > kMaxDiscoveryDatagram) return std::nullopt;
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !json.isObject()) return std::nullopt;
    const QJsonObject object = json.object();

    // A missing or non-numeric version reads as 0 and is refused.
    if (object.value(QLatin1String("beamlet")).toInt(0) != 1) return std::nullopt;
    const auto type = typeFromName(object.value(QLatin1String("type")).toString());
    if (!type) return std::nullopt;
    const QString id = object.value(QLatin1String("id")).toString();
    if (id.isEmpty() || id.size() > 64) return std::nullopt;
    const QJsonValue port = object.value(QLatin1String("port"));
    // A port sent as text, such as "8080", becomes -1 and fails the range check.
    const double portNumber = port.isDouble() ? port.toDouble() : -1;
    // The range is tested before the conversion to int, which therefore cannot overflow. 80.5
    // converts to 80, differs and is refused.
    if (portNumber < 1 || portNumber > 65535 || portNumber != double(int(portNumber)))
        return std::nullopt;

    DiscoveryDatagram datagram;
    datagram.type = *type;
    datagram.id = id;
    datagram.seq = qint64(object.value(QLatin1String("seq")).toDouble(0));
    datagram.name = shownText(object.value(QLatin1String("name")), 128);
    datagram.os = shownText(object.value(QLatin1String("os")), 32);
    const QString kind = object.value(QLatin1String("kind")).toString();
    // Whatever else the peer sends counts as "desktop", so readers meet just two kinds.
    datagram.kind = kind == QLatin1String("headless") ? kind : QStringLiteral("desktop");
    datagram.port = int(portNumber);
    return datagram;
}

}  // namespace beamlet
