#include "core/home_screen.h"

namespace beamlet {

HistoryList& HomeScreen::sharedFiles() {
    // Never destroyed: it must outlive every object that may still write to it at exit.
    static HistoryList* list = new HistoryList;
    return *list;
}

}  // namespace beamlet
