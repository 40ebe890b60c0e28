/*
 * Remembers the export folder, naming scheme and options in the user's settings, and maps the
 * metadata choice to and from its name. Loading starts from the defaults and checks each value by
 * itself, so a missing or damaged one leaves its default while the others still count. Numbers and
 * flags are read as text and parsed strictly. The versions without a QSettings open the user's
 * file and pass it on; userSettings() also serves the display settings.
 */
#include "service/export_settings.h"

#include "service/user_settings.h"

#include <QVariant>

#include <array>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kGroup = u"export"_s;
const QString kFolderKey = u"folder"_s;
const QString kNamingKey = u"naming"_s;
const QString kMetadataKey = u"metadata"_s;
const QString kReencodeKey = u"reencode"_s;
const QString kLongEdgeKey = u"longEdge"_s;
const QString kQualityKey = u"quality"_s;

// Both lookups below use this table, so a new choice needs one row here to be saved and read back.
constexpr std::array kMetadataNames = {
    std::pair{ExportMetadata::all, "all"},
    std::pair{ExportMetadata::noLocation, "no-location"},
    std::pair{ExportMetadata::none, "none"},
};

// A stored whole number, or nothing when the value is missing or not one.
std::optional<int> storedNumber(const QSettings &settings, const QString &key)
{
    // toInt() refuses an empty text, "12.5" and numbers too large for an int, so a missing key and
    // a damaged value end alike.
    bool ok = false;
    const int number = settings.value(key).toString().toInt(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

// A stored "true" or "false", or nothing (QVariant would take any text for true).
std::optional<bool> storedFlag(const QSettings &settings, const QString &key)
{
    const QString text = settings.value(key).toString();
    if (text == u"true"_s)
        return true;
    if (text == u"false"_s)
        return false;
    return std::nullopt;
}

} // namespace

bool isNamingScheme(const QString &scheme)
{
    // load() drops a scheme not listed here, so a new one must be added before it can be
    // remembered.
    return scheme == u"datetime_filename"_s || scheme == u"filename_no"_s;
}

QString exportMetadataName(ExportMetadata metadata)
{
    for (const auto &[value, name] : kMetadataNames) {
        if (value == metadata)
            return QString::fromLatin1(name);
    }
    return u"all"_s;
}

std::optional<ExportMetadata> exportMetadataNamed(const QString &name)
{
    for (const auto &[value, text] : kMetadataNames) {
        if (name == QLatin1StringView(text))
            return value;
    }
    return std::nullopt;
}

std::unique_ptr<QSettings> ExportSettings::userSettings()
{
    // Named here rather than through the application's organization name,
    // which would also move the application-data folder (log, logo store).
    return UserSettings::open(u"Lumora"_s, u"Lumora"_s);
}

ExportSettings ExportSettings::load(QSettings &settings)
{
    ExportSettings loaded;
    // A file that could not be opened or parsed gives plain defaults rather than a partial mix.
    if (settings.status() != QSettings::NoError)
        return loaded;
    settings.beginGroup(kGroup);
    // The type check tells a missing key, which gives an invalid QVariant, from a stored empty
    // folder, which is a string and is taken.
    if (const QVariant folder = settings.value(kFolderKey); folder.typeId() == QMetaType::QString)
        loaded.folder = folder.toString();
    if (const QString scheme = settings.value(kNamingKey).toString(); isNamingScheme(scheme))
        loaded.namingScheme = scheme;
    if (const auto metadata = exportMetadataNamed(settings.value(kMetadataKey).toString()))
        loaded.options.metadata = *metadata;
    if (const auto reencode = storedFlag(settings, kReencodeKey))
        loaded.options.reencode = *reencode;
    // Zero needs its own test because it lies outside the range of 64 to 32768. A stored 50 fails
    // both tests, and the original size stays.
    if (const auto longEdge = storedNumber(settings, kLongEdgeKey);
        longEdge && (*longEdge == ExportOptions::kOriginalSize || ExportOptions::isLongEdge(*longEdge)))
        loaded.options.longEdge = *longEdge;
    // Values outside 1 to 100 are dropped, not clamped: a stored 0 leaves the quality at 100, not
    // 1.
    if (const auto quality = storedNumber(settings, kQualityKey); quality && ExportOptions::isQuality(*quality))
        loaded.options.quality = *quality;
    settings.endGroup();
    return loaded;
}

bool ExportSettings::save(QSettings &settings) const
{
    settings.beginGroup(kGroup);
    settings.setValue(kFolderKey, folder);
    settings.setValue(kNamingKey, namingScheme);
    settings.setValue(kMetadataKey, exportMetadataName(options.metadata));
    // Written as the exact words storedFlag() accepts; "1" or "yes" would be ignored on loading.
    settings.setValue(kReencodeKey, options.reencode ? u"true"_s : u"false"_s);
    settings.setValue(kLongEdgeKey, options.longEdge);
    settings.setValue(kQualityKey, options.quality);
    settings.endGroup();
    return UserSettings::keep(settings);
}

ExportSettings ExportSettings::load()
{
    const std::unique_ptr<QSettings> settings = userSettings();
    return settings ? load(*settings) : ExportSettings{};
}

bool ExportSettings::save() const
{
    const std::unique_ptr<QSettings> settings = userSettings();
    // A null pointer ends the test before it is dereferenced, and the caller learns that nothing
    // was kept.
    return settings && save(*settings);
}
