#include "service/photo_service.h"

#include <QLocale>

using namespace Qt::Literals::StringLiterals;

void IntNotifier::setValue(int value)
{
    if (value == _value)
        return;
    _value = value;
    emit valueChanged(value);
}

PhotoService::PhotoService(QObject *parent)
    : QObject(parent), locale(AppLocale::fromQLocale(QLocale::system()))
{
}

void PhotoService::notifyListeners()
{
    emit changed();
}

ImageDetailInfoRef PhotoService::getSelectItem() const
{
    if (selectFileIndex < 0 || imageList.isEmpty())
        return nullptr;
    return imageList.value(selectFileIndex);
}

ShowInfoListRef PhotoService::getSelectItemBasicData() const
{
    const ImageDetailInfoRef item = getSelectItem();
    if (!item || !item->basicEntity.showInfoList)
        return std::make_shared<ShowInfoList>();
    return item->basicEntity.showInfoList;
}

ImageDetailInfoRef PhotoService::getItem(qsizetype index) const
{
    if (imageList.isEmpty() || index < 0 || index > imageList.size() - 1)
        return nullptr;
    return imageList[index];
}

bool PhotoService::_requireCurrentItem(const char *operation) const
{
    if (currentItem)
        return true;
    logger.warning(QString::fromLatin1(operation) + u" refused: no photo is selected"_s);
    return false;
}

void PhotoService::initBorderSettingInfo()
{
    if (!_requireCurrentItem("initBorderSettingInfo"))
        return;
    currentItem->borderSettingInfo.setSelectLogo(BorderSettingInfo::kNoLogo);
    currentItem->borderSettingInfo.initData(getSelectItemBasicData());
}

CammeraLogoRef PhotoService::setBorderSettingInfoLogo(const QString &value)
{
    if (!_requireCurrentItem("setBorderSettingInfoLogo"))
        return nullptr;
    return currentItem->borderSettingInfo.setSelectLogo(value);
}

void PhotoService::setSelectTemplateValue(const QString &value)
{
    if (!currentItem || currentItem->templateSettingInfo.selectValue() == value)
        return;
    currentItem->templateSettingInfo.setSelectTemplateValue(value);
}

void PhotoService::updateGaussOptionIsDisplayLensParameters(bool value)
{
    if (currentItem)
        currentItem->templateSettingInfo.gaussOptionIsDisplayLensParameters = value;
    notifyListeners();
}

void PhotoService::updateGaussOptionIsShootDateTime(bool value)
{
    if (currentItem)
        currentItem->templateSettingInfo.gaussOptionIsShootDateTime = value;
    notifyListeners();
}

void PhotoService::updateShowTemplateTextAndLogo(bool value)
{
    if (currentItem)
        currentItem->templateSettingInfo.showTemplateTextAndLogo = value;
    notifyListeners();
}

void PhotoService::reloadLogoOptions()
{
    if (!_requireCurrentItem("reloadLogoOptions"))
        return;
    BorderSettingInfo::loadCameraLogo();
    initBorderSettingInfo();
    notifyListeners();
}

void PhotoService::setTemplateForAllImages(const QString &templateKey, bool showTemplateTextAndLogo,
                                           bool gaussOptionIsDisplayLensParameters, bool gaussOptionIsShootDateTime)
{
    for (const ImageDetailInfoRef &photo : std::as_const(imageList)) {
        if (photo == currentItem)
            continue;
        photo->borderSettingInfo.customTextList = {};
        TemplateSettingInfo &settings = photo->templateSettingInfo;
        settings.reset();
        settings.setSelectTemplateValue(templateKey);
        settings.gaussOptionIsDisplayLensParameters = gaussOptionIsDisplayLensParameters;
        settings.gaussOptionIsShootDateTime = gaussOptionIsShootDateTime;
        settings.showTemplateTextAndLogo = showTemplateTextAndLogo;
    }
}

QList<DropdownOption> PhotoService::getLanguageOptions() const
{
    const S &s = S::current();
    return {
        {s.languageEnglish(), u"en"_s},
        {s.languageSimplifiedChinese(), u"zh-CN"_s},
        {s.languageChineseTw(), u"zh-TW"_s},
    };
}

AppLocale PhotoService::getLocale() const
{
    for (const DropdownOption &option : getLanguageOptions()) {
        if (option.value.split(u'-').first() == locale.languageCode)
            return locale;
    }
    return {u"en"_s, {}};
}

void PhotoService::setSystemLocale(const AppLocale &newLocale)
{
    locale = newLocale;
    notifyListeners();
}
