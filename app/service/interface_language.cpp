/*
 * Saves and restores the language choice under one settings key, opening the settings anew on each
 * call. What remember() writes, remembered() returns only if the caller's list holds that same
 * spelling.
 */
#include "service/interface_language.h"

#include <QSettings>

#include "service/user_settings.h"

#include "utils/app_logging.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const Logger logger{u"InterfaceLanguage"_s};

// The option value of a locale: "zh" with "CN" is "zh-CN", "en" alone "en".
QString optionValueOf(const AppLocale &locale)
{
    return locale.countryCode.isEmpty() ? locale.languageCode : locale.languageCode + u'-' + locale.countryCode;
}

} // namespace

namespace InterfaceLanguage {

std::optional<AppLocale> remembered(const QStringList &knownValues)
{
    const std::unique_ptr<const QSettings> settings = UserSettings::open();
    if (!settings)
        return std::nullopt;
    if (settings->status() != QSettings::NoError) {
        logger.warning(u"The settings file "_s + settings->fileName() +
                       u" cannot be read; the language is the system's"_s);
        return std::nullopt;
    }
    const QVariant stored = settings->value(kSettingsKey);
    // A key that was never written gives an invalid QVariant; that is no error, so nothing is
    // logged.
    if (!stored.isValid())
        return std::nullopt;
    const QString value = stored.toString();
    // The comparison is exact and case-sensitive: a stored "zh-cn" is refused when the list has
    // "zh-CN".
    if (!knownValues.contains(value)) {
        logger.warning(u"Unknown interface language in the settings: "_s + value);
        return std::nullopt;
    }
    return AppLocale::fromOptionValue(value);
}

bool remember(const AppLocale &locale)
{
    const std::unique_ptr<QSettings> settings = UserSettings::open();
    if (!settings)
        return false;
    settings->setValue(kSettingsKey, optionValueOf(locale));
    // setValue() reports no failure itself, so the result comes from keep().
    return UserSettings::keep(*settings);
}

} // namespace InterfaceLanguage
