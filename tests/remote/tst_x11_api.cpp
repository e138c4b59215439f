// The program's table of X11 functions, resolved against libraries that lack some functions:
// remote input must not switch off for want of one the program never calls.

#include <QTest>

#include <cstring>

#include "remote/x11_api.h"
#undef Bool
#undef Status

using namespace beamlet;

namespace {

// Stands in for every function: the table is only filled here, never called.
void present() {}

// Knows every function but the one named by `context`.
void* allBut(const char*, const char* name, void* context) {
    if (std::strcmp(name, static_cast<const char*>(context)) == 0) return nullptr;
    return reinterpret_cast<void*>(&present);
}

}  // namespace

class X11ApiTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void resolvesWithoutWhatOnlyTestsUse_data() {
        QTest::addColumn<QByteArray>("missing");
        QTest::addColumn<bool>("resolves");
        // What a test desk needs to put up windows, give focus, read events and shape the pointer.
        for (const char* name :
             {"XCreateSimpleWindow", "XDestroyWindow", "XMapRaised", "XSelectInput", "XPending",
              "XNextEvent", "XLookupString", "XRefreshKeyboardMapping", "XSetInputFocus",
              "XSetClassHint", "XCreateFontCursor", "XDefineCursor", "XFixesSetCursorName",
              "XWarpPointer", "XDefaultScreen", "XBlackPixel", "XWhitePixel", "XFlush"})
            QTest::newRow(name) << QByteArray(name) << true;
        // What the program does call: without it remote input stays off.
        for (const char* name : {"XOpenDisplay", "XTestFakeKeyEvent", "XFixesGetCursorImage",
                                 "XGetClassHint", "DPMSForceLevel"})
            QTest::newRow(name) << QByteArray(name) << false;
    }

    void resolvesWithoutWhatOnlyTestsUse() {
        QFETCH(QByteArray, missing);
        QFETCH(bool, resolves);
        x11::Api table;
        QCOMPARE(x11::resolve(table, allBut, missing.data()), resolves);
        if (resolves) QVERIFY(table.XOpenDisplay && table.XTestFakeKeyEvent && table.DPMSInfo);
    }
};

QTEST_GUILESS_MAIN(X11ApiTest)
#include "tst_x11_api.moc"
