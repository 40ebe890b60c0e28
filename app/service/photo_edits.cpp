// The edits the user makes on the current photo. Each records its undo step,
// changes the photo's records and announces the change; the screens only
// read the records.

#include "l10n.h"
#include "service/frame_job.h"
#include "service/frame_layout.h"
#include "service/photo_service.h"
#include "utils/common_utils.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The standard texts of the blur card, laid out anew when its options change.
const QStringList kBlurCardTextKeys = {FrameTextKey::cameraBrand, FrameTextKey::cameraModel, FrameTextKey::rightInfo,
                                       FrameTextKey::shootDateTime};

// Turns a raw pointer from a screen into the owning reference held by the list. Only addresses are
// compared and the wanted pointer is never dereferenced, so one that is not in the list gives
// null.
template <typename Item> DrawComponentRef findIn(const QList<std::shared_ptr<Item>> &items, const DrawComponent *wanted)
{
    for (const auto &item : items) {
        if (item.get() == wanted)
            return item;
    }
    return nullptr;
}

// Overwrites the value of each entry that carries the label. A label the list lacks is not added,
// so the call then changes nothing, as it does when there is no list.
void setShowInfoValue(BorderSettingInfo &border, const QString &label, const QString &value)
{
    if (!border.basicInfoMapList)
        return;
    for (ShowInfoItem &item : *border.basicInfoMapList) {
        if (item.value(kShowInfoLabel) == label)
            item[kShowInfoValue] = value;
    }
}

// Counts restyled items as well as moved ones, while templateChangeLosesEdits looks at moves
// alone.
template <typename Item> bool anyEditedByUser(const QList<std::shared_ptr<Item>> &items)
{
    return std::any_of(items.cbegin(), items.cend(),
                       [](const auto &item) { return item->movedByUser || item->styledByUser; });
}

// Whether giving the photo these template options (which drops its custom
// texts and lays its items out anew) changes anything the user sees.
bool templateChangesPhoto(const ImageDetailInfo &photo, const TemplateOptions &options)
{
    // Equal options are not enough to call the photo unchanged: one with the same template but a
    // single custom text, or one logo the user dragged, still counts as changed and needs its undo
    // step.
    const TemplateSettingInfo &settings = photo.templateSettingInfo;
    return settings.options() != options || !photo.borderSettingInfo.customTextList.isEmpty() ||
           anyEditedByUser(settings.textWatermarkList) || anyEditedByUser(settings.logoPaintInfoList) ||
           anyEditedByUser(settings.lineInfoList);
}

} // namespace

// The gate between the screens, which hold const pointers, and the records, which only the service
// changes. An item of another photo, a null pointer or no current photo gives null, so callers
// cannot edit outside the current photo.
DrawComponentRef PhotoService::_itemOfCurrentPhoto(const DrawComponent *item) const
{
    if (!_currentItem || !item)
        return nullptr;
    const TemplateSettingInfo &settings = _currentItem->templateSettingInfo;
    if (DrawComponentRef found = findIn(settings.textWatermarkList, item))
        return found;
    if (DrawComponentRef found = findIn(settings.logoPaintInfoList, item))
        return found;
    return findIn(settings.lineInfoList, item);
}

// The common end of the text edits. It reads _currentItem unchecked, so callers must have tested
// it, and they record their undo step and change the records before calling. The announcement
// comes last, when the texts are already laid out.
void PhotoService::_relayOutTexts()
{
    BorderSettingInfo &border = _currentItem->borderSettingInfo;
    border.initData(border.basicInfoMapList);
    resetWatermarkData(*this);
    _announceEdit();
}

// Selecting records no undo step. A null item, or one that is not on the current photo, passes
// null on as the selection.
void PhotoService::selectItem(const DrawComponent *item)
{
    if (!_currentItem)
        return;
    _currentItem->templateSettingInfo.selectDrawComponent(_itemOfCurrentPhoto(item));
    _announceEdit();
}

void PhotoService::setItemStyle(const TextStyle &style, const QString &coalesceKey)
{
    const auto text = std::dynamic_pointer_cast<TextWatermark>(selectedItem());
    if (!text)
        return;
    // The old style with only the new colour put in: if that equals the new style, nothing but the
    // colour can differ. Black 20 to red 20 is colour only; black 20 to red 24 is not, and marks
    // the text as sized by the user.
    TextStyle recoloured = text->textStyle;
    recoloured.color = style.color;
    const bool colourOnly = recoloured == style;
    recordEdit(coalesceKey);
    text->textStyle = style;
    text->styledByUser = true;
    text->sizedByUser = text->sizedByUser || !colourOnly;
    // A new colour leaves the sizes alone, so itemsRestyled is enough; any other difference goes
    // through the full announcement.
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
        // The scale applies to the standard size, not the present one, so repeated calls do not
        // compound: with a standard size of 20, scale 1.5 gives 30 and then scale 2 gives 40, not
        // 60.
        text->textStyle.fontSize = text->standardFontSize * scale;
        text->scale = scale;
        text->styledByUser = text->sizedByUser = true;
        _announceEdit();
        return;
    }
    const auto logo = std::dynamic_pointer_cast<LogoPaintInfo>(selected);
    if (!logo)
        return;
    recordEdit(u"logoScale"_s);
    logo->scale = scale;
    logo->styledByUser = logo->sizedByUser = true;
    // The scale and both flags are set before the image is made again, and they stay set if that
    // throws; the position correction further down is then skipped.
    try {
        reGenerateLogoInfo(logo);
    } catch (const std::exception &error) {
        // The logo's image could not be resized: the layout refresh reports it
        // as a failed preview.
        _logger.warning(u"Logo not rescaled: "_s + QString::fromUtf8(error.what()));
        createTemplateImageWithSelectItem(true);
        return;
    }
    // Keep the logo reachable: an edge beyond the top or left comes back.
    if (logo->position.x() + logo->width < 0)
        logo->position.setX(0);
    // Only a logo wholly outside is moved. At y = -50 a height of 40 ends at -10, so y becomes 0;
    // a height of 60 ends at 10, still partly visible, and stays.
    if (logo->position.y() + logo->height < 0)
        logo->position.setY(0);
    _announceEdit();
}

// Must run before the first moveItem of a drag: it records the one step that undoes the whole
// drag, since moveItem records none.
void PhotoService::startItemDrag()
{
    recordEdit();
}

void PhotoService::moveItem(const DrawComponent *item, QPointF position)
{
    const DrawComponentRef moved = _itemOfCurrentPhoto(item);
    // A move to the same position must not mark the item as moved or cost the user the redo steps.
    if (!moved || moved->position == position)
        return;
    moved->position = position;
    moved->movedByUser = true;
    // The redo steps belong to the state before this move and would no longer fit it. Testing
    // first keeps historyChanged from being emitted on every further move of the drag.
    if (_editHistory.canRedo(_currentItem)) {
        _editHistory.dropRedo(_currentItem);
        emit historyChanged();
    }
}

void PhotoService::setFrameText(const QString &key, const QString &text)
{
    if (!_currentItem)
        return;
    // The label is part of the key, so edits of two different fields never share one.
    recordEdit(u"field:"_s + key);
    setShowInfoValue(_currentItem->borderSettingInfo, key, text);
    _relayOutTexts();
}

void PhotoService::chooseLogo(const QString &value)
{
    if (!_currentItem)
        return;
    recordEdit();
    BorderSettingInfo &border = _currentItem->borderSettingInfo;
    const CammeraLogoRef option = setBorderSettingInfoLogo(value);
    setShowInfoValue(border, FrameTextKey::cameraMake, value);
    // The make takes the value as given, while the brand comes from the logo option found for it
    // and is emptied when there is none.
    setShowInfoValue(border, FrameTextKey::cameraBrand, option ? option->value : QString());
    _relayOutTexts();
}

bool PhotoService::addCustomText(const QString &type)
{
    if (!_currentItem)
        return false;
    QList<CustomTextRef> &list = _currentItem->borderSettingInfo.customTextList;
    // Refused before anything is recorded, so a full list leaves no empty undo step behind.
    if (list.size() >= kMaxCustomTexts)
        return false;
    auto custom = std::make_shared<CustomText>();
    custom->type = type;
    custom->text = type == CustomText::kTypeAddress ? S::current().labelCustomAddress() : QString();
    // The loop below lifts the id above all those in the list: a new 1000 beside 1000 and 1001
    // becomes 1001, then 1002.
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
    if (!_currentItem)
        return;
    for (const CustomTextRef &custom : std::as_const(_currentItem->borderSettingInfo.customTextList)) {
        if (custom->id == id) {
            recordEdit(u"custom:"_s + QString::number(id));
            custom->text = text;
        }
    }
    _relayOutTexts();
}

void PhotoService::deleteCustomText(qint64 id)
{
    if (!_currentItem)
        return;
    recordEdit();
    _currentItem->borderSettingInfo.customTextList.removeIf(
        [id](const CustomTextRef &custom) { return custom->id == id; });
    // The drawn text is a separate record, keyed by the id in decimal digits, so it has to be
    // removed as well as the custom text.
    removeTextWatermarkByKey(_currentItem->templateSettingInfo.textWatermarkList, QString::number(id));
    _relayOutTexts();
}

void PhotoService::revertEdits()
{
    const ImageDetailInfoRef selected = getSelectItem();
    if (!selected || !_currentItem)
        return;
    // Recorded before anything is reset, so that the revert can itself be undone.
    recordEdit();
    const ShowInfoListRef list = selected->basicEntity.setAndGetOriginShowInfo();
    _currentItem->borderSettingInfo.initData(list);
    _currentItem->borderSettingInfo.customTextList = {};
    _currentItem->templateSettingInfo.reset();
    _announceEdit();
    createTemplateImageWithSelectItem(false);
}

bool PhotoService::templateChangeLosesEdits() const
{
    if (!_currentItem)
        return false;
    const TemplateSettingInfo &settings = _currentItem->templateSettingInfo;
    const auto moved = [](const auto &items) {
        return std::any_of(items.cbegin(), items.cend(), [](const auto &item) { return item->movedByUser; });
    };
    return !_currentItem->borderSettingInfo.customTextList.isEmpty() || moved(settings.textWatermarkList) ||
           moved(settings.logoPaintInfoList) || moved(settings.lineInfoList);
}

void PhotoService::setTemplate(const QString &templateKey)
{
    // Choosing the template already in use does nothing, which keeps the custom texts and moved
    // items that a real change resets.
    if (!_currentItem || _currentItem->templateSettingInfo.selectValue() == templateKey)
        return;
    recordEdit();
    setSelectTemplateValue(templateKey);
    _currentItem->templateSettingInfo.reset();
    _currentItem->borderSettingInfo.customTextList = {};
    _announceEdit();
    createTemplateImageWithSelectItem(false);
}

void PhotoService::setTemplateOptions(const TemplateOptions &options)
{
    if (!_currentItem)
        return;
    TemplateSettingInfo &settings = _currentItem->templateSettingInfo;
    // Taken as a copy before setOptions, because the comparisons below need the old values.
    const TemplateOptions before = settings.options();
    recordEdit();
    // The template key is kept from the photo, whatever key the caller's options carry; changing
    // it is left to setTemplate.
    settings.setOptions({before.templateKey, options.showTemplateTextAndLogo,
                         options.gaussOptionIsDisplayLensParameters, options.gaussOptionIsShootDateTime,
                         options.tweaks});
    _announceEdit();
    const bool blurTextsChanged =
        options.gaussOptionIsShootDateTime != before.gaussOptionIsShootDateTime ||
        options.gaussOptionIsDisplayLensParameters != before.gaussOptionIsDisplayLensParameters;
    // Only a flip of one of the two blur switches drops these texts; a change of tweaks alone
    // keeps them, with what the user did to them.
    if (blurTextsChanged) {
        for (const QString &key : kBlurCardTextKeys)
            removeTextWatermarkByKey(settings.textWatermarkList, key);
    }
    // A changed look (background, canvas, band) is a new frame to render;
    // the other options only move the items.
    createTemplateImageWithSelectItem(options.tweaks == before.tweaks);
}

void PhotoService::applyTemplateToAll()
{
    if (!_currentItem)
        return;
    TemplateOptions options = _currentItem->templateSettingInfo.options();
    // The blur card's own options travel only with the blur card.
    if (!frameTemplateFor(options.templateKey).spec.hasLineSwitches())
        options = {options.templateKey, options.showTemplateTextAndLogo};
    // One undo step on each photo the template changes; a photo it leaves as
    // it was keeps its history, redo steps included.
    QList<ImageDetailInfoRef> changedPhotos;
    for (const ImageDetailInfoRef &photo : std::as_const(_imageList)) {
        // The current photo is the source of the options, so no step is recorded for it here.
        if (photo != _currentItem && templateChangesPhoto(*photo, options)) {
            _editHistory.record(photo);
            changedPhotos.append(photo);
        }
    }
    // Has to follow the loop above: the comparison and the undo steps both need the photos as they
    // were before the change.
    setTemplateForAllImages(options);
    emit historyChanged();
    for (const ImageDetailInfoRef &photo : std::as_const(changedPhotos))
        emit photoChanged(photo);
    emit changed();
}

void PhotoService::applyLookToAll()
{
    if (!_currentItem)
        return;
    const TemplateOptions look = _currentItem->templateSettingInfo.options();
    QList<ImageDetailInfoRef> changedPhotos;
    for (const ImageDetailInfoRef &photo : std::as_const(_imageList)) {
        // Only the options are compared, so a photo that already has this look is skipped even if
        // it has custom texts or moved items.
        if (photo == _currentItem || photo->templateSettingInfo.options() == look)
            continue;
        _editHistory.record(photo);
        giveLook(*photo, look);
        changedPhotos.append(photo);
    }
    emit historyChanged();
    for (const ImageDetailInfoRef &photo : std::as_const(changedPhotos))
        emit photoChanged(photo);
    emit changed();
}

// The switch belongs to the service and not to a photo's records, so no undo step is recorded.
void PhotoService::setShowFrame(bool shown)
{
    _isShowTemplate = shown;
    emit previewChanged();
    createTemplateImageWithSelectItem(false);
}
