#pragma once

namespace beamlet {

// Hands memory the allocator keeps in free lists back to the system, where that is possible.
// Freed blocks of many short-lived connections otherwise stay resident for good.
void releaseFreeMemory();

}  // namespace beamlet
