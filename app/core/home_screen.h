#pragma once

#include "history/history_list.h"

namespace beamlet {

class HomeScreen {
public:
    // The process-wide history list, created on first use.
    static HistoryList& sharedFiles();
};

}  // namespace beamlet
