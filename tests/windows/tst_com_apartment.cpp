// windows-test-sources: host/native/com_apartment_win.cpp
//
// The thread's COM apartment while the object lives: single-threaded, entered and left in
// balance, and a thread already in the other kind of apartment left as it was.

#include "native/com_apartment.h"

#include "check.h"

#include <objbase.h>

#include <optional>

using beamlet::ComApartment;

namespace {

// The thread's apartment as a new initialisation finds it; the probe is undone at once.
enum class Apartment { None, SingleThreaded, MultiThreaded };

Apartment apartment() {
    const HRESULT single = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (single == RPC_E_CHANGED_MODE) return Apartment::MultiThreaded;
    CoUninitialize();
    return single == S_OK ? Apartment::None : Apartment::SingleThreaded;
}

// Runs `body` on a fresh thread, which starts without COM.
template <typename Body>
void onNewThread(Body body) {
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* b) -> DWORD {
            (*static_cast<Body*>(b))();
            return 0;
        },
        &body, 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

}  // namespace

TEST_CASE(entersSingleThreadedApartmentForItsLifetime) {
    onNewThread([] {
        {
            const ComApartment com;
            CHECK_EQ(apartment(), Apartment::SingleThreaded);
        }
        CHECK_EQ(apartment(), Apartment::None);
    });
}

// COM counts initialisations: each object undoes exactly its own.
TEST_CASE(nestedObjectsLeaveInBalance) {
    onNewThread([] {
        std::optional<ComApartment> outer(std::in_place);
        {
            const ComApartment inner;
            CHECK_EQ(apartment(), Apartment::SingleThreaded);
        }
        CHECK_EQ(apartment(), Apartment::SingleThreaded);
        outer.reset();
        CHECK_EQ(apartment(), Apartment::None);
    });
}

// A thread that chose the multi-threaded apartment keeps it, and the object does not take away
// an initialisation it did not make.
TEST_CASE(threadInOtherApartmentIsLeftAlone) {
    onNewThread([] {
        CHECK_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        { const ComApartment com; }
        CHECK_EQ(apartment(), Apartment::MultiThreaded);
        CoUninitialize();
        CHECK_EQ(apartment(), Apartment::None);
    });
}
