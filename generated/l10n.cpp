/*
 * Turns a locale into the texts of the interface. A locale from the system or an option is matched
 * to a supported one by the delegate, load() then makes its messages current, and the getters of S
 * look their key up at the time of the call. Each getter carries its English text as well, so a
 * key the lookup does not find still gives readable words. The current locale is shared state
 * outside S, so load() affects every later lookup, while strings already returned stay as they
 * were.
 */
#include "l10n.h"

using namespace Qt::Literals::StringLiterals;

// QLocale::name() joins language and territory with an underscore, so zh_TW gives zh and TW. The C
// locale has the one-part name C; value(1) then returns an empty string where indexing would run
// past the end, and resolve() later turns the unknown language into English.
AppLocale AppLocale::fromQLocale(const QLocale &locale)
{
    const QStringList parts = locale.name().split(u'_');
    return {parts.value(0), parts.value(1)};
}

// Options use a hyphen where name() uses an underscore, so the two forms are not interchangeable:
// zh-TW gives zh and TW, but zh_TW stays whole as a language code and matches no supported locale.
AppLocale AppLocale::fromOptionValue(const QString &value)
{
    const QStringList parts = value.split(u'-');
    // A country is taken only from exactly two parts. With three, as in zh-Hant-TW, the middle
    // part is no country, so only zh is kept.
    return {parts.value(0), parts.size() == 2 ? parts[1] : QString()};
}

// The underscore is left out with an empty country, so the plain Chinese locale is zh and the one
// with a country is zh_TW. Both load() and toQLocale() start from this form.
QString AppLocale::name() const
{
    return countryCode.isEmpty() ? languageCode : languageCode + u'_' + countryCode;
}

// Qt fills in a default territory when the name has only a language, so a trip through toQLocale()
// and fromQLocale() can come back with a country that was not there before. Compare AppLocale
// values directly, not after such a trip.
QLocale AppLocale::toQLocale() const
{
    return QLocale(name());
}

// The accessor is built on the first call and lives until the program ends, so callers may keep
// the reference. A later load() returns this same object and does not invalidate it.
const S &S::current()
{
    static const S accessor;
    return accessor;
}

// Loads the locale exactly as asked and does not look for a near match; pass the result of
// AppLocalizationDelegate::resolve() when the locale comes from the system or the user. Widgets
// that already show a text must fetch it again afterwards, since the getters return plain strings.
const S &S::load(const AppLocale &locale)
{
    const QString name = localeNameOf(locale);
    // The messages are initialized before the name becomes current, so that a lookup under the new
    // name does not come ahead of its messages. Both calls get the same canonical name; two
    // spellings here could set up one locale and select another.
    initializeMessages(name);
    setCurrentLocaleName(name);
    return current();
}

QString S::localeNameOf(const AppLocale &locale)
{
    return canonicalizedLocale(locale.name());
}

// Looks the key up among the current messages and formats the caller's English text when there is
// none. The same arguments go into either, by position, so a translation has to take them in the
// order the getter lists them. A missing key raises no error: the only sign is English text in a
// translated interface.
QString S::_message(const QString &key, const Message &englishFallback, const QStringList &args)
{
    const Message *message = lookupMessage(key);
    return (message ? *message : englishFallback).format(args);
}

// For keys known only at run time, which have no English text at the call. It tries the current
// messages, then the English table, and at last returns the key itself, so an unknown key shows up
// on screen as its own name.
QString S::text(const QString &key) const
{
    const Message *message = lookupMessage(key);
    if (!message)
        message = messagesEn().find(key);
    // Formatted with no arguments, so this suits only messages without gaps to fill; those with a
    // count or a name need their own getter.
    return message ? message->format({}) : key;
}

// The order matters to resolve(): the first entry is the fallback for unknown languages, and plain
// zh stands before zh_TW so that other Chinese locales settle on it.
QList<AppLocale> AppLocalizationDelegate::supportedLocales()
{
    return {{u"en"_s, {}}, {u"zh"_s, {}}, {u"zh"_s, u"TW"_s}};
}

// Compares the language alone, so zh_HK and en_GB count as supported though neither is listed. It
// is true for just those locales that resolve() can answer in their own language, and false where
// resolve() falls back to the first entry.
bool AppLocalizationDelegate::isSupported(const AppLocale &locale)
{
    for (const AppLocale &supported : supportedLocales()) {
        if (supported.languageCode == locale.languageCode)
            return true;
    }
    return false;
}

// Goes from the closest match to the loosest: zh_TW is returned as it is, zh_HK becomes zh, en_US
// becomes en, and fr_FR, whose language is not listed, becomes en.
AppLocale AppLocalizationDelegate::resolve(const AppLocale &requested)
{
    const QList<AppLocale> supported = supportedLocales();
    // The exact pass has to finish before languages are compared. In a single loop testing the
    // language only, zh_TW would stop at plain zh, which comes earlier in the list.
    for (const AppLocale &candidate : supported) {
        if (candidate == requested)
            return candidate;
    }
    for (const AppLocale &candidate : supported) {
        if (candidate.languageCode == requested.languageCode)
            return candidate;
    }
    // Needs a list that is not empty, since first() has no element to return otherwise. Keep at
    // least the fallback entry in supportedLocales().
    return supported.first();
}

// The getters from here on share one pattern: the key, the English text in pieces, and the
// arguments that go between the pieces. The key must be spelled as in the message tables, because
// a mismatch quietly gives the English text. When the English wording changes, change it in the
// English table too, since text() reads that table and not the words here.
QString S::actualPixels() const { return _message(u"actualPixels"_s, Message{{u"100%"_s}}, {}); }
QString S::add() const { return _message(u"add"_s, Message{{u"Add"_s}}, {}); }
QString S::applyAll() const { return _message(u"applyAll"_s, Message{{u"Apply to all"_s}}, {}); }
QString S::applyLookToAll() const { return _message(u"applyLookToAll"_s, Message{{u"Apply this look to all"_s}}, {}); }
// Not interchangeable with messageApplyToAll(): this one promises that each photo keeps its texts,
// while the other warns that custom settings are reset. Choose the one that matches what the
// action does.
QString S::messageApplyLookToAll() const { return _message(u"messageApplyLookToAll"_s, Message{{u"Give every photo this photo's template, background, canvas and band? Each photo keeps its own texts and custom texts."_s}}, {}); }
QString S::basicInfoTitle() const { return _message(u"basicInfoTitle"_s, Message{{u"Basic Information"_s}}, {}); }
QString S::borderSettings() const { return _message(u"borderSettings"_s, Message{{u"Border Settings"_s}}, {}); }
QString S::browse() const { return _message(u"browse"_s, Message{{u"Browse"_s}}, {}); }
QString S::cameraBrand() const { return _message(u"cameraBrand"_s, Message{{u"Camera Brand"_s}}, {}); }
QString S::cameraLogo() const { return _message(u"cameraLogo"_s, Message{{u"Camera Logo"_s}}, {}); }
QString S::cameraMake() const { return _message(u"cameraMake"_s, Message{{u"Camera Manufacturer"_s}}, {}); }
QString S::cameraModel() const { return _message(u"cameraModel"_s, Message{{u"Camera Model"_s}}, {}); }
QString S::cancel() const { return _message(u"cancel"_s, Message{{u"Cancel"_s}}, {}); }
QString S::confirm() const { return _message(u"confirm"_s, Message{{u"Confirm"_s}}, {}); }
QString S::customLogo() const { return _message(u"customLogo"_s, Message{{u"Custom Logo"_s}}, {}); }
QString S::datetimeFilename() const { return _message(u"datetimeFilename"_s, Message{{u"Datetime+Filename"_s}}, {}); }
// The method ends in an underscore because delete is a C++ keyword; the key has none, so a lookup
// by method name would miss it.
QString S::delete_() const { return _message(u"delete"_s, Message{{u"Delete"_s}}, {}); }
QString S::executeExport() const { return _message(u"executeExport"_s, Message{{u"Export"_s}}, {}); }
QString S::exportMetadata() const { return _message(u"exportMetadata"_s, Message{{u"Metadata"_s}}, {}); }
QString S::exportTitle() const { return _message(u"exportTitle"_s, Message{{u"Import & Export Configuration"_s}}, {}); }
QString S::exposureTime() const { return _message(u"exposureTime"_s, Message{{u"Exposure Time"_s}}, {}); }
QString S::fNumber() const { return _message(u"fNumber"_s, Message{{u"Aperture"_s}}, {}); }
QString S::fileName() const { return _message(u"fileName"_s, Message{{u"File Name"_s}}, {}); }
QString S::fileNaming() const { return _message(u"fileNaming"_s, Message{{u"File Naming"_s}}, {}); }
QString S::fileSize() const { return _message(u"fileSize"_s, Message{{u"File Size"_s}}, {}); }
QString S::filenameNo() const { return _message(u"filenameNo"_s, Message{{u"Filename+No"_s}}, {}); }
QString S::fit() const { return _message(u"fit"_s, Message{{u"Fit"_s}}, {}); }
QString S::flashClose() const { return _message(u"flashClose"_s, Message{{u"close"_s}}, {}); }
QString S::flashLight() const { return _message(u"flashLight"_s, Message{{u"Flash"_s}}, {}); }
QString S::flashOpen() const { return _message(u"flashOpen"_s, Message{{u"open"_s}}, {}); }
QString S::focalLength() const { return _message(u"focalLength"_s, Message{{u"Focal Length"_s}}, {}); }
QString S::gpsInfo() const { return _message(u"gpsInfo"_s, Message{{u"GPS Info"_s}}, {}); }
QString S::imageSize() const { return _message(u"imageSize"_s, Message{{u"Image Size"_s}}, {}); }
QString S::isoSpeed() const { return _message(u"isoSpeed"_s, Message{{u"Iso"_s}}, {}); }
QString S::labelAddCustomText() const { return _message(u"labelAddCustomText"_s, Message{{u"Add Custom Text"_s}}, {}); }
QString S::labelColor() const { return _message(u"labelColor"_s, Message{{u"Color"_s}}, {}); }
QString S::labelCustomAddress() const { return _message(u"labelCustomAddress"_s, Message{{u"Custom(Address)"_s}}, {}); }
QString S::labelCustomCommon() const { return _message(u"labelCustomCommon"_s, Message{{u"Custom(General)"_s}}, {}); }
QString S::labelCustomTextType() const { return _message(u"labelCustomTextType"_s, Message{{u"Custom Text Type"_s}}, {}); }
QString S::labelFontFamily() const { return _message(u"labelFontFamily"_s, Message{{u"Font Family"_s}}, {}); }
QString S::labelFontStyle() const { return _message(u"labelFontStyle"_s, Message{{u"Font style"_s}}, {}); }
QString S::labelInterfaceLanguage() const { return _message(u"labelInterfaceLanguage"_s, Message{{u"Interface Language"_s}}, {}); }
QString S::labelFocalLengthShown() const { return _message(u"labelFocalLengthShown"_s, Message{{u"Focal Length Shown"_s}}, {}); }
QString S::focalLengthRecorded() const { return _message(u"focalLengthRecorded"_s, Message{{u"As recorded"_s}}, {}); }
QString S::focalLengthEquivalent() const { return _message(u"focalLengthEquivalent"_s, Message{{u"35 mm equivalent"_s}}, {}); }
QString S::focalLengthBoth() const { return _message(u"focalLengthBoth"_s, Message{{u"Both"_s}}, {}); }
QString S::labelDateFormat() const { return _message(u"labelDateFormat"_s, Message{{u"Date Format"_s}}, {}); }
QString S::dateStyleStandard() const { return _message(u"dateStyleStandard"_s, Message{{u"Standard"_s}}, {}); }
QString S::dateStyleIso() const { return _message(u"dateStyleIso"_s, Message{{u"ISO"_s}}, {}); }
QString S::dateStyleDayFirst() const { return _message(u"dateStyleDayFirst"_s, Message{{u"Day first"_s}}, {}); }
QString S::dateStyleWrittenMonth() const { return _message(u"dateStyleWrittenMonth"_s, Message{{u"Written month"_s}}, {}); }
QString S::dateStyleDateOnly() const { return _message(u"dateStyleDateOnly"_s, Message{{u"Date only"_s}}, {}); }
// This text is a date pattern, not words to show. Read as a Qt format, d is the day without a
// leading zero, MMM the short month name and HH the hour from 00 to 23. A translation may reorder
// the fields but must keep the pattern letters.
QString S::writtenMonthDateFormat() const { return _message(u"writtenMonthDateFormat"_s, Message{{u"d MMM yyyy HH:mm"_s}}, {}); }
QString S::labelLetterSpacing() const { return _message(u"labelLetterSpacing"_s, Message{{u"Letter spacing"_s}}, {}); }
QString S::labelLog() const { return _message(u"labelLog"_s, Message{{u"Log"_s}}, {}); }
QString S::labelLogoImageSelection() const { return _message(u"labelLogoImageSelection"_s, Message{{u"Logo Image Selection"_s}}, {}); }
QString S::labelName() const { return _message(u"labelName"_s, Message{{u"Logo Name"_s}}, {}); }
QString S::labelNoPicture() const { return _message(u"labelNoPicture"_s, Message{{u"No Image"_s}}, {}); }
QString S::labelRequired() const { return _message(u"labelRequired"_s, Message{{u"Required"_s}}, {}); }
QString S::labelRevert() const { return _message(u"labelRevert"_s, Message{{u"Revert"_s}}, {}); }
// The 100 is fixed in both the key and the text, not passed in, so a different quality needs a
// different message.
QString S::labelReencodeQuality100() const { return _message(u"labelReencodeQuality100"_s, Message{{u"Re-encode at quality 100"_s}}, {}); }
QString S::labelScale() const { return _message(u"labelScale"_s, Message{{u"Scale"_s}}, {}); }
QString S::labelShowLensParameters() const { return _message(u"labelShowLensParameters"_s, Message{{u"Lens Parameters"_s}}, {}); }
// Has the same English as shootingDate() under a separate key, which lets a translation word the
// switch and the field differently. labelAddCustomText() and labelTitleAddCustomText() are such a
// pair too.
QString S::labelShowShootingDate() const { return _message(u"labelShowShootingDate"_s, Message{{u"Shooting Date"_s}}, {}); }
QString S::labelShowTextAndLogo() const { return _message(u"labelShowTextAndLogo"_s, Message{{u"Text And Logo"_s}}, {}); }
QString S::labelFrameBackground() const { return _message(u"labelFrameBackground"_s, Message{{u"Background"_s}}, {}); }
QString S::labelCanvasRatio() const { return _message(u"labelCanvasRatio"_s, Message{{u"Canvas"_s}}, {}); }
QString S::labelBandHeight() const { return _message(u"labelBandHeight"_s, Message{{u"Band height"_s}}, {}); }
QString S::canvasFree() const { return _message(u"canvasFree"_s, Message{{u"Free"_s}}, {}); }
QString S::labelSystemSettings() const { return _message(u"labelSystemSettings"_s, Message{{u"System Settings"_s}}, {}); }
QString S::labelTemplateSettings() const { return _message(u"labelTemplateSettings"_s, Message{{u"TPL Settings"_s}}, {}); }
// The key is looked up with this exact spelling, as is the one in templateAroundBoder(). Renaming
// either means changing the getter, its callers and every message table together.
QString S::labelTemplte() const { return _message(u"labelTemplte"_s, Message{{u"Template"_s}}, {}); }
QString S::labelTitleAddCustomText() const { return _message(u"labelTitleAddCustomText"_s, Message{{u"Add Custom Text"_s}}, {}); }
QString S::labelValue() const { return _message(u"labelValue"_s, Message{{u"Logo Display Value"_s}}, {}); }
// The language's own name stands beside the English one, so that its speakers can find it whatever
// language the interface is in.
QString S::languageChineseTw() const { return _message(u"languageChineseTw"_s, Message{{u"Chinese(Taiwan) - 中文（台灣）"_s}}, {}); }
QString S::languageEnglish() const { return _message(u"languageEnglish"_s, Message{{u"English - English"_s}}, {}); }
QString S::languageSimplifiedChinese() const { return _message(u"languageSimplifiedChinese"_s, Message{{u"Simplified Chinese - 简体中文"_s}}, {}); }
QString S::lastModified() const { return _message(u"lastModified"_s, Message{{u"Last Modified"_s}}, {}); }
QString S::lensMake() const { return _message(u"lensMake"_s, Message{{u"Lens Manufacturer"_s}}, {}); }
QString S::lensModel() const { return _message(u"lensModel"_s, Message{{u"Lens Model"_s}}, {}); }
QString S::loading() const { return _message(u"loading"_s, Message{{u"Loading"_s}}, {}); }
QString S::messageAddSuccess() const { return _message(u"messageAddSuccess"_s, Message{{u"Added successfully!"_s}}, {}); }
QString S::messageApplyToAll() const { return _message(u"messageApplyToAll"_s, Message{{u"Are you sure you want to apply this template to all photos? After applying, all custom settings for the photos will be reset."_s}}, {}); }
QString S::messageChangeTemplateInfo() const { return _message(u"messageChangeTemplateInfo"_s, Message{{u"After switching templates, custom settings will be reset to default!"_s}}, {}); }
QString S::messageConfirmDelete() const { return _message(u"messageConfirmDelete"_s, Message{{u"Confirm delete?"_s}}, {}); }
QString S::messageConfirmDeleteCustomText() const { return _message(u"messageConfirmDeleteCustomText"_s, Message{{u"Are you sure you want to delete this custom text?"_s}}, {}); }
QString S::messageConfirmExit() const { return _message(u"messageConfirmExit"_s, Message{{u"Are you sure you want to exit the application?"_s}}, {}); }
// The limit of 5 is part of the sentence, so changing the limit means editing this text and its
// translations. messageGearTooMany() takes its limit as an argument instead.
QString S::messageCustomTextCountNotValid() const { return _message(u"messageCustomTextCountNotValid"_s, Message{{u"The number of custom text fields exceeds the limit. A maximum of 5 custom text fields are allowed!"_s}}, {}); }
QString S::messageExportSuccess() const { return _message(u"messageExportSuccess"_s, Message{{u"Export completed!"_s}}, {}); }
QString S::messageFailed() const { return _message(u"messageFailed"_s, Message{{u"Process Failed!"_s}}, {}); }
// Ends in a colon and takes no argument: the caller has to add the names of the photos after it.
QString S::messageExportKeptFiles() const { return _message(u"messageExportKeptFiles"_s, Message{{u"Files already in the folder that Lumora did not frame were kept; these photos were saved under new names:"_s}}, {}); }
QString S::messagePlaceDrawnWithoutLocation() const { return _message(u"messagePlaceDrawnWithoutLocation"_s, Message{{u"A place name drawn in a frame still shows where the photo was taken: removing the location leaves the picture as it is."_s}}, {}); }
// The accepted extensions are written out here, so the text has to change along with the file
// types the program takes.
QString S::messageFileTypeRestrict() const { return _message(u"messageFileTypeRestrict"_s, Message{{u"Only JPEG, JPG, and JPE file formats are supported."_s}}, {}); }
QString S::messageLabelAndValueMust() const { return _message(u"messageLabelAndValueMust"_s, Message{{u"Name and display value are required fields!"_s}}, {}); }
QString S::messageOnlySupportPng() const { return _message(u"messageOnlySupportPng"_s, Message{{u"Only 'PNG' format is supported"_s}}, {}); }
QString S::messageUpdateSuccess() const { return _message(u"messageUpdateSuccess"_s, Message{{u"Updated successfully!"_s}}, {}); }
QString S::metadataAll() const { return _message(u"metadataAll"_s, Message{{u"All"_s}}, {}); }
QString S::metadataNoLocation() const { return _message(u"metadataNoLocation"_s, Message{{u"All but location"_s}}, {}); }
QString S::metadataNone() const { return _message(u"metadataNone"_s, Message{{u"None"_s}}, {}); }
QString S::modify() const { return _message(u"modify"_s, Message{{u"Modify"_s}}, {}); }
QString S::noFileSelected() const { return _message(u"noFileSelected"_s, Message{{u"No file selected"_s}}, {}); }
QString S::others() const { return _message(u"others"_s, Message{{u"Others"_s}}, {}); }
QString S::photoFiles() const { return _message(u"photoFiles"_s, Message{{u"Photos"_s}}, {}); }
QString S::photoList() const { return _message(u"photoList"_s, Message{{u"Photo List"_s}}, {}); }
QString S::prompt() const { return _message(u"prompt"_s, Message{{u"Prompt"_s}}, {}); }
QString S::radioLabelAddress() const { return _message(u"radioLabelAddress"_s, Message{{u"Address"_s}}, {}); }
QString S::radioLabelCommon() const { return _message(u"radioLabelCommon"_s, Message{{u"General"_s}}, {}); }
QString S::saveLocation() const { return _message(u"saveLocation"_s, Message{{u"Save Location"_s}}, {}); }
QString S::selectImage() const { return _message(u"selectImage"_s, Message{{u"Select Image"_s}}, {}); }
QString S::selectPhoto() const { return _message(u"selectPhoto"_s, Message{{u"Select Photo"_s}}, {}); }
QString S::shootingDate() const { return _message(u"shootingDate"_s, Message{{u"Shooting Date"_s}}, {}); }
QString S::software() const { return _message(u"software"_s, Message{{u"Software"_s}}, {}); }
QString S::targetFiles() const { return _message(u"targetFiles"_s, Message{{u"Target Files"_s}}, {}); }
QString S::templateAroundBoder() const { return _message(u"templateAroundBoder"_s, Message{{u"General around template"_s}}, {}); }
QString S::templateBottomNormal() const { return _message(u"templateBottomNormal"_s, Message{{u"General bottom template"_s}}, {}); }
QString S::templateGaussianBlur() const { return _message(u"templateGaussianBlur"_s, Message{{u"Gaussian blur template"_s}}, {}); }
QString S::templateSettings() const { return _message(u"templateSettings"_s, Message{{u"Template Settings"_s}}, {}); }
QString S::title() const { return _message(u"title"_s, Message{{u"Photography Assistant"_s}}, {}); }
// Three arguments go between four pieces: a total of 12, position 3 and the name a.jpg read as
// Total 12 photos, currently showing 3 / a.jpg. The position is shown as passed, so a caller
// holding an index from zero must add one first.
QString S::imageListInfo(int total, int position, const QString &name) const
{
    // QString::number writes plain digits without the locale's grouping, so 1200 photos appear as
    // 1200.
    return _message(u"imageListInfo"_s, Message{{u"Total "_s, u" photos, currently showing "_s, u" / "_s, u""_s}}, {QString::number(total), QString::number(position), name});
}

QString S::messageConfirmImport(int count) const
{
    return _message(u"messageConfirmImport"_s, Message{{u"Are you sure you want to import "_s, u" files?"_s}}, {QString::number(count)});
}

QString S::messageDisplayValueInfo(const QString &value) const
{
    return _message(u"messageDisplayValueInfo"_s, Message{{u"A record with the display value "_s, u" already exists!"_s}}, {value});
}

// Both values arrive as finished text, and no percent sign or slash is added here. With 40% and
// 2/5 the message reads 40% completed, exporting image 2/5 and then the dots; a bare 40 would show
// without its sign.
QString S::messageExportProcessInfo(const QString &percent, const QString &progress) const
{
    return _message(u"messageExportProcessInfo"_s, Message{{u""_s, u" completed, exporting image "_s, u" ..."_s}}, {percent, progress});
}
// Quotes the caption that selectPhoto() returns. If that caption changes, in English or in a
// translation, this sentence must follow or it points to a button with another name.
QString S::messageNoPhotos() const { return _message(u"messageNoPhotos"_s, Message{{u"Choose Select Photo or drop photos here"_s}}, {}); }
QString S::messageSettingsNotSaved() const { return _message(u"messageSettingsNotSaved"_s, Message{{u"Settings cannot be saved: your choices will be forgotten when Lumora closes."_s}}, {}); }
QString S::myGear() const { return _message(u"myGear"_s, Message{{u"My Gear"_s}}, {}); }
QString S::myGearCameras() const { return _message(u"myGearCameras"_s, Message{{u"Cameras"_s}}, {}); }
QString S::myGearLenses() const { return _message(u"myGearLenses"_s, Message{{u"Lenses"_s}}, {}); }
QString S::gearRecordedMaker() const { return _message(u"gearRecordedMaker"_s, Message{{u"Recorded maker"_s}}, {}); }
QString S::gearRecordedModel() const { return _message(u"gearRecordedModel"_s, Message{{u"Recorded model"_s}}, {}); }
QString S::gearSerialNumber() const { return _message(u"gearSerialNumber"_s, Message{{u"Serial number"_s}}, {}); }
QString S::gearShownBrand() const { return _message(u"gearShownBrand"_s, Message{{u"Brand shown"_s}}, {}); }
QString S::gearShownModel() const { return _message(u"gearShownModel"_s, Message{{u"Model shown"_s}}, {}); }
QString S::gearRecordedLens() const { return _message(u"gearRecordedLens"_s, Message{{u"Recorded lens"_s}}, {}); }
QString S::gearCameraMaker() const { return _message(u"gearCameraMaker"_s, Message{{u"On camera: maker"_s}}, {}); }
QString S::gearCameraModel() const { return _message(u"gearCameraModel"_s, Message{{u"On camera: model"_s}}, {}); }
QString S::gearShownLens() const { return _message(u"gearShownLens"_s, Message{{u"Lens shown"_s}}, {}); }
// The unit is in the heading, here and in gearShownFNumber(), so the cells hold bare numbers,
// which is what messageGearNotNumber() asks for: 50, not 50 mm.
QString S::gearShownFocalLength() const { return _message(u"gearShownFocalLength"_s, Message{{u"Focal length shown (mm)"_s}}, {}); }
QString S::gearShownFNumber() const { return _message(u"gearShownFNumber"_s, Message{{u"Aperture shown (f/)"_s}}, {}); }
// This text sets out rules for the user: an empty cell shows the recorded value, and an empty
// model or recorded lens has a meaning of its own. A change to how gear is matched has to be made
// here as well, and Add must stay the caption that add() returns.
QString S::gearHint() const { return _message(u"gearHint"_s, Message{{u"The frame shows these names in place of what the camera records; an empty cell shows the recorded value. Add takes the selected photo's camera and lens, or selects their row when there is one. A camera that records no model: leave the model empty. A manual lens: leave the recorded lens empty and name the camera it is used on. Type a serial number only to name one body among several of a model."_s}}, {}); }
QString S::save() const { return _message(u"save"_s, Message{{u"Save"_s}}, {}); }
QString S::messageGearCameraNeedsModel() const { return _message(u"messageGearCameraNeedsModel"_s, Message{{u"A camera needs its maker and model as the camera records them; leave the model empty only for a camera that records none."_s}}, {}); }
QString S::messageGearLensNeedsKey() const { return _message(u"messageGearLensNeedsKey"_s, Message{{u"A lens needs the name the camera records or the camera it is used on."_s}}, {}); }
QString S::messageGearNotNumber() const { return _message(u"messageGearNotNumber"_s, Message{{u"Focal length and aperture are numbers, such as 50 and 1.4."_s}}, {}); }
// The first piece is a full sentence ending in a space, and the reason follows it, so pass a
// reason that can stand as a sentence. messageGearNotSaved() is built the same way.
QString S::messageGearNotRead(const QString &reason) const { return _message(u"messageGearNotRead"_s, Message{{u"Your gear file cannot be read; photos show their own camera data. "_s, u""_s}}, {reason}); }
QString S::messageGearNotSaved(const QString &reason) const { return _message(u"messageGearNotSaved"_s, Message{{u"Your gear cannot be saved; it applies until Lumora closes. "_s, u""_s}}, {reason}); }
// Both arguments are int, so swapping them compiles and only the text turns out wrong. With a
// count of 120 and a most of 100 it reads: Your gear has 120 entries; it can keep at most 100.
// Delete some and save again.
QString S::messageGearTooMany(int count, int most) const
{
    return _message(u"messageGearTooMany"_s, Message{{u"Your gear has "_s, u" entries; it can keep at most "_s, u". Delete some and save again."_s}}, {QString::number(count), QString::number(most)});
}

QString S::exportSize() const { return _message(u"exportSize"_s, Message{{u"Size"_s}}, {}); }
QString S::exportSizeOriginal() const { return _message(u"exportSizeOriginal"_s, Message{{u"Original"_s}}, {}); }
QString S::exportSizeLongEdge() const { return _message(u"exportSizeLongEdge"_s, Message{{u"Long edge"_s}}, {}); }
QString S::exportQuality() const { return _message(u"exportQuality"_s, Message{{u"Quality"_s}}, {}); }
QString S::clearList() const { return _message(u"clearList"_s, Message{{u"Clear list"_s}}, {}); }
// Warns that the edits go along with the list, so it belongs before the clearing, while the user
// can still refuse.
QString S::messageConfirmClearList() const { return _message(u"messageConfirmClearList"_s, Message{{u"Are you sure you want to clear the photo list? The edits of its photos will be lost."_s}}, {}); }
