#pragma once

#include <QString>

namespace beamlet {

// A fraction from 0 to 1 as the transfer card shows it: times 100, exactly one digit after the
// decimal point, then "%" (0.12345 gives "12.3%", 0.5 gives "50.0%").
QString percentText(double fraction);

}  // namespace beamlet
