#pragma once
// The export choices remembered between runs of the desktop program: the save
// location, the naming scheme and the export options, under the group
// "export/" of the user's settings (on Linux ~/.config/Lumora/Lumora.conf).
// A missing or damaged file, one that is not read (see UserSettings::open),
// and any value out of range, give the default.

#include <QSettings>
#include <QString>

#include <memory>
#include <optional>

#include "service/export_options.h"

struct ExportSettings {
    static inline const QString kDefaultNamingScheme = QStringLiteral("datetime_filename");

    QString folder; // empty: none chosen yet
    QString namingScheme = kDefaultNamingScheme;
    ExportOptions options;

    bool operator==(const ExportSettings &) const = default;

    // The user's settings file of the desktop program; none when it is not
    // one to read (see UserSettings::open).
    static std::unique_ptr<QSettings> userSettings();

    static ExportSettings load(QSettings &settings);
    // False when the settings could not be kept.
    bool save(QSettings &settings) const;
    // The same with the user's settings file; saving without one keeps nothing.
    static ExportSettings load();
    bool save() const;
};

// The naming schemes an export knows; anything else names no file.
bool isNamingScheme(const QString &scheme);

// The metadata choice by its stored and command-line name ("all",
// "no-location", "none") and back.
QString exportMetadataName(ExportMetadata metadata);
std::optional<ExportMetadata> exportMetadataNamed(const QString &name);
