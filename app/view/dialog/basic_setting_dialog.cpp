#include "view/dialog/basic_setting_dialog.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "common/common_panel.h"
#include "common/common_widget.h"
#include "l10n.h"
#include "service/interface_language.h"
#include "service/photo_service.h"
#include "view/settings_notice.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const Logger logger{u"BasicSettingDialog"_s};

} // namespace

BasicSettingDialog::BasicSettingDialog(PhotoService &service, QWidget *parent)
    : FramedDialog(parent), _service(service), _dropdown(new CommonDropdown(320))
{
    setObjectName(u"BasicSettingDialog"_s);
    setFixedSize(600, 360);
    const S &s = S::current();
    connect(_dropdown, &CommonDropdown::valueChosen, this, &BasicSettingDialog::choose);
    auto *confirmButton = new CommonButton(
        s.confirm(), [this] { confirm(); }, 80);
    confirmButton->setObjectName(u"confirmButton"_s);
    auto *cancelButton = new CommonButton(
        s.cancel(), [this] { reject(); }, 80);
    cancelButton->setObjectName(u"cancelButton"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(dialogTitleBar(*this, s.labelSystemSettings(), Qt::white));
    layout->addWidget(new CommonTwoCellRow(120, {_dropdown}, s.labelInterfaceLanguage() + u':'));
    layout->addStretch();
    // Where the program's log is, for a report of a problem.
    const QString logPath = attachedLogFile();
    auto *logLine =
        new QLabel(s.labelLog() + u": "_s + (logPath.isEmpty() ? u"-"_s : QDir::toNativeSeparators(logPath)));
    logLine->setObjectName(u"logFileLabel"_s);
    logLine->setWordWrap(true);
    logLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    logLine->setContentsMargins(20, 0, 20, 6);
    logLine->setStyleSheet(u"color: #9E9E9E; font-size: 11px;"_s);
    layout->addWidget(logLine);
    layout->addWidget(dialogButtonRow({confirmButton, cancelButton}));
    connect(&_service, &PhotoService::localeChanged, this, &BasicSettingDialog::_refresh);
    _refresh();
}

QString BasicSettingDialog::preselectedValue(PhotoService &service)
{
    const AppLocale locale = service.getLocale();
    QString selected = u"en"_s;
    for (const DropdownOption &option : service.getLanguageOptions()) {
        const QStringList parts = option.value.split(u'-');
        if (parts.size() == 2 && parts[0] == locale.languageCode && parts[1] == locale.countryCode)
            return option.value;
        if (parts[0] == locale.languageCode)
            selected = option.value;
    }
    return selected;
}

void BasicSettingDialog::_refresh()
{
    _selectValue = preselectedValue(_service);
    _dropdown->setOptions(_service.getLanguageOptions(), _selectValue);
}

void BasicSettingDialog::choose(const QString &value)
{
    _selectValue = value;
    _dropdown->setValue(value);
}

void BasicSettingDialog::confirm()
{
    logger.fine(u"Language chosen: "_s + _selectValue);
    const AppLocale chosen = AppLocale::fromOptionValue(_selectValue);
    if (!InterfaceLanguage::remember(chosen))
        tellSettingsNotSaved(parentWidget());
    _service.setSystemLocale(chosen);
    accept();
}
