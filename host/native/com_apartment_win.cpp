#include "native/com_apartment.h"

#include <objbase.h>

namespace beamlet {

// S_FALSE (already initialised the same way) also needs its matching uninitialise.
ComApartment::ComApartment()
    : m_initialised(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}

ComApartment::~ComApartment() {
    if (m_initialised) CoUninitialize();
}

}  // namespace beamlet
