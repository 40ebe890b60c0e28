// The edits the user makes on the current photo. Each records its undo step,
// changes the photo's records and announces the change; the screens only
// read the records.

#include "l10n.h"
#include "service/frame_layout.h"
#include "service/photo_service.h"
#include "utils/common_utils.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The standard texts of the blur card, laid out anew when its options change.
const QStringList kBlurCardTextKeys = {u"cameraBrand"_s, u"cameraModel"_s, u"rightInfo"_s, u"shootDateTime"_s};

template <typename Item> DrawComponentRef findIn(const QList<std::shared_ptr<Item>> &items, const DrawComponent *wanted)
{
    for (const auto &item : items) {
        if (item.get() == wanted)
            return item;
    }
    return nullptr;
}

void setShowInfoValue(BorderSettingInfo &border, const QString &label, const QString &value)
{
    if (!border.basicInfoMapList)
        return;
    for (ShowInfoItem &item : *border.basicInfoMapList) {
        if (item.value(u"Label"_s) == label)
            item[u"Value"_s] = value;
    }
}

} // namespace

DrawComponentRef PhotoService::_itemOfCurrentPhoto(const DrawComponent *item) const
{
    if (!currentItem || !item)
        return nullptr;
    const TemplateSettingInfo &settings = currentItem->templateSettingInfo;
    if (DrawComponentRef found = findIn(settings.textWatermarkList, item))
        return found;
    if (DrawComponentRef found = findIn(settings.logoPaintInfoList, item))
        return found;
    return findIn(settings.lineInfoList, item);
}

void PhotoService::_relayOutTexts()
{
    BorderSettingInfo &border = currentItem->borderSettingInfo;
    border.initData(border.basicInfoMapList);
    resetWatermarkData(*this);
    _announceEdit();
}

void PhotoService::selectItem(const DrawComponent *item)
{
    if (!currentItem)
        return;
    currentItem->templateSettingInfo.selectDrawComponent(_itemOfCurrentPhoto(item));
    _announceEdit();
}

void PhotoService::setItemStyle(const TextStyle &style, const QString &coalesceKey)
{
    const auto text = std::dynamic_pointer_cast<TextWatermark>(selectedItem());
    if (!text)
        return;
    TextStyle recoloured = text->textStyle;
    recoloured.color = style.color;
    const bool colourOnly = recoloured == style;
    recordEdit(coalesceKey);
    text->textStyle = style;
    if (colourOnly)
        emit itemsRestyled();
    else
        _announceEdit();
}

void PhotoService::setItemScale(double scale)
{
    const DrawComponentRef selected = selectedItem();
    if (const auto text = std::dynamic_pointer_cast<TextWatermark>(selected)) {
        recordEdit(u"textScale"_s);
        text->textStyle.fontSize = text->standardFontSize * scale;
        text->scale = scale;
        _announceEdit();
        return;
    }
    const auto logo = std::dynamic_pointer_cast<LogoPaintInfo>(selected);
    if (!logo)
        return;
    recordEdit(u"logoScale"_s);
    logo->scale = scale;
    try {
        reGenerateLogoInfo(logo);
    } catch (const std::exception &error) {
        // The logo's image could not be resized: the layout refresh reports it
        // as a failed preview.
        logger.warning(u"Logo not rescaled: "_s + QString::fromUtf8(error.what()));
        createTemplateImageWithSelectItem(true);
        return;
    }
    // Keep the logo reachable: an edge beyond the top or left comes back.
    if (logo->position.x() + logo->width < 0)
        logo->position.setX(0);
    if (logo->position.y() + logo->height < 0)
        logo->position.setY(0);
    _announceEdit();
}

void PhotoService::startItemDrag()
{
    recordEdit();
}

void PhotoService::moveItem(const DrawComponent *item, QPointF position)
{
    const DrawComponentRef moved = _itemOfCurrentPhoto(item);
    if (!moved || moved->position == position)
        return;
    moved->position = position;
    moved->movedByUser = true;
}

void PhotoService::setFrameText(const QString &key, const QString &text)
{
    if (!currentItem)
        return;
    recordEdit(u"field:"_s + key);
    setShowInfoValue(currentItem->borderSettingInfo, key, text);
    _relayOutTexts();
}

void PhotoService::chooseLogo(const QString &value)
{
    if (!currentItem)
        return;
    recordEdit();
    BorderSettingInfo &border = currentItem->borderSettingInfo;
    const CammeraLogoRef option = setBorderSettingInfoLogo(value);
    setShowInfoValue(border, u"cameraMake"_s, value);
    setShowInfoValue(border, u"cameraBrand"_s, option ? option->value : QString());
    _relayOutTexts();
}

bool PhotoService::addCustomText(const QString &type)
{
    if (!currentItem)
        return false;
    QList<CustomTextRef> &list = currentItem->borderSettingInfo.customTextList;
    if (list.size() >= kMaxCustomTexts)
        return false;
    auto custom = std::make_shared<CustomText>();
    custom->type = type;
    custom->text = type == CustomText::kTypeAddress ? S::current().labelCustomAddress() : QString();
    custom->id = CommonUtils::generateUniqueId();
    // Ids are milliseconds: two texts added within one millisecond must differ.
    for (const CustomTextRef &existing : std::as_const(list))
        custom->id = std::max(custom->id, existing->id + 1);
    recordEdit();
    list.append(custom);
    _relayOutTexts();
    return true;
}

void PhotoService::setCustomText(qint64 id, const QString &text)
{
    if (!currentItem)
        return;
    for (const CustomTextRef &custom : std::as_const(currentItem->borderSettingInfo.customTextList)) {
        if (custom->id == id) {
            recordEdit(u"custom:"_s + QString::number(id));
            custom->text = text;
        }
    }
    _relayOutTexts();
}

void PhotoService::deleteCustomText(qint64 id)
{
    if (!currentItem)
        return;
    recordEdit();
    currentItem->borderSettingInfo.customTextList.removeIf(
        [id](const CustomTextRef &custom) { return custom->id == id; });
    removeTextWatermarkByKey(currentItem->templateSettingInfo.textWatermarkList, QString::number(id));
    _relayOutTexts();
}

void PhotoService::revertEdits()
{
    const ImageDetailInfoRef selected = getSelectItem();
    if (!selected || !currentItem)
        return;
    recordEdit();
    const ShowInfoListRef list = selected->basicEntity.setAndGetOriginShowInfo();
    currentItem->borderSettingInfo.initData(list);
    currentItem->borderSettingInfo.customTextList = {};
    currentItem->templateSettingInfo.reset();
    _announceEdit();
    createTemplateImageWithSelectItem(false);
}

bool PhotoService::templateChangeLosesEdits() const
{
    if (!currentItem)
        return false;
    const TemplateSettingInfo &settings = currentItem->templateSettingInfo;
    const auto moved = [](const auto &items) {
        return std::any_of(items.cbegin(), items.cend(), [](const auto &item) { return item->movedByUser; });
    };
    return !currentItem->borderSettingInfo.customTextList.isEmpty() || moved(settings.textWatermarkList) ||
           moved(settings.logoPaintInfoList) || moved(settings.lineInfoList);
}

void PhotoService::setTemplate(const QString &templateKey)
{
    if (!currentItem || currentItem->templateSettingInfo.selectValue() == templateKey)
        return;
    recordEdit();
    setSelectTemplateValue(templateKey);
    currentItem->templateSettingInfo.reset();
    currentItem->borderSettingInfo.customTextList = {};
    _announceEdit();
    createTemplateImageWithSelectItem(false);
}

void PhotoService::setTemplateOptions(const TemplateOptions &options)
{
    if (!currentItem)
        return;
    TemplateSettingInfo &settings = currentItem->templateSettingInfo;
    const TemplateOptions before = settings.options();
    recordEdit();
    settings.setOptions({before.templateKey, options.showTemplateTextAndLogo,
                         options.gaussOptionIsDisplayLensParameters, options.gaussOptionIsShootDateTime});
    _announceEdit();
    const bool blurTextsChanged =
        options.gaussOptionIsShootDateTime != before.gaussOptionIsShootDateTime ||
        options.gaussOptionIsDisplayLensParameters != before.gaussOptionIsDisplayLensParameters;
    if (blurTextsChanged) {
        for (const QString &key : kBlurCardTextKeys)
            removeTextWatermarkByKey(settings.textWatermarkList, key);
    }
    createTemplateImageWithSelectItem();
}

void PhotoService::applyTemplateToAll()
{
    if (!currentItem)
        return;
    const TemplateOptions current = currentItem->templateSettingInfo.options();
    // The blur card's own options travel only with the blur card.
    if (current.templateKey == TemplateSettingInfo::kTemplateGaussianBlur)
        setTemplateForAllImages(current);
    else
        setTemplateForAllImages({current.templateKey, current.showTemplateTextAndLogo});
}

void PhotoService::setShowFrame(bool shown)
{
    isShowTemplate = shown;
    emit previewChanged();
    createTemplateImageWithSelectItem(false);
}
