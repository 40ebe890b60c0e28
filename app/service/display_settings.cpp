/*
 * Stores the two display forms by name in one settings group and reads them back. The overloads
 * without a QSettings open the file that the export settings also use, then pass it to the others.
 * Loading starts from the defaults and replaces only what it recognises, so one bad value does not
 * cost the other.
 */
#include "service/display_settings.h"

#include "model/text_forms.h"
#include "service/export_settings.h"
#include "service/user_settings.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kGroup = u"display"_s;
const QString kFocalLengthKey = u"focalLength"_s;
const QString kDateFormatKey = u"dateFormat"_s;

} // namespace

namespace DisplaySettings {

MetadataDisplay load(QSettings &settings)
{
    MetadataDisplay loaded;
    if (settings.status() != QSettings::NoError)
        return loaded;
    settings.beginGroup(kGroup);
    // A missing key reads as an empty text, which matches no name, so the default stays.
    if (const auto focalLength = focalLengthShownNamed(settings.value(kFocalLengthKey).toString()))
        loaded.focalLength = *focalLength;
    if (const auto date = dateStyleNamed(settings.value(kDateFormatKey).toString()))
        loaded.date = *date;
    // Closes the group so that the caller's object is back at its own level.
    settings.endGroup();
    return loaded;
}

bool save(QSettings &settings, const MetadataDisplay &display)
{
    settings.beginGroup(kGroup);
    settings.setValue(kFocalLengthKey, focalLengthShownName(display.focalLength));
    settings.setValue(kDateFormatKey, dateStyleName(display.date));
    settings.endGroup();
    return UserSettings::keep(settings);
}

MetadataDisplay load()
{
    const std::unique_ptr<QSettings> settings = ExportSettings::userSettings();
    return settings ? load(*settings) : MetadataDisplay{};
}

bool save(const MetadataDisplay &display)
{
    const std::unique_ptr<QSettings> settings = ExportSettings::userSettings();
    return settings && save(*settings, display);
}

} // namespace DisplaySettings
