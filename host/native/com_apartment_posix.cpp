/*
 * Comes and goes without effect, so m_initialised stays false throughout.
 */
#include "native/com_apartment.h"

namespace beamlet {

ComApartment::ComApartment() = default;
ComApartment::~ComApartment() = default;

}  // namespace beamlet
