// Headers nearly every Windows test program and source includes, parsed once per build:
// scripts/test-windows precompiles this file and puts it ahead of every file it compiles (so it
// has no include guard).

// Before windows.h, which would bring in the older winsock.h.
#include <winsock2.h>

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>
