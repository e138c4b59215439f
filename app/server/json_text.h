#pragma once

#include <QJsonValue>
#include <QString>

namespace beamlet {

// The text form of a JSON member that peers may send as any type: strings as they are, numbers
// in their shortest form, booleans as "true"/"false", arrays and objects as compact JSON.
QString jsonTextForm(const QJsonValue& value);

// Whether the member is absent or null, the two cases that mean "use the default".
inline bool isMissing(const QJsonValue& value) {
    return value.isUndefined() || value.isNull();
}

}  // namespace beamlet
