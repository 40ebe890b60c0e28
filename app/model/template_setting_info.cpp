/*
 * Keeps a template key in step with the dropdown entry it matches, packs the options into one
 * value and back, and tracks which placed item is selected. options() and setOptions() leave the
 * item lists out, so code that restores a photo has to put the lists back itself, as
 * PhotoEditState::restoreInto does. The selection has no field of its own: it is the isSelected
 * flag on the shared items.
 */
#include "model/template_setting_info.h"

using namespace Qt::Literals::StringLiterals;

QString waterMarkerTypeName(WaterMarkerTypeEnum type)
{
    switch (type) {
    case WaterMarkerTypeEnum::text:
        return u"WaterMarkerTypeEnum.text"_s;
    case WaterMarkerTypeEnum::image:
        return u"WaterMarkerTypeEnum.image"_s;
    case WaterMarkerTypeEnum::line:
        return u"WaterMarkerTypeEnum.line"_s;
    }
    return {};
}

// The size is read through this->textStyle because the parameter of that name has already been
// moved from; the member is ready since it is declared before standardFontSize. A style without a
// size gives 14.
TextWatermark::TextWatermark(QString key, TextStyle textStyle, QString text, QPointF position)
    : DrawComponent(position), textStyle(std::move(textStyle)), text(std::move(text)),
      standardFontSize(this->textStyle.fontSize.value_or(kDefaultFontSize)), key(std::move(key))
{
}

TemplateSettingInfo::TemplateSettingInfo()
{
    initTempateInfo();
}

QList<TemplateOption> TemplateSettingInfo::getTemplateOptions()
{
    QList<TemplateOption> options;
    for (const FrameTemplateInfo *frameTemplate : allFrameTemplates())
        options.append(TemplateOption{{frameTemplate->localizedLabel(), frameTemplate->key()}});
    return options;
}

void TemplateSettingInfo::initTempateInfo()
{
    // first() needs a non-empty list, so the template table must hold at least one entry.
    selectTemplateOption = getTemplateOptions().first();
    _selectValue = selectTemplateOption->value;
}

void TemplateSettingInfo::setSelectTemplateValue(const QString &value)
{
    // The key is stored even when no option matches, and options() hands it on unchanged.
    _selectValue = value;
    selectTemplateOption.reset();
    for (const TemplateOption &option : getTemplateOptions()) {
        if (option.value == value) {
            selectTemplateOption = option;
            break;
        }
    }
}

TemplateOptions TemplateSettingInfo::options() const
{
    // Filled by position: three bools stand in a row, so swapping two would still compile and mix
    // up the options.
    return {_selectValue, showTemplateTextAndLogo, gaussOptionIsDisplayLensParameters, gaussOptionIsShootDateTime,
            tweaks};
}

void TemplateSettingInfo::setOptions(const TemplateOptions &options)
{
    setSelectTemplateValue(options.templateKey);
    showTemplateTextAndLogo = options.showTemplateTextAndLogo;
    gaussOptionIsShootDateTime = options.gaussOptionIsShootDateTime;
    gaussOptionIsDisplayLensParameters = options.gaussOptionIsDisplayLensParameters;
    tweaks = options.tweaks;
}

void TemplateSettingInfo::reset()
{
    textWatermarkList = {};
    logoPaintInfoList = {};
    lineInfoList = {};
}

QList<DrawComponentRef> TemplateSettingInfo::_allItems() const
{
    // This order decides which item getDrawComponent() finds first. The lists hold shared
    // pointers, so a flag set through this copy reaches the real item.
    QList<DrawComponentRef> items;
    items.append(QList<DrawComponentRef>(lineInfoList.cbegin(), lineInfoList.cend()));
    items.append(QList<DrawComponentRef>(logoPaintInfoList.cbegin(), logoPaintInfoList.cend()));
    items.append(QList<DrawComponentRef>(textWatermarkList.cbegin(), textWatermarkList.cend()));
    return items;
}

DrawComponentRef TemplateSettingInfo::getDrawComponent() const
{
    for (const DrawComponentRef &item : _allItems()) {
        if (item->isSelected)
            return item;
    }
    return nullptr;
}

void TemplateSettingInfo::selectDrawComponent(const DrawComponentRef &item)
{
    // Clearing comes first, or it would wipe the flag just set on item.
    for (const DrawComponentRef &each : _allItems())
        each->isSelected = false;
    if (item)
        item->isSelected = true;
}
