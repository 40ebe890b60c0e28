#include "view/template_settings.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "common/common_panel.h"
#include "common/common_widget.h"
#include "l10n.h"
#include "service/frame_layout.h"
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

TemplateSettings::TemplateSettings(PhotoService &service, QWidget *parent)
    : QWidget(parent), _service(service), _templates(new CommonDropdown(220)), _optionRow(nullptr),
      _textAndLogo(new QCheckBox(S::current().labelShowTextAndLogo())),
      _shootingDate(new QCheckBox(S::current().labelShowShootingDate())),
      _lensParameters(new QCheckBox(S::current().labelShowLensParameters()))
{
    const S &s = S::current();
    auto *info = new IconWithHoverEffect(IconWithHoverEffect::Glyph::info, Qt::white, 16, {5, 3, 5, 3});
    info->setObjectName(u"templateInfo"_s);
    connect(info, &IconWithHoverEffect::tapped, this,
            [this] { BaseDialog::notify(window(), S::current().messageChangeTemplateInfo()); });
    connect(_templates, &CommonDropdown::valueChosen, this, &TemplateSettings::chooseTemplate);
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
    auto *apply = new CommonButton(s.applyAll(), [this] { applyToAll(); }, 80);
    apply->setObjectName(u"applyAllButton"_s);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(new CommonTwoCellRow(60, {_templates, info}, s.labelTemplte() + u':'));
    layout->addWidget(_optionRow);
    layout->addWidget(apply, 0, Qt::AlignLeft);
    layout->addStretch();
    connect(&_service, &PhotoService::changed, this, &TemplateSettings::_refresh);
    _refresh();
}

void TemplateSettings::_refresh()
{
    const ImageDetailInfoRef current = _service.currentItem;
    _templates->setOptions(templateOptions(), current ? current->templateSettingInfo.selectValue() : QString());
    _optionRow->setVisible(current != nullptr);
    if (!current)
        return;
    const TemplateSettingInfo &settings = current->templateSettingInfo;
    const bool blur = settings.selectValue() == TemplateSettingInfo::kTemplateGaussianBlur;
    _textAndLogo->setChecked(settings.showTemplateTextAndLogo);
    _shootingDate->setChecked(settings.gaussOptionIsShootDateTime);
    _lensParameters->setChecked(settings.gaussOptionIsDisplayLensParameters);
    _shootingDate->setVisible(blur);
    _lensParameters->setVisible(blur);
}

void TemplateSettings::chooseTemplate(const QString &chosen)
{
    const ImageDetailInfoRef current = _service.currentItem;
    const QString value = chosen.isEmpty() ? TemplateSettingInfo::kTemplateBottomNormal : chosen;
    if (!current || current->templateSettingInfo.selectValue() == value) {
        // Nothing changed: the dropdown shows what the photo has (or nothing).
        _refresh();
        return;
    }
    // The change drops custom texts and moved items: the user agrees first.
    const TemplateSettingInfo &settings = current->templateSettingInfo;
    const auto moved = [](const auto &items) {
        return std::any_of(items.cbegin(), items.cend(), [](const auto &item) { return item->movedByUser; });
    };
    const bool loses = !current->borderSettingInfo.customTextList.isEmpty() || moved(settings.textWatermarkList) ||
                       moved(settings.logoPaintInfoList) || moved(settings.lineInfoList);
    if (loses && !BaseDialog::ask(window(), S::current().messageChangeTemplateInfo())) {
        _refresh();
        return;
    }
    _service.recordEdit();
    _service.setSelectTemplateValue(value);
    current->templateSettingInfo.reset();
    current->borderSettingInfo.customTextList = {};
    _service.createTemplateImageWithSelectItem(false);
    logger.fine(u"Selected "_s + value + u" template."_s);
}

void TemplateSettings::setTextAndLogo(bool on)
{
    logger.fine(u"设置showTemplateTextAndLogo为"_s + (on ? u"true"_s : u"false"_s));
    _service.recordEdit();
    _service.updateShowTemplateTextAndLogo(on);
    _service.createTemplateImageWithSelectItem();
}

void TemplateSettings::_relayOutBlurTexts()
{
    if (!_service.currentItem)
        return;
    QList<TextWatermarkRef> &texts = _service.currentItem->templateSettingInfo.textWatermarkList;
    for (const QString &key : {u"cameraBrand"_s, u"cameraModel"_s, u"rightInfo"_s, u"shootDateTime"_s})
        removeTextWatermarkByKey(texts, key);
    _service.createTemplateImageWithSelectItem();
}

void TemplateSettings::setShootingDate(bool on)
{
    _service.recordEdit();
    _service.updateGaussOptionIsShootDateTime(on);
    _relayOutBlurTexts();
}

void TemplateSettings::setLensParameters(bool on)
{
    _service.recordEdit();
    _service.updateGaussOptionIsDisplayLensParameters(on);
    _relayOutBlurTexts();
}

void TemplateSettings::applyToAll()
{
    if (!BaseDialog::ask(window(), S::current().messageApplyToAll()))
        return;
    const ImageDetailInfoRef current = _service.currentItem;
    if (!current)
        return;
    const TemplateSettingInfo &t = current->templateSettingInfo;
    if (t.selectValue() == TemplateSettingInfo::kTemplateGaussianBlur) {
        _service.setTemplateForAllImages(t.selectValue(), t.showTemplateTextAndLogo,
                                         t.gaussOptionIsDisplayLensParameters, t.gaussOptionIsShootDateTime);
    } else {
        _service.setTemplateForAllImages(t.selectValue(), t.showTemplateTextAndLogo);
    }
}
