#pragma once
// The forms of the frame's focal length and shooting date the photographer
// chose in the desktop program, remembered between runs under the group
// "display/" of the user's settings (on Linux ~/.config/Lumora/Lumora.conf),
// by the names lumora-batch takes: "focalLength" = recorded | equivalent |
// both, "dateFormat" = standard | iso | day-first | written-month | date-only.
// A missing or unknown value gives the default (recorded, standard).

#include <QSettings>

#include "model/photo_reading.h"

namespace DisplaySettings {

// The stored choices; the language is left empty (it is the interface's).
MetadataDisplay load(QSettings &settings);
// False when the choices could not be kept.
bool save(QSettings &settings, const MetadataDisplay &display);
// The same with the user's settings file; without one the defaults are
// given and nothing is kept.
MetadataDisplay load();
bool save(const MetadataDisplay &display);

} // namespace DisplaySettings
