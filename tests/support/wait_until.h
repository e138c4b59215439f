#pragma once

#include <functional>

namespace beamlet::test {

// Runs the event loop until `done` holds or the time is up; returns whether `done` held. Unlike
// QTest::qWaitFor it does not sleep between checks, so a client and a server in one thread move
// data at full speed.
bool waitUntil(const std::function<bool()>& done, int timeoutMs);

}  // namespace beamlet::test
