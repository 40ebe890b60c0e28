#pragma once
// S hands out every user-visible text in the current interface language;
// AppLocalizationDelegate says which locales the application speaks and loads
// the catalogue for the one the interface settles on.

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include "messages_all.h"

// A locale as the interface handles it: a language code and a country code,
// the country empty when the locale names none ("en").
struct AppLocale {
    QString languageCode;
    QString countryCode;

    static AppLocale fromQLocale(const QLocale &locale);
    // An option value: "zh-CN" gives language "zh" and country "CN", "en" gives "en".
    static AppLocale fromOptionValue(const QString &value);

    // The language code alone, or language and country joined by "_".
    QString name() const;
    QLocale toQLocale() const;

    bool operator==(const AppLocale &) const = default;
};

// Every accessor looks its key up in the table of the current locale at the
// time of the call, with its English text as the fallback. S has no state.
class S {
public:
    // Installs the table for locale, makes its name the current locale name and
    // returns the new current accessor. Completes at once.
    static const S &load(const AppLocale &locale);
    // The accessor all screens read; before the first load it answers in English.
    static const S &current();

    // The name texts are looked up in: the language code when the country is
    // empty, else language and country joined by "_", in canonical form.
    static QString localeNameOf(const AppLocale &locale);

    // The fixed text of a message key in the current language, for texts a
    // table names by key (the templates' labels): the English text when the
    // current table lacks the key, the key itself when no table has it.
    QString text(const QString &key) const;

    QString actualPixels() const;
    QString add() const;
    QString applyAll() const;
    QString applyLookToAll() const;
    QString messageApplyLookToAll() const;
    QString basicInfoTitle() const;
    QString borderSettings() const;
    QString browse() const;
    QString cameraBrand() const;
    QString cameraLogo() const;
    QString cameraMake() const;
    QString cameraModel() const;
    QString cancel() const;
    QString confirm() const;
    QString customLogo() const;
    QString datetimeFilename() const;
    QString delete_() const;
    QString executeExport() const;
    QString exportMetadata() const;
    QString exportTitle() const;
    QString exposureTime() const;
    QString fNumber() const;
    QString fileName() const;
    QString fileNaming() const;
    QString fileSize() const;
    QString filenameNo() const;
    QString fit() const;
    QString flashClose() const;
    QString flashLight() const;
    QString flashOpen() const;
    QString focalLength() const;
    QString gpsInfo() const;
    QString imageSize() const;
    QString isoSpeed() const;
    QString labelAddCustomText() const;
    QString labelColor() const;
    QString labelCustomAddress() const;
    QString labelCustomCommon() const;
    QString labelCustomTextType() const;
    QString labelFontFamily() const;
    QString labelFontStyle() const;
    QString labelInterfaceLanguage() const;
    QString labelFocalLengthShown() const;
    QString focalLengthRecorded() const;
    QString focalLengthEquivalent() const;
    QString focalLengthBoth() const;
    QString labelDateFormat() const;
    QString dateStyleStandard() const;
    QString dateStyleIso() const;
    QString dateStyleDayFirst() const;
    QString dateStyleWrittenMonth() const;
    QString dateStyleDateOnly() const;
    QString writtenMonthDateFormat() const;
    QString labelLetterSpacing() const;
    QString labelLog() const;
    QString labelLogoImageSelection() const;
    QString labelName() const;
    QString labelNoPicture() const;
    QString labelRequired() const;
    QString labelRevert() const;
    QString labelReencodeQuality100() const;
    QString labelScale() const;
    QString labelShowLensParameters() const;
    QString labelShowShootingDate() const;
    QString labelShowTextAndLogo() const;
    QString labelFrameBackground() const;
    QString labelCanvasRatio() const;
    QString labelBandHeight() const;
    QString canvasFree() const;
    QString labelSystemSettings() const;
    QString labelTemplateSettings() const;
    QString labelTemplte() const;
    QString labelTitleAddCustomText() const;
    QString labelValue() const;
    QString languageChineseTw() const;
    QString languageEnglish() const;
    QString languageSimplifiedChinese() const;
    QString lastModified() const;
    QString lensMake() const;
    QString lensModel() const;
    QString loading() const;
    QString messageAddSuccess() const;
    QString messageApplyToAll() const;
    QString messageChangeTemplateInfo() const;
    QString messageConfirmDelete() const;
    QString messageConfirmDeleteCustomText() const;
    QString messageConfirmExit() const;
    QString messageCustomTextCountNotValid() const;
    QString messageExportSuccess() const;
    QString messageFailed() const;
    QString messageExportKeptFiles() const;
    QString messagePlaceDrawnWithoutLocation() const;
    QString messageFileTypeRestrict() const;
    QString messageLabelAndValueMust() const;
    QString messageOnlySupportPng() const;
    QString messageUpdateSuccess() const;
    QString metadataAll() const;
    QString metadataNoLocation() const;
    QString metadataNone() const;
    QString modify() const;
    QString noFileSelected() const;
    QString others() const;
    QString photoFiles() const;
    QString photoList() const;
    QString prompt() const;
    QString radioLabelAddress() const;
    QString radioLabelCommon() const;
    QString saveLocation() const;
    QString selectImage() const;
    QString selectPhoto() const;
    QString shootingDate() const;
    QString software() const;
    QString exportSize() const;
    QString exportSizeOriginal() const;
    QString exportSizeLongEdge() const;
    QString exportQuality() const;
    QString targetFiles() const;
    QString templateAroundBoder() const;
    QString templateBottomNormal() const;
    QString templateGaussianBlur() const;
    QString templateSettings() const;
    QString title() const;
    QString imageListInfo(int total, int position, const QString &name) const;
    QString messageConfirmImport(int count) const;
    QString messageDisplayValueInfo(const QString &value) const;
    QString messageExportProcessInfo(const QString &percent, const QString &progress) const;
    QString clearList() const;
    QString messageConfirmClearList() const;
    QString messageNoPhotos() const;
    QString messageSettingsNotSaved() const;
    QString myGear() const;
    QString myGearCameras() const;
    QString myGearLenses() const;
    QString gearRecordedMaker() const;
    QString gearRecordedModel() const;
    QString gearSerialNumber() const;
    QString gearShownBrand() const;
    QString gearShownModel() const;
    QString gearRecordedLens() const;
    QString gearCameraMaker() const;
    QString gearCameraModel() const;
    QString gearShownLens() const;
    QString gearShownFocalLength() const;
    QString gearShownFNumber() const;
    QString gearHint() const;
    QString save() const;
    QString messageGearCameraNeedsModel() const;
    QString messageGearLensNeedsKey() const;
    QString messageGearNotNumber() const;
    QString messageGearNotRead(const QString &reason) const;
    QString messageGearNotSaved(const QString &reason) const;
    QString messageGearTooMany(int count, int most) const;

private:
    static QString _message(const QString &key, const Message &englishFallback, const QStringList &args);
};

class AppLocalizationDelegate {
public:
    // en, zh, zh_TW in this order; the first is the fallback.
    static QList<AppLocale> supportedLocales();
    // True when the language is one of the supported languages; the country is
    // not looked at.
    static bool isSupported(const AppLocale &locale);
    static const S &load(const AppLocale &locale) { return S::load(locale); }
    // A change of locale loads again by itself; nothing else reloads.
    static bool shouldReload() { return false; }

    // The supported locale the interface settles on for a requested one: an
    // exact match, else the first with the same language, else the first.
    static AppLocale resolve(const AppLocale &requested);
};
