#pragma once
// The interface language the user chose, kept between runs in the
// application's settings (QSettings with the application's names, key
// "interface/language", the value a language option's value: "en", "zh-CN",
// "zh-TW").

#include <QStringList>

#include <optional>

#include "l10n.h"

namespace InterfaceLanguage {

inline const QString kSettingsKey = QStringLiteral("interface/language");

// The remembered language when it is one of knownValues; none when nothing
// is stored, the settings file cannot be read, or the value is unknown.
std::optional<AppLocale> remembered(const QStringList &knownValues);
// Keeps locale for the next start; false (logged) when it could not be kept.
bool remember(const AppLocale &locale);

} // namespace InterfaceLanguage
