/*
 * Opens a warning dialog only when firstSaveFailure() returns true, so that check, not the caller,
 * decides whether the user is told.
 */
#include "view/settings_notice.h"

#include <QWidget>

#include "common/common_widget.h"
#include "l10n.h"
#include "service/user_settings.h"
#include "view/dialog/base_dialog.h"

void tellSettingsNotSaved(QWidget *parent)
{
    if (!UserSettings::firstSaveFailure())
        return;
    BaseDialog::notify(parent ? parent->window() : nullptr, S::current().messageSettingsNotSaved(), {},
                       IconWithHoverEffect::Glyph::warning, QColor::fromRgba(theme::kWarning));
}
