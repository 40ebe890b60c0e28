/*
 * Shows the template settings of the current photo and passes what the user changes to the
 * service. The photo holds the truth: _refresh fills the controls from it whenever the service
 * signals a new selection or a changed photo. The check boxes and the background, canvas and band
 * controls all go through _changeOptions. Choosing a template and the two apply-to-all buttons
 * call the service directly, with a question first where edits would be lost or other photos are
 * involved.
 */
#include "view/template_settings.h"
#include "view/template_picture.h"

#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "common/common_panel.h"
#include "common/common_widget.h"
#include "l10n.h"
#include "service/photo_service.h"
#include "view/dialog/base_dialog.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const Logger logger{u"TemplateSettings"_s};

QList<DropdownOption> templateOptions()
{
    QList<DropdownOption> options;
    for (const TemplateOption &option : TemplateSettingInfo::getTemplateOptions())
        options.append(option);
    return options;
}

} // namespace

// The band height is edited in percent but stored as a factor, hence the limits times 100 here and
// the division in setBandHeight. The two rows start as null and are built in the body, before the
// first _refresh uses them.
TemplateSettings::TemplateSettings(PhotoService &service, QWidget *parent)
    : QWidget(parent), _service(service), _templates(new CommonDropdown(252)), _optionRow(nullptr),
      _textAndLogo(new QCheckBox(S::current().labelShowTextAndLogo())),
      _shootingDate(new QCheckBox(S::current().labelShowShootingDate())),
      _lensParameters(new QCheckBox(S::current().labelShowLensParameters())), _lookRow(nullptr),
      _backgroundRow(nullptr), _background(new ColorPickerWidget(Qt::white)), _canvas(new CommonDropdown(80)),
      _bandHeight(new CommonInputNumberWidget(FrameTweaks::kMinBandScale * 100, FrameTweaks::kMaxBandScale * 100, 10,
                                              PreserveInputFormatter::unsignedTwoDecimals(), 60))
{
    const S &s = S::current();
    auto *info = new IconWithHoverEffect(IconWithHoverEffect::Glyph::info, Qt::white, 16, {5, 3, 5, 3});
    info->setObjectName(u"templateInfo"_s);
    connect(info, &IconWithHoverEffect::tapped, this,
            [this] { BaseDialog::notify(window(), S::current().messageChangeTemplateInfo()); });
    connect(_templates, &CommonDropdown::valueChosen, this, &TemplateSettings::chooseTemplate);
    // The boxes use clicked, not toggled: setChecked doesn't emit it, so _refresh can set them
    // without writing the values back to the service.
    connect(_textAndLogo, &QCheckBox::clicked, this, &TemplateSettings::setTextAndLogo);
    connect(_shootingDate, &QCheckBox::clicked, this, &TemplateSettings::setShootingDate);
    connect(_lensParameters, &QCheckBox::clicked, this, &TemplateSettings::setLensParameters);

    // Wrapped to the panel's width: the blur options go on a second line.
    auto *boxes = new QWidget;
    auto *boxLayout = new QGridLayout(boxes);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->setHorizontalSpacing(10);
    boxLayout->addWidget(_textAndLogo, 0, 0);
    boxLayout->addWidget(_shootingDate, 1, 0);
    boxLayout->addWidget(_lensParameters, 1, 1);
    _optionRow = new CommonTwoCellRow(60, {boxes}, s.labelTemplateSettings() + u':');
    // The look: background, canvas and band, each a change of the template.
    _background->setObjectName(u"frameBackground"_s);
    _canvas->setObjectName(u"canvasRatio"_s);
    _bandHeight->setObjectName(u"bandHeight"_s);
    connect(_background, &ColorPickerWidget::colorChanged, this, &TemplateSettings::setBackground);
    connect(_canvas, &CommonDropdown::valueChosen, this, &TemplateSettings::setCanvas);
    connect(_bandHeight, &CommonInputNumberWidget::changed, this, [this](const QString &text) {
        // Text that is no number, such as a field emptied while typing, is ignored and the photo
        // keeps its last height.
        bool isNumber = false;
        const double percent = text.toDouble(&isNumber);
        if (isNumber)
            setBandHeight(qRound(percent));
    });
    auto *look = new QWidget;
    auto *lookLayout = new QVBoxLayout(look);
    lookLayout->setContentsMargins(0, 0, 0, 0);
    lookLayout->setSpacing(2);
    _backgroundRow = new CommonTwoCellRow(90, {_background}, s.labelFrameBackground() + u':');
    lookLayout->addWidget(_backgroundRow);
    lookLayout->addWidget(new CommonTwoCellRow(90, {_canvas}, s.labelCanvasRatio() + u':'));
    auto *percent = new QLabel(u"%"_s);
    lookLayout->addWidget(new CommonTwoCellRow(90, {_bandHeight, percent}, s.labelBandHeight() + u':'));
    // One plain widget holds the three look rows, so _refresh can hide them together.
    _lookRow = look;

    auto *apply = new CommonButton(
        s.applyAll(), [this] { applyToAll(); }, 80);
    apply->setObjectName(u"applyAllButton"_s);
    auto *applyLook = new CommonButton(
        s.applyLookToAll(), [this] { applyLookToAll(); }, 150);
    applyLook->setObjectName(u"applyLookToAllButton"_s);
    auto *applyRow = new QWidget;
    auto *applyLayout = new QHBoxLayout(applyRow);
    applyLayout->setContentsMargins(0, 0, 0, 0);
    applyLayout->addWidget(apply);
    applyLayout->addWidget(applyLook);
    applyLayout->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(new CommonTwoCellRow(60, {_templates, info}, s.labelTemplte() + u':'));
    layout->addWidget(_optionRow);
    layout->addWidget(_lookRow);
    layout->addWidget(applyRow);
    layout->addStretch();
    connect(&_service, &PhotoService::selectionChanged, this, &TemplateSettings::_refresh);
    connect(&_service, &PhotoService::photoChanged, this, &TemplateSettings::_refresh);
    // Has to come last, as it uses the rows and controls built above.
    _refresh();
}

void TemplateSettings::_refresh()
{
    const auto current = _service.currentPhoto();
    // Without a photo the selected value is empty, yet the templates are still listed.
    _templates->setOptions(templateOptions(), current ? current->templateSettingInfo.selectValue() : QString());
    // Each template with a small picture of its layout.
    _templates->setIconSize(kTemplatePictureSize);
    for (int index = 0; index < _templates->count(); ++index) {
        // The item's data is looked up as a template key; an item that matches no template gets no
        // icon here.
        if (const FrameTemplateInfo *frameTemplate = findFrameTemplate(_templates->itemData(index).toString()))
            _templates->setItemIcon(index, templatePicture(*frameTemplate));
    }
    // With no photo both rows disappear, so the values left in their controls don't matter.
    _optionRow->setVisible(current != nullptr);
    _lookRow->setVisible(current != nullptr);
    if (!current)
        return;
    const TemplateSettingInfo &settings = current->templateSettingInfo;
    const FrameTemplateSpec &spec = frameTemplateFor(settings.selectValue()).spec;
    // spec is the template as defined, looks the same with the photo's tweaks applied. The colour
    // and canvas shown come from looks; what the template offers at all comes from spec.
    const FrameTemplateSpec looks = tweakedSpec(spec, settings.tweaks);
    {
        // Keeps colorChanged from reaching setBackground while a colour is merely being shown.
        // Otherwise displaying a photo could store the template's own colour as that photo's
        // tweak.
        const QSignalBlocker quiet(_background);
        _background->setColor(looks.background);
    }
    // A blurred background leaves no plain colour to pick.
    _backgroundRow->setVisible(!spec.blurredBackground);
    QList<DropdownOption> ratios;
    // The free ratio gets its own label, but its value remains the name, which setCanvas searches
    // for.
    for (const auto &[name, ratio] : canvasRatios())
        ratios.append({ratio.isFree() ? S::current().canvasFree() : name, name});
    // Stays empty when no listed ratio equals the photo's canvas.
    QString canvasName;
    for (const auto &[name, ratio] : canvasRatios()) {
        if (ratio == looks.canvas)
            canvasName = name;
    }
    _canvas->setOptions(ratios, canvasName);
    // While the user types, the field is left alone: the typed change can come back as a refresh,
    // which would replace the text under the cursor. A scale that isn't set shows as 100, and 1.25
    // shows as 125.
    if (!_bandHeight->field()->hasFocus())
        _bandHeight->field()->setText(QString::number(qRound(settings.tweaks.bandScale.value_or(1) * 100)));
    const bool blur = frameTemplateFor(settings.selectValue()).spec.hasLineSwitches();
    _textAndLogo->setChecked(settings.showTemplateTextAndLogo);
    _shootingDate->setChecked(settings.gaussOptionIsShootDateTime);
    _lensParameters->setChecked(settings.gaussOptionIsDisplayLensParameters);
    // The boxes are filled in either way but appear only for templates that have line switches.
    _shootingDate->setVisible(blur);
    _lensParameters->setVisible(blur);
}

void TemplateSettings::chooseTemplate(const QString &chosen)
{
    const auto current = _service.currentPhoto();
    // An empty choice stands for the first template in the list.
    const QString value = chosen.isEmpty() ? frameTemplates().first().key() : chosen;
    if (!current || current->templateSettingInfo.selectValue() == value) {
        // Nothing changed: the dropdown shows what the photo has (or nothing).
        _refresh();
        return;
    }
    // The change drops custom texts and moved items: the user agrees first.
    if (_service.templateChangeLosesEdits() && !BaseDialog::ask(window(), S::current().messageChangeTemplateInfo())) {
        // The dropdown already shows the refused choice, so the refresh puts it back to the
        // photo's template.
        _refresh();
        return;
    }
    // Reached only with a photo and a value that differs from its present template.
    _service.setTemplate(value);
    logger.fine(u"Selected "_s + value + u" template."_s);
}

// Works on a copy of the photo's options and hands the whole set back, so options that the
// callback doesn't touch keep their values. Without a photo the callback isn't run.
void TemplateSettings::_changeOptions(const std::function<void(TemplateOptions &)> &change)
{
    const auto current = _service.currentPhoto();
    if (!current)
        return;
    TemplateOptions options = current->templateSettingInfo.options();
    change(options);
    _service.setTemplateOptions(options);
}

void TemplateSettings::setTextAndLogo(bool on)
{
    logger.fine(u"设置showTemplateTextAndLogo为"_s + (on ? u"true"_s : u"false"_s));
    _changeOptions([on](TemplateOptions &options) { options.showTemplateTextAndLogo = on; });
}

void TemplateSettings::setShootingDate(bool on)
{
    _changeOptions([on](TemplateOptions &options) { options.gaussOptionIsShootDateTime = on; });
}

void TemplateSettings::setLensParameters(bool on)
{
    _changeOptions([on](TemplateOptions &options) { options.gaussOptionIsDisplayLensParameters = on; });
}

void TemplateSettings::setBackground(const QColor &colour)
{
    // The colour becomes a tweak of the photo; the template's own background stays as it is.
    _changeOptions([colour](TemplateOptions &options) { options.tweaks.background = colour; });
}

// Takes a ratio's name, not its label. A name that isn't in the list changes nothing.
void TemplateSettings::setCanvas(const QString &name)
{
    for (const auto &[ratioName, ratio] : canvasRatios()) {
        if (ratioName == name)
            _changeOptions([ratio](TemplateOptions &options) { options.tweaks.canvas = ratio; });
    }
}

void TemplateSettings::setBandHeight(int percent)
{
    // Dividing by 100.0 keeps the fraction: 125 gives 1.25. The clamp matters because numbers
    // arrive while being typed: 120 may pass through 1 and 12, and values below the minimum are
    // raised to it.
    const double scale = std::clamp(percent / 100.0, FrameTweaks::kMinBandScale, FrameTweaks::kMaxBandScale);
    _changeOptions([scale](TemplateOptions &options) { options.tweaks.bandScale = scale; });
}

void TemplateSettings::applyLookToAll()
{
    // Refusing leaves the photos as they are. The service gets no arguments, so it decides what
    // belongs to the look and which photos receive it.
    if (!BaseDialog::ask(window(), S::current().messageApplyLookToAll()))
        return;
    _service.applyLookToAll();
}

void TemplateSettings::applyToAll()
{
    // Follows the same pattern as applyLookToAll, with its own question and its own call to the
    // service.
    if (!BaseDialog::ask(window(), S::current().messageApplyToAll()))
        return;
    _service.applyTemplateToAll();
}
