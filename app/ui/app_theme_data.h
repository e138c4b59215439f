#pragma once

#include "ui/app_theme_preset.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

namespace beamlet::ui {

// One colour theme: every screen and component takes its colours from here.
struct AppThemeData {
    Q_GADGET
    QML_VALUE_TYPE(appThemeData)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString description MEMBER description CONSTANT)
    Q_PROPERTY(beamlet::ui::app_theme_preset::AppThemePreset preset MEMBER preset CONSTANT)
    Q_PROPERTY(QColor background MEMBER background CONSTANT)
    Q_PROPERTY(QColor backgroundAlt MEMBER backgroundAlt CONSTANT)
    Q_PROPERTY(QColor surface MEMBER surface CONSTANT)
    Q_PROPERTY(QColor surfaceHigh MEMBER surfaceHigh CONSTANT)
    Q_PROPERTY(QColor primary MEMBER primary CONSTANT)
    Q_PROPERTY(QColor primaryDark MEMBER primaryDark CONSTANT)
    Q_PROPERTY(QColor accent MEMBER accent CONSTANT)
    Q_PROPERTY(QColor accentLight MEMBER accentLight CONSTANT)
    Q_PROPERTY(QColor textPrimary MEMBER textPrimary CONSTANT)
    Q_PROPERTY(QColor textSecondary MEMBER textSecondary CONSTANT)
    Q_PROPERTY(QColor textMuted MEMBER textMuted CONSTANT)
    Q_PROPERTY(QColor border MEMBER border CONSTANT)
    Q_PROPERTY(QColor glow MEMBER glow CONSTANT)
    Q_PROPERTY(QVariantList glowColors READ glowColorList CONSTANT)
    Q_PROPERTY(QColor onFill MEMBER onFill CONSTANT)
    Q_PROPERTY(QColor shade MEMBER shade CONSTANT)
    Q_PROPERTY(QColor highlight MEMBER highlight CONSTANT)
    Q_PROPERTY(QColor success MEMBER success CONSTANT)
    Q_PROPERTY(QColor warning MEMBER warning CONSTANT)
    Q_PROPERTY(QColor danger MEMBER danger CONSTANT)
    Q_PROPERTY(QColor inactive MEMBER inactive CONSTANT)
    Q_PROPERTY(QColor qrPaper MEMBER qrPaper CONSTANT)
    Q_PROPERTY(QColor qrInk MEMBER qrInk CONSTANT)
    Q_PROPERTY(QColor qrFrame MEMBER qrFrame CONSTANT)
    Q_PROPERTY(QColor sheetFill MEMBER sheetFill CONSTANT)
    Q_PROPERTY(QColor entryDialogFill MEMBER entryDialogFill CONSTANT)
    Q_PROPERTY(QColor guideStep MEMBER guideStep CONSTANT)
    Q_PROPERTY(QColor guideLastStep MEMBER guideLastStep CONSTANT)

public:
    QString name;
    QString description;
    AppThemePreset preset = AppThemePreset::CyberIndigo;
    QColor background;
    QColor backgroundAlt;
    QColor surface;
    QColor surfaceHigh;
    QColor primary;
    QColor primaryDark;
    QColor accent;
    QColor accentLight;
    QColor textPrimary;
    QColor textSecondary;
    QColor textMuted;
    QColor border;
    QColor glow;
    // The background's glow spots, translucent.
    QList<QColor> glowColors;

    // Text and icons on a coloured fill: filled buttons, notifications, numbered steps.
    QColor onFill;
    // Shadows, dimmed backdrops behind dialogs and dark plates, always used translucent.
    QColor shade;
    // Faint lightening: hover and focus tints, ripples, hairlines, grab handles; translucent.
    QColor highlight;
    // States: ready, needs attention (no network), destructive, switched off.
    QColor success;
    QColor warning;
    QColor danger;
    QColor inactive;
    // A QR code is dark modules on light paper in every theme, so that cameras read it.
    QColor qrPaper;
    QColor qrInk;
    QColor qrFrame;
    // The add-device sheet and the own-name dialog keep a darker fill of their own.
    QColor sheetFill;
    QColor entryDialogFill;
    // The hotspot guide's numbered circles; the last step is the one that transfers.
    QColor guideStep;
    QColor guideLastStep;

    // Glow spot 0, 1 or 2 of the background. A theme with fewer colours repeats the first, so
    // the background always has its three spots.
    Q_INVOKABLE QColor glowSpot(int index) const;

    QVariantList glowColorList() const;

    friend bool operator==(const AppThemeData&, const AppThemeData&) = default;
};

// The colour with its alpha channel replaced by `opacity` (0..1); red, green and blue are kept.
QColor withAlpha(const QColor& color, qreal opacity);

}  // namespace beamlet::ui
