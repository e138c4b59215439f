/*
 * Keeps each setting under its own key in one per-user QSettings store, which every call opens
 * afresh and closes on return, so no state lives between calls. Readers check the store's status
 * before looking at the value, which keeps "nothing saved" apart from "cannot be read". Writers
 * set, sync and only then check the status.
 */
#include "core/preferences.h"

#include <QSettings>

#include <memory>
#include <stdexcept>

namespace beamlet::preferences {

namespace {

// Named explicitly so that the store does not depend on the application names being set first.
std::unique_ptr<QSettings> openStore() {
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("Beamlet"), QStringLiteral("Beamlet"));
}

// QSettings records errors instead of throwing, so its status has to be asked for after the work
// it should cover.
void throwOnError(const QSettings& store, const char* what) {
    if (store.status() == QSettings::AccessError)
        throw std::runtime_error(std::string(what) + ": access denied");
    if (store.status() == QSettings::FormatError)
        throw std::runtime_error(std::string(what) + ": malformed preferences file");
}

}  // namespace

std::optional<QString> storedDeviceName() {
    auto store = openStore();
    throwOnError(*store, "Cannot read preferences");
    const QVariant value = store->value(QLatin1String(kMyDeviceName));
    // A missing key gives an invalid QVariant, while a name saved as empty text still comes back
    // as a name.
    if (!value.isValid()) return std::nullopt;
    return value.toString();
}

void saveDeviceName(const QString& name) {
    auto store = openStore();
    store->setValue(QLatin1String(kMyDeviceName), name);
    // setValue may only cache the value; sync attempts the write now, so that status() can report
    // a failure to the caller.
    store->sync();
    throwOnError(*store, "Cannot save preferences");
}

std::optional<int> storedThemePreset() {
    auto store = openStore();
    throwOnError(*store, "Cannot read preferences");
    const QVariant value = store->value(QLatin1String(kSelectedThemePreset));
    if (!value.isValid()) return std::nullopt;
    // The INI store gives text back; anything but a whole number counts as absent.
    bool ok = false;
    const int index = value.toString().trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    return index;
}

void saveThemePreset(int index) {
    auto store = openStore();
    store->setValue(QLatin1String(kSelectedThemePreset), index);
    store->sync();
    throwOnError(*store, "Cannot save preferences");
}

std::optional<bool> storedDiscoveryEnabled() {
    auto store = openStore();
    throwOnError(*store, "Cannot read preferences");
    const QVariant value = store->value(QLatin1String(kDiscoveryEnabled));
    if (!value.isValid()) return std::nullopt;
    const QString text = value.toString().trimmed().toLower();
    // " TRUE " reads as true, but "1" counts as never switched.
    if (text == QLatin1String("true")) return true;
    if (text == QLatin1String("false")) return false;
    return std::nullopt;
}

void saveDiscoveryEnabled(bool enabled) {
    auto store = openStore();
    store->setValue(QLatin1String(kDiscoveryEnabled), enabled);
    store->sync();
    throwOnError(*store, "Cannot save preferences");
}

}  // namespace beamlet::preferences
