#include "accessible_tree.h"
#include "qml_window.h"
#include "support/temp_home.h"
#include "ui/accessible_progress.h"
#include "ui/app_theme_controller.h"
#include "ui/app_themes.h"
#include "ui/theme_cross_fade.h"
#include "ui_test_main.h"

#include <QKeyEvent>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTest>

using namespace beamlet;
using test::colorsClose;
using ui::AppThemeController;
using ui::AppThemePreset;

namespace {

const QUrl kGallery =
    QUrl::fromLocalFile(QStringLiteral(BEAMLET_TEST_DATA "/ui/gallery/Gallery.qml"));

// The colour `over` with alpha composited onto the opaque `under`.
QColor blend(const QColor& under, const QColor& over) {
    const qreal a = over.alphaF();
    return QColor::fromRgbF(under.redF() * (1 - a) + over.redF() * a,
                            under.greenF() * (1 - a) + over.greenF() * a,
                            under.blueF() * (1 - a) + over.blueF() * a);
}

int luminance(const QColor& c) {
    return qGray(c.rgb());
}

}  // namespace

class ComponentsTest : public QObject {
    Q_OBJECT
    test::TempHome m_home;
    test::QmlWindow m_gallery;

    QAccessibleInterface* control(const QString& name) {
        return test::findAccessible(m_gallery.window(), QAccessible::Button, name);
    }

private Q_SLOTS:
    void initTestCase() {
        QAccessible::setActive(true);
        QVERIFY2(m_gallery.load(kGallery), qPrintable(m_gallery.errorString()));
    }

    void init() { AppThemeController::instance().setTheme(AppThemePreset::CyberIndigo); }

    void pressedThroughAccessibility_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("primary glow button") << "SCAN QR CODE TO CONNECT";
        QTest::newRow("secondary, two lines") << "WEB SHARE\n(BROWSER)";
        QTest::newRow("tappable card") << "VIEW TRANSFER HISTORY";
        QTest::newRow("icon button by its tooltip") << "Customize Theme";
        QTest::newRow("bar's back arrow") << "Back";
    }

    void pressedThroughAccessibility() {
        QFETCH(QString, name);
        QAccessibleInterface* button = control(name);
        QVERIFY2(button, qPrintable(test::describeAccessibleTree(m_gallery.window())));
        const int before = m_gallery.property("actionCount").toInt();
        QVERIFY(test::pressAccessible(button));
        QCOMPARE(m_gallery.property("lastAction").toString(), name);
        QCOMPARE(m_gallery.property("actionCount").toInt(), before + 1);
    }

    // What a screen reader reads of a progress bar, and how much of it is filled.
    void progressValueStaysInItsRange_data() {
        QTest::addColumn<qreal>("from");
        QTest::addColumn<qreal>("to");
        QTest::addColumn<qreal>("set");
        QTest::addColumn<qreal>("value");
        QTest::addColumn<qreal>("position");
        QTest::newRow("inside") << 0.0 << 1.0 << 0.25 << 0.25 << 0.25;
        QTest::newRow("below") << 0.0 << 1.0 << -0.5 << 0.0 << 0.0;
        QTest::newRow("above") << 0.0 << 1.0 << 1.5 << 1.0 << 1.0;
        QTest::newRow("other range") << 10.0 << 20.0 << 15.0 << 15.0 << 0.5;
        QTest::newRow("empty range") << 5.0 << 5.0 << 7.0 << 5.0 << 0.0;
    }

    void progressValueStaysInItsRange() {
        QFETCH(qreal, from);
        QFETCH(qreal, to);
        QFETCH(qreal, set);
        QFETCH(qreal, value);
        QFETCH(qreal, position);
        ui::AccessibleProgress bar;
        bar.setFrom(from);
        bar.setTo(to);
        bar.setValue(set);
        QCOMPARE(bar.value(), value);
        QCOMPARE(bar.position(), position);
        QAccessibleValueInterface* read =
            QAccessible::queryAccessibleInterface(&bar)->valueInterface();
        QVERIFY(read);
        QCOMPARE(read->currentValue().toDouble(), value);
        QCOMPARE(read->minimumValue().toDouble(), from);
        QCOMPARE(read->maximumValue().toDouble(), to);
    }

    void pressedFromTheKeyboard_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("key");
        QTest::newRow("button, Enter") << "BROADCAST FOLDER" << int(Qt::Key_Return);
        QTest::newRow("button, Space") << "HOTSPOT MODE\n(NO ROUTER)" << int(Qt::Key_Space);
        QTest::newRow("card, Enter") << "VIEW TRANSFER HISTORY" << int(Qt::Key_Enter);
        QTest::newRow("icon button, Space") << "Change Device Name" << int(Qt::Key_Space);
    }

    void pressedFromTheKeyboard() {
        QFETCH(QString, name);
        QFETCH(int, key);
        QAccessibleInterface* button = control(name);
        QVERIFY(button);
        auto* item = qobject_cast<QQuickItem*>(button->object());
        QVERIFY(item);
        QVERIFY2(test::tabTo(m_gallery.window(), item), "Tab never reaches it");
        const int before = m_gallery.property("actionCount").toInt();
        QTest::keyClick(m_gallery.window(), Qt::Key(key));
        QCOMPARE(m_gallery.property("lastAction").toString(), name);
        QCOMPARE(m_gallery.property("actionCount").toInt(), before + 1);
    }

    // A disabled control ignores the screen reader's press, and a held Return's repeats press
    // nothing: only a fresh key press does.
    void onlyDeliberatePressesAct_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("glow button") << "BROADCAST FILE";
        QTest::newRow("icon button") << "Customize Theme";
        QTest::newRow("tappable card") << "VIEW TRANSFER HISTORY";
    }

    void onlyDeliberatePressesAct() {
        QFETCH(QString, name);
        QAccessibleInterface* button = control(name);
        QVERIFY(button);
        auto* item = qobject_cast<QQuickItem*>(button->object());
        QVERIFY(item);
        QVERIFY2(test::tabTo(m_gallery.window(), item), "Tab never reaches it");
        const int before = m_gallery.property("actionCount").toInt();
        for (int repeat = 0; repeat < 3; ++repeat) {
            QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
            QCoreApplication::sendEvent(m_gallery.window(), &held);
        }
        QCOMPARE(m_gallery.property("actionCount").toInt(), before);
        QTest::keyClick(m_gallery.window(), Qt::Key_Return);
        QCOMPARE(m_gallery.property("actionCount").toInt(), before + 1);

        item->setEnabled(false);
        test::pressAccessible(button);
        item->setEnabled(true);
        QCOMPARE(m_gallery.property("actionCount").toInt(), before + 1);
    }

    void cardWithoutActionIgnoresTaps() {
        QQuickItem* card = m_gallery.item(QStringLiteral("plainCard"));
        QVERIFY(card);
        const int before = m_gallery.property("actionCount").toInt();
        const QPointF centre = card->mapToScene(QPointF(card->width() / 2, card->height() / 2));
        QTest::mouseClick(m_gallery.window(), Qt::LeftButton, {}, centre.toPoint());
        QCOMPARE(m_gallery.property("actionCount").toInt(), before);
        // Nor is it announced as something to press.
        QVERIFY(!control(QStringLiteral("Auto-Sync Clipboard")));
        // The tappable one reacts to a click anywhere, over its label too.
        QQuickItem* history = m_gallery.item(QStringLiteral("historyCard"));
        QTest::mouseClick(
            m_gallery.window(), Qt::LeftButton, {},
            history->mapToScene(QPointF(history->width() / 2, history->height() / 2)).toPoint());
        QCOMPARE(m_gallery.property("lastAction").toString(),
                 QStringLiteral("VIEW TRANSFER HISTORY"));
    }

    void twoLineLabelIsCentredLineByLine() {
        // Find the label's ink (accentLight on a faint backing) line by line: two lines, each
        // centred on the label.
        QQuickItem* button = m_gallery.item(QStringLiteral("webShareButton"));
        QVERIFY(button);
        const QString text = button->property("text").toString();
        QQuickItem* label = nullptr;
        for (QQuickItem* child : button->findChildren<QQuickItem*>())
            if (child->property("text").toString() == text) label = child;
        QVERIFY(label);
        QVERIFY(m_gallery.waitForFrame());
        const QImage image = m_gallery.grab();
        const QRect area =
            label->mapRectToScene(QRectF(0, 0, label->width(), label->height())).toAlignedRect();
        const QColor ink = AppThemeController::instance().currentTheme().accentLight;
        auto inkSpan = [&](int y) {
            int left = -1, right = -1;
            for (int x = area.left(); x <= area.right(); ++x) {
                if (!colorsClose(image.pixelColor(x, y), ink, 60)) continue;
                if (left < 0) left = x;
                right = x;
            }
            return std::pair{left, right};
        };
        // Rows with ink, grouped into lines at the blank rows between them.
        QList<std::pair<int, int>> lines;
        bool inLine = false;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const auto [left, right] = inkSpan(y);
            if (left < 0) {
                inLine = false;
                continue;
            }
            if (!inLine) lines.append({left, right});
            lines.last() = {std::min(lines.last().first, left),
                            std::max(lines.last().second, right)};
            inLine = true;
        }
        QCOMPARE(lines.size(), 2);
        const qreal centre = area.left() + area.width() / 2.0;
        for (const auto& [left, right] : lines)
            QVERIFY2(std::abs((left + right) / 2.0 - centre) <= 2,
                     qPrintable(QStringLiteral("line %1..%2, label centre %3")
                                    .arg(left)
                                    .arg(right)
                                    .arg(centre)));
    }

    void themeSwitchRepaintsTheWindow() {
        // A bare background: its top centre is `background`, its middle `backgroundAlt`, and the
        // first glow spot lies over the top right corner.
        test::QmlWindow window;
        QVERIFY2(window.loadText("import QtQuick\nimport Beamlet.Ui\n"
                                 "Window { width: 640; height: 480\n"
                                 "  AppBackground { anchors.fill: parent } }"),
                 qPrintable(window.errorString()));
        for (const ui::AppThemeData& theme : ui::AppThemes::allThemes()) {
            // Chosen the way the picker will: from QML, by the preset's name.
            window.evaluate(
                QStringLiteral("AppThemeController.setTheme(AppThemePreset.%1)")
                    .arg(QString::fromLatin1(QMetaEnum::fromType<AppThemePreset>().valueToKey(
                        static_cast<int>(theme.preset)))));
            QCOMPARE(AppThemeController::instance().currentTheme(), theme);
            // The first spot's centre, 380 wide, 100 past the right edge and 120 above the top,
            // is its first glow colour over the background of that row.
            const QPoint spot(640 + 100 - 190, -120 + 190);
            auto repainted = [&] {
                const QImage shown = window.grab();
                return colorsClose(shown.pixelColor(320, 1), theme.background) &&
                       colorsClose(shown.pixelColor(320, 240), theme.backgroundAlt) &&
                       colorsClose(shown.pixelColor(spot),
                                   blend(shown.pixelColor(320, spot.y()), theme.glowSpot(0)), 6);
            };
            // The colours ease over, so wait for them to arrive.
            QTRY_VERIFY2(repainted(), qPrintable(QStringLiteral("%1: %2 %3 %4")
                                                     .arg(theme.name)
                                                     .arg(window.pixel({320, 1}).name())
                                                     .arg(window.pixel({320, 240}).name())
                                                     .arg(window.pixel(spot).name())));
        }
    }

    // The window's picture covers a change and fades out; a second change during the fade starts
    // again from what is shown. Afterwards nothing of it is drawn or announced. The fade is over
    // only once it says so, also when a frame drawn past its end comes before the news can.
    void crossFadeEndsOnTheNewPicture() {
        test::QmlWindow window;
        QVERIFY2(window.loadText("import QtQuick\nimport Beamlet.Ui\n"
                                 "Window { width: 200; height: 100; property color fill: 'red'\n"
                                 "  Rectangle { anchors.fill: parent; color: fill }\n"
                                 "  ThemeCrossFade { objectName: 'fade'; anchors.fill: parent } }"),
                 qPrintable(window.errorString()));
        auto* fade = qobject_cast<ui::ThemeCrossFade*>(window.item(QStringLiteral("fade")));
        QVERIFY(fade);
        QList<bool> seen;
        connect(fade, &ui::ThemeCrossFade::fadingChanged, this, [&] { seen << fade->isFading(); });

        QVERIFY(fade->fadeFromCurrentPicture());
        window.evaluate(QStringLiteral("fill = 'lime'"));
        QVERIFY(fade->fadeFromCurrentPicture());
        window.evaluate(QStringLiteral("fill = 'blue'"));
        QTest::qSleep(fade->duration() + 20);
        window.grab();  // draws a frame past the end, with no event delivered since
        QCOMPARE(fade->isFading(), seen.last());
        QTRY_VERIFY(!fade->isFading());
        QCOMPARE(seen, QList<bool>({true, false}));
        QVERIFY(window.waitForFrame());
        for (const QPoint at : {QPoint(1, 1), QPoint(100, 50), QPoint(198, 98)})
            QVERIFY2(colorsClose(window.pixel(at), Qt::blue, 0),
                     qPrintable(window.pixel(at).name()));
        QVERIFY(!test::inAccessibleTree(window.window(), fade));
    }

    void crossFadeNeedsAShownWindow() {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import Beamlet.Ui\nThemeCrossFade { width: 10; height: 10 }", QUrl());
        std::unique_ptr<QObject> made(component.create());
        auto* fade = qobject_cast<ui::ThemeCrossFade*>(made.get());
        QVERIFY2(fade, qPrintable(component.errorString()));
        QVERIFY(!fade->fadeFromCurrentPicture());
        QVERIFY(!fade->isFading());
    }

    void glassBlursWhatLiesBehindIt() {
        // Black left half, white right half, and a glass card across the edge.
        test::QmlWindow window;
        QVERIFY2(
            window.loadText("import QtQuick\nimport Beamlet.Ui\n"
                            "Window { width: 400; height: 240\n"
                            "  Rectangle { id: halves; anchors.fill: parent; color: 'black'\n"
                            "    Rectangle { x: 200; width: 200; height: 240; color: 'white' } }\n"
                            "  GlassCard { x: 100; y: 40; width: 200; height: 160;\n"
                            "    backdrop: halves } }"),
            qPrintable(window.errorString()));
        const QImage image = window.grab();
        auto at = [&](int x) { return luminance(image.pixelColor(x, 120)); };
        // Far from the edge the halves still differ; close to it the step is smoothed out, as
        // only a real blur of the backdrop does (sigma 12: about a third of the contrast is
        // left 6 pixels either side).
        const int far = at(236) - at(164);
        const int near = at(206) - at(194);
        QVERIFY2(far > 20, qPrintable(QStringLiteral("far contrast %1").arg(far)));
        QVERIFY2(near < far * 2 / 3,
                 qPrintable(QStringLiteral("near %1, far %2").arg(near).arg(far)));
        QVERIFY(near > 0);
    }

    void appBarKeepsItsHeight() {
        QQuickItem* bar = m_gallery.item(QStringLiteral("appBar"));
        QVERIFY(bar);
        QCOMPARE(bar->height(), 56.0);
        QVERIFY(
            test::findAccessible(m_gallery.window(), QAccessible::Button, QStringLiteral("Back")));
    }
};

BEAMLET_UI_TEST_MAIN(ComponentsTest)
#include "tst_components.moc"
