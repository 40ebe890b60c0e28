/*
 * Lets the user pick the interface language and the written forms of focal length and date, then
 * saves and applies them together. _refresh() fills the three dropdowns from the photo service,
 * both at the start and whenever the locale changes. Choosing a value changes only this dialog;
 * the service and the saved settings are untouched until confirm(). The language is carried in
 * _selectValue, while the other two choices are read back from their dropdowns.
 */
#include "view/dialog/basic_setting_dialog.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "common/common_panel.h"
#include "common/common_widget.h"
#include "l10n.h"
#include "model/text_forms.h"
#include "service/display_settings.h"
#include "service/interface_language.h"
#include "service/photo_service.h"
#include "view/settings_notice.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const Logger logger{u"BasicSettingDialog"_s};

// What each form looks like, on the photo of a phone shot on 18 December 2026.
QString withExample(const QString &label, const QString &example)
{
    return label + u" \u2014 "_s + example;
}

QList<DropdownOption> focalLengthOptions()
{
    const S &s = S::current();
    // Labels are looked up by value, but the order of the options follows focalLengthChoices().
    // The option's own value is the choice's name, which confirm() turns back into the enum.
    const QHash<FocalLengthShown, QString> labels = {
        {FocalLengthShown::recorded, s.focalLengthRecorded()},
        {FocalLengthShown::equivalent, s.focalLengthEquivalent()},
        {FocalLengthShown::both, s.focalLengthBoth()},
    };
    QList<DropdownOption> options;
    for (const FocalLengthChoice &choice : focalLengthChoices()) {
        const QString example = focalLengthText(u"4.15"_s, u"29"_s, choice.value).value_or(QString());
        // A form that ends in a bracket is shown as it is; to the others "mm" is added here,
        // because the example text is not expected to carry the unit.
        options.append({withExample(labels.value(choice.value), example.endsWith(u')') ? example : example + u"mm"_s),
                        choice.name});
    }
    return options;
}

QList<DropdownOption> dateFormatOptions(const QString &language)
{
    const S &s = S::current();
    const QHash<DateStyle, QString> labels = {
        {DateStyle::standard, s.dateStyleStandard()}, {DateStyle::iso, s.dateStyleIso()},
        {DateStyle::dayFirst, s.dateStyleDayFirst()}, {DateStyle::writtenMonth, s.dateStyleWrittenMonth()},
        {DateStyle::dateOnly, s.dateStyleDateOnly()},
    };
    // Day 18 cannot be mistaken for a month, and 14:05 cannot be mistaken for a morning time, so
    // the examples show clearly how the forms differ.
    const QDateTime sample(QDate(2026, 12, 18), QTime(14, 5));
    QList<DropdownOption> options;
    for (const DateStyleChoice &choice : dateStyleChoices())
        options.append(
            {withExample(labels.value(choice.value), shootingDateText(sample, choice.value, language)), choice.name});
    return options;
}

} // namespace

BasicSettingDialog::BasicSettingDialog(PhotoService &service, QWidget *parent)
    : FramedDialog(parent), _service(service), _dropdown(new CommonDropdown(320)),
      _focalLengthDropdown(new CommonDropdown(320)), _dateFormatDropdown(new CommonDropdown(320))
{
    setObjectName(u"BasicSettingDialog"_s);
    setFixedSize(600, 420);
    const S &s = S::current();
    connect(_dropdown, &CommonDropdown::valueChosen, this, &BasicSettingDialog::choose);
    _focalLengthDropdown->setObjectName(u"focalLengthDropdown"_s);
    _dateFormatDropdown->setObjectName(u"dateFormatDropdown"_s);
    connect(_focalLengthDropdown, &CommonDropdown::valueChosen, this, &BasicSettingDialog::chooseFocalLength);
    connect(_dateFormatDropdown, &CommonDropdown::valueChosen, this, &BasicSettingDialog::chooseDateFormat);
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
    layout->addWidget(new CommonTwoCellRow(120, {_focalLengthDropdown}, s.labelFocalLengthShown() + u':'));
    layout->addWidget(new CommonTwoCellRow(120, {_dateFormatDropdown}, s.labelDateFormat() + u':'));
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
    // A locale change from elsewhere while the dialog is open resets all three dropdowns to the
    // service's state, which discards choices not yet confirmed.
    connect(&_service, &PhotoService::localeChanged, this, &BasicSettingDialog::_refresh);
    _refresh();
}

QString BasicSettingDialog::preselectedValue(PhotoService &service)
{
    const AppLocale locale = service.getLocale();
    QString selected = u"en"_s;
    // With the options "en", "zh-CN" and "zh-TW", the locale zh/CN returns "zh-CN" at once, zh/HK
    // runs to the end and gets "zh-TW", and fr/FR falls back to "en". split() gives at least one
    // part, so parts[0] exists even for an option without a dash.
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
    // Sets the stored value along with the dropdown, so confirming without touching the language
    // keeps the present one.
    _selectValue = preselectedValue(_service);
    _dropdown->setOptions(_service.getLanguageOptions(), _selectValue);
    const MetadataDisplay &display = _service.metadataDisplay();
    _focalLengthDropdown->setOptions(focalLengthOptions(), focalLengthShownName(display.focalLength));
    _dateFormatDropdown->setOptions(dateFormatOptions(display.language), dateStyleName(display.date));
}

void BasicSettingDialog::chooseFocalLength(const QString &name)
{
    // No separate member holds this choice: confirm() reads it from the dropdown, so setting the
    // value there is enough.
    _focalLengthDropdown->setValue(name);
}

void BasicSettingDialog::chooseDateFormat(const QString &name)
{
    _dateFormatDropdown->setValue(name);
}

void BasicSettingDialog::choose(const QString &value)
{
    _selectValue = value;
    _dropdown->setValue(value);
}

void BasicSettingDialog::confirm()
{
    logger.fine(u"Language chosen: "_s + _selectValue);
    // Taken before anything is applied, because a locale change can run _refresh() and overwrite
    // _selectValue.
    const AppLocale chosen = AppLocale::fromOptionValue(_selectValue);
    // Works on a copy of the current settings, so what this dialog does not offer, such as the
    // display language, is passed on unchanged. A name that is not recognised also leaves the
    // current form in place.
    MetadataDisplay display = _service.metadataDisplay();
    display.focalLength = focalLengthShownNamed(_focalLengthDropdown->value()).value_or(display.focalLength);
    display.date = dateStyleNamed(_dateFormatDropdown->value()).value_or(display.date);
    // One notice when either cannot be kept.
    const bool languageKept = InterfaceLanguage::remember(chosen);
    // save() stands first in the condition and the language was stored above, so a failure of one
    // does not skip the other. The choices are applied below even when saving failed.
    if (!(DisplaySettings::save(display) && languageKept))
        tellSettingsNotSaved(parentWidget());
    // Before the language: a language change rebuilds the window (this
    // dialog's parent among it) and remakes written months.
    _service.setMetadataDisplay(display);
    _service.setSystemLocale(chosen);
    accept();
}
