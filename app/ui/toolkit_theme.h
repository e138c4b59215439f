/*
 * Declares the flat record of control styling that QML reads as a value, and the function that
 * fills it from a theme. The record holds plain results with no link back to the theme they came
 * from. A new setting therefore takes three steps: a property, a field of the same name and an
 * assignment in toToolkitTheme; without the last it keeps its default.
 */
#pragma once

#include "ui/app_theme_data.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>

namespace beamlet::ui {

// What the theme means for the stock controls (Qt Quick Controls, Material style, dark): the
// window applies the colour scheme, and screens style their cards, dialogs, sheets, buttons and
// switches from these values so that all of them change together with the theme. Sizes are
// logical pixels.
struct ToolkitTheme {
    // A gadget has no signals, and the properties are declared CONSTANT. QML therefore follows a
    // theme change when the property holding the whole record is replaced, not when one field is
    // altered.
    Q_GADGET
    QML_VALUE_TYPE(toolkitTheme)
    Q_PROPERTY(QString fontFamily MEMBER fontFamily CONSTANT)
    Q_PROPERTY(QColor windowBackground MEMBER windowBackground CONSTANT)
    // Colour scheme
    Q_PROPERTY(QColor primary MEMBER primary CONSTANT)
    Q_PROPERTY(QColor onPrimary MEMBER onPrimary CONSTANT)
    Q_PROPERTY(QColor secondary MEMBER secondary CONSTANT)
    Q_PROPERTY(QColor onSecondary MEMBER onSecondary CONSTANT)
    Q_PROPERTY(QColor error MEMBER error CONSTANT)
    Q_PROPERTY(QColor onError MEMBER onError CONSTANT)
    Q_PROPERTY(QColor surface MEMBER surface CONSTANT)
    Q_PROPERTY(QColor onSurface MEMBER onSurface CONSTANT)
    Q_PROPERTY(QColor surfaceContainer MEMBER surfaceContainer CONSTANT)
    Q_PROPERTY(QColor surfaceContainerHigh MEMBER surfaceContainerHigh CONSTANT)
    Q_PROPERTY(QColor outline MEMBER outline CONSTANT)
    Q_PROPERTY(QColor outlineVariant MEMBER outlineVariant CONSTANT)
    Q_PROPERTY(QColor schemeBackground MEMBER schemeBackground CONSTANT)
    Q_PROPERTY(QColor onBackground MEMBER onBackground CONSTANT)
    // Title bar
    Q_PROPERTY(QColor appBarBackground MEMBER appBarBackground CONSTANT)
    Q_PROPERTY(QColor appBarForeground MEMBER appBarForeground CONSTANT)
    Q_PROPERTY(int appBarTitleSize MEMBER appBarTitleSize CONSTANT)
    Q_PROPERTY(int appBarTitleWeight MEMBER appBarTitleWeight CONSTANT)
    Q_PROPERTY(qreal appBarTitleLetterSpacing MEMBER appBarTitleLetterSpacing CONSTANT)
    // Cards
    Q_PROPERTY(QColor cardColor MEMBER cardColor CONSTANT)
    Q_PROPERTY(qreal cardRadius MEMBER cardRadius CONSTANT)
    Q_PROPERTY(QColor cardBorder MEMBER cardBorder CONSTANT)
    Q_PROPERTY(qreal cardBorderWidth MEMBER cardBorderWidth CONSTANT)
    // Dialogs
    Q_PROPERTY(QColor dialogBackground MEMBER dialogBackground CONSTANT)
    Q_PROPERTY(int dialogElevation MEMBER dialogElevation CONSTANT)
    Q_PROPERTY(qreal dialogRadius MEMBER dialogRadius CONSTANT)
    Q_PROPERTY(QColor dialogBorder MEMBER dialogBorder CONSTANT)
    Q_PROPERTY(qreal dialogBorderWidth MEMBER dialogBorderWidth CONSTANT)
    // Bottom sheets (top corners rounded, bottom corners square)
    Q_PROPERTY(QColor sheetBackground MEMBER sheetBackground CONSTANT)
    Q_PROPERTY(qreal sheetTopRadius MEMBER sheetTopRadius CONSTANT)
    // Filled buttons
    Q_PROPERTY(QColor filledButtonBackground MEMBER filledButtonBackground CONSTANT)
    Q_PROPERTY(QColor filledButtonForeground MEMBER filledButtonForeground CONSTANT)
    Q_PROPERTY(int filledButtonElevation MEMBER filledButtonElevation CONSTANT)
    Q_PROPERTY(QColor filledButtonShadow MEMBER filledButtonShadow CONSTANT)
    Q_PROPERTY(qreal filledButtonRadius MEMBER filledButtonRadius CONSTANT)
    Q_PROPERTY(int filledButtonLabelSize MEMBER filledButtonLabelSize CONSTANT)
    // Outlined buttons
    Q_PROPERTY(QColor outlinedButtonForeground MEMBER outlinedButtonForeground CONSTANT)
    Q_PROPERTY(QColor outlinedButtonBorder MEMBER outlinedButtonBorder CONSTANT)
    Q_PROPERTY(qreal outlinedButtonBorderWidth MEMBER outlinedButtonBorderWidth CONSTANT)
    Q_PROPERTY(qreal outlinedButtonRadius MEMBER outlinedButtonRadius CONSTANT)
    Q_PROPERTY(int outlinedButtonLabelSize MEMBER outlinedButtonLabelSize CONSTANT)
    // Switches
    Q_PROPERTY(QColor switchThumbOn MEMBER switchThumbOn CONSTANT)
    Q_PROPERTY(QColor switchThumbOff MEMBER switchThumbOff CONSTANT)
    Q_PROPERTY(QColor switchTrackOn MEMBER switchTrackOn CONSTANT)
    Q_PROPERTY(QColor switchTrackOff MEMBER switchTrackOff CONSTANT)

public:
    // Colours default to invalid and numbers to 0, so a default-constructed record is defined but
    // not usable as a style; toToolkitTheme assigns every field.
    QString fontFamily;
    QColor windowBackground;

    // In the scheme, a colour whose name starts with "on" is for text and icons drawn over its
    // partner, so the two must contrast and be changed together.
    QColor primary;
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    // The same in every theme, and separate from the theme's own danger colour.
    QColor error;
    QColor onError;
    QColor surface;
    QColor onSurface;
    // Gets the same value as surface; only the high variant below differs.
    QColor surfaceContainer;
    QColor surfaceContainerHigh;
    // Filled from the theme's border, which is translucent in all four themes, so its look depends
    // on what is beneath.
    QColor outline;
    QColor outlineVariant;
    // A constant dark grey in every theme, unlike windowBackground, which follows the theme.
    QColor schemeBackground;
    QColor onBackground;

    // Set to transparent, so the window's background shows through the title bar.
    QColor appBarBackground;
    QColor appBarForeground;
    int appBarTitleSize = 0;
    // On the usual font scale of 100 to 900, where 700 is bold.
    int appBarTitleWeight = 0;
    qreal appBarTitleLetterSpacing = 0;

    // Cards, dialogs and sheets all receive the theme's surface colour, so a card on a dialog
    // stands out only by its border.
    QColor cardColor;
    qreal cardRadius = 0;
    QColor cardBorder;
    qreal cardBorderWidth = 0;

    QColor dialogBackground;
    int dialogElevation = 0;
    qreal dialogRadius = 0;
    // The theme's glow with its alpha replaced by 0.30, not the plain border colour that cards
    // use.
    QColor dialogBorder;
    // A real number because the width is fractional: 1.2 logical pixels are 2.4 device pixels at a
    // ratio of 2.
    qreal dialogBorderWidth = 0;

    QColor sheetBackground;
    qreal sheetTopRadius = 0;

    QColor filledButtonBackground;
    QColor filledButtonForeground;
    int filledButtonElevation = 0;
    // The button's own fill at 0.40 opacity, so the shadow is tinted and changes with the primary
    // colour.
    QColor filledButtonShadow;
    qreal filledButtonRadius = 0;
    int filledButtonLabelSize = 0;

    QColor outlinedButtonForeground;
    // The accent at 0.60 opacity, which keeps the outline weaker than the label in the full
    // accent.
    QColor outlinedButtonBorder;
    qreal outlinedButtonBorderWidth = 0;
    qreal outlinedButtonRadius = 0;
    int outlinedButtonLabelSize = 0;

    // The on colours come from the accent, while the off colours are translucent white in every
    // theme.
    QColor switchThumbOn;
    QColor switchThumbOff;
    QColor switchTrackOn;
    QColor switchTrackOff;
};

// The toolkit settings for a theme.
ToolkitTheme toToolkitTheme(const AppThemeData& theme);

}  // namespace beamlet::ui
