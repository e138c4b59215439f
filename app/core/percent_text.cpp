/*
 * Scales the fraction, rounds to one decimal and appends "%".
 */
#include "core/percent_text.h"

namespace beamlet {

QString percentText(double fraction) {
    return QString::number(fraction * 100.0, 'f', 1) + QLatin1Char('%');
}

}  // namespace beamlet
