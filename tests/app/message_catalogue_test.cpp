// The message catalogue: every text of the three languages, the fallback to
// English and the locale rules.

#include <gtest/gtest.h>

#include <QFile>
#include <QHash>
#include <QStringList>

#include <functional>

#include "l10n.h"
#include "model/frame_templates.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using Accessor = std::function<QString(const S &, const QStringList &)>;

// Every accessor of S by its message key.
const QHash<QString, Accessor> &accessors()
{
    // Built once, on the first call, and handed out by reference. The entries share one signature
    // so that a single loop can call any of them with the same argument list: plain texts ignore
    // it, templates read a[0], a[1], a[2] in the order of their parameters. With kSampleArgs,
    // imageListInfo becomes s.imageListInfo(7, 3, "a b.jpg"). The indexes aren't checked, so a
    // template with more arguments needs a longer sample list. The key "delete" maps to delete_()
    // because delete is a C++ keyword.
    static const QHash<QString, Accessor> table = {
        {u"actualPixels"_s, [](const S &s, const QStringList &) { return s.actualPixels(); }},
        {u"add"_s, [](const S &s, const QStringList &) { return s.add(); }},
        {u"applyAll"_s, [](const S &s, const QStringList &) { return s.applyAll(); }},
        {u"applyLookToAll"_s, [](const S &s, const QStringList &) { return s.applyLookToAll(); }},
        {u"messageApplyLookToAll"_s, [](const S &s, const QStringList &) { return s.messageApplyLookToAll(); }},
        {u"basicInfoTitle"_s, [](const S &s, const QStringList &) { return s.basicInfoTitle(); }},
        {u"borderSettings"_s, [](const S &s, const QStringList &) { return s.borderSettings(); }},
        {u"browse"_s, [](const S &s, const QStringList &) { return s.browse(); }},
        {u"cameraBrand"_s, [](const S &s, const QStringList &) { return s.cameraBrand(); }},
        {u"cameraLogo"_s, [](const S &s, const QStringList &) { return s.cameraLogo(); }},
        {u"cameraMake"_s, [](const S &s, const QStringList &) { return s.cameraMake(); }},
        {u"cameraModel"_s, [](const S &s, const QStringList &) { return s.cameraModel(); }},
        {u"cancel"_s, [](const S &s, const QStringList &) { return s.cancel(); }},
        {u"confirm"_s, [](const S &s, const QStringList &) { return s.confirm(); }},
        {u"customLogo"_s, [](const S &s, const QStringList &) { return s.customLogo(); }},
        {u"datetimeFilename"_s, [](const S &s, const QStringList &) { return s.datetimeFilename(); }},
        {u"delete"_s, [](const S &s, const QStringList &) { return s.delete_(); }},
        {u"executeExport"_s, [](const S &s, const QStringList &) { return s.executeExport(); }},
        {u"exportMetadata"_s, [](const S &s, const QStringList &) { return s.exportMetadata(); }},
        {u"exportTitle"_s, [](const S &s, const QStringList &) { return s.exportTitle(); }},
        {u"exposureTime"_s, [](const S &s, const QStringList &) { return s.exposureTime(); }},
        {u"fNumber"_s, [](const S &s, const QStringList &) { return s.fNumber(); }},
        {u"fileName"_s, [](const S &s, const QStringList &) { return s.fileName(); }},
        {u"fileNaming"_s, [](const S &s, const QStringList &) { return s.fileNaming(); }},
        {u"fileSize"_s, [](const S &s, const QStringList &) { return s.fileSize(); }},
        {u"filenameNo"_s, [](const S &s, const QStringList &) { return s.filenameNo(); }},
        {u"fit"_s, [](const S &s, const QStringList &) { return s.fit(); }},
        {u"flashClose"_s, [](const S &s, const QStringList &) { return s.flashClose(); }},
        {u"flashLight"_s, [](const S &s, const QStringList &) { return s.flashLight(); }},
        {u"flashOpen"_s, [](const S &s, const QStringList &) { return s.flashOpen(); }},
        {u"focalLength"_s, [](const S &s, const QStringList &) { return s.focalLength(); }},
        {u"gpsInfo"_s, [](const S &s, const QStringList &) { return s.gpsInfo(); }},
        {u"imageSize"_s, [](const S &s, const QStringList &) { return s.imageSize(); }},
        {u"isoSpeed"_s, [](const S &s, const QStringList &) { return s.isoSpeed(); }},
        {u"labelAddCustomText"_s, [](const S &s, const QStringList &) { return s.labelAddCustomText(); }},
        {u"labelColor"_s, [](const S &s, const QStringList &) { return s.labelColor(); }},
        {u"labelCustomAddress"_s, [](const S &s, const QStringList &) { return s.labelCustomAddress(); }},
        {u"labelCustomCommon"_s, [](const S &s, const QStringList &) { return s.labelCustomCommon(); }},
        {u"labelCustomTextType"_s, [](const S &s, const QStringList &) { return s.labelCustomTextType(); }},
        {u"labelFontFamily"_s, [](const S &s, const QStringList &) { return s.labelFontFamily(); }},
        {u"labelFontStyle"_s, [](const S &s, const QStringList &) { return s.labelFontStyle(); }},
        {u"labelInterfaceLanguage"_s, [](const S &s, const QStringList &) { return s.labelInterfaceLanguage(); }},
        {u"labelFocalLengthShown"_s, [](const S &s, const QStringList &) { return s.labelFocalLengthShown(); }},
        {u"focalLengthRecorded"_s, [](const S &s, const QStringList &) { return s.focalLengthRecorded(); }},
        {u"focalLengthEquivalent"_s, [](const S &s, const QStringList &) { return s.focalLengthEquivalent(); }},
        {u"focalLengthBoth"_s, [](const S &s, const QStringList &) { return s.focalLengthBoth(); }},
        {u"labelDateFormat"_s, [](const S &s, const QStringList &) { return s.labelDateFormat(); }},
        {u"dateStyleStandard"_s, [](const S &s, const QStringList &) { return s.dateStyleStandard(); }},
        {u"dateStyleIso"_s, [](const S &s, const QStringList &) { return s.dateStyleIso(); }},
        {u"dateStyleDayFirst"_s, [](const S &s, const QStringList &) { return s.dateStyleDayFirst(); }},
        {u"dateStyleWrittenMonth"_s, [](const S &s, const QStringList &) { return s.dateStyleWrittenMonth(); }},
        {u"dateStyleDateOnly"_s, [](const S &s, const QStringList &) { return s.dateStyleDateOnly(); }},
        {u"writtenMonthDateFormat"_s, [](const S &s, const QStringList &) { return s.writtenMonthDateFormat(); }},
        {u"labelLetterSpacing"_s, [](const S &s, const QStringList &) { return s.labelLetterSpacing(); }},
        {u"labelLog"_s, [](const S &s, const QStringList &) { return s.labelLog(); }},
        {u"labelLogoImageSelection"_s, [](const S &s, const QStringList &) { return s.labelLogoImageSelection(); }},
        {u"labelName"_s, [](const S &s, const QStringList &) { return s.labelName(); }},
        {u"labelNoPicture"_s, [](const S &s, const QStringList &) { return s.labelNoPicture(); }},
        {u"labelRequired"_s, [](const S &s, const QStringList &) { return s.labelRequired(); }},
        {u"labelRevert"_s, [](const S &s, const QStringList &) { return s.labelRevert(); }},
        {u"labelReencodeQuality100"_s, [](const S &s, const QStringList &) { return s.labelReencodeQuality100(); }},
        {u"labelScale"_s, [](const S &s, const QStringList &) { return s.labelScale(); }},
        {u"labelShowLensParameters"_s, [](const S &s, const QStringList &) { return s.labelShowLensParameters(); }},
        {u"labelShowShootingDate"_s, [](const S &s, const QStringList &) { return s.labelShowShootingDate(); }},
        {u"labelShowTextAndLogo"_s, [](const S &s, const QStringList &) { return s.labelShowTextAndLogo(); }},
        {u"labelFrameBackground"_s, [](const S &s, const QStringList &) { return s.labelFrameBackground(); }},
        {u"labelCanvasRatio"_s, [](const S &s, const QStringList &) { return s.labelCanvasRatio(); }},
        {u"labelBandHeight"_s, [](const S &s, const QStringList &) { return s.labelBandHeight(); }},
        {u"canvasFree"_s, [](const S &s, const QStringList &) { return s.canvasFree(); }},
        {u"labelSystemSettings"_s, [](const S &s, const QStringList &) { return s.labelSystemSettings(); }},
        {u"labelTemplateSettings"_s, [](const S &s, const QStringList &) { return s.labelTemplateSettings(); }},
        {u"labelTemplte"_s, [](const S &s, const QStringList &) { return s.labelTemplte(); }},
        {u"labelTitleAddCustomText"_s, [](const S &s, const QStringList &) { return s.labelTitleAddCustomText(); }},
        {u"labelValue"_s, [](const S &s, const QStringList &) { return s.labelValue(); }},
        {u"languageChineseTw"_s, [](const S &s, const QStringList &) { return s.languageChineseTw(); }},
        {u"languageEnglish"_s, [](const S &s, const QStringList &) { return s.languageEnglish(); }},
        {u"languageSimplifiedChinese"_s, [](const S &s, const QStringList &) { return s.languageSimplifiedChinese(); }},
        {u"lastModified"_s, [](const S &s, const QStringList &) { return s.lastModified(); }},
        {u"lensMake"_s, [](const S &s, const QStringList &) { return s.lensMake(); }},
        {u"lensModel"_s, [](const S &s, const QStringList &) { return s.lensModel(); }},
        {u"loading"_s, [](const S &s, const QStringList &) { return s.loading(); }},
        {u"messageAddSuccess"_s, [](const S &s, const QStringList &) { return s.messageAddSuccess(); }},
        {u"messageApplyToAll"_s, [](const S &s, const QStringList &) { return s.messageApplyToAll(); }},
        {u"messageChangeTemplateInfo"_s, [](const S &s, const QStringList &) { return s.messageChangeTemplateInfo(); }},
        {u"messageConfirmDelete"_s, [](const S &s, const QStringList &) { return s.messageConfirmDelete(); }},
        {u"messageConfirmDeleteCustomText"_s,
         [](const S &s, const QStringList &) { return s.messageConfirmDeleteCustomText(); }},
        {u"messageConfirmExit"_s, [](const S &s, const QStringList &) { return s.messageConfirmExit(); }},
        {u"messageCustomTextCountNotValid"_s,
         [](const S &s, const QStringList &) { return s.messageCustomTextCountNotValid(); }},
        {u"messageExportSuccess"_s, [](const S &s, const QStringList &) { return s.messageExportSuccess(); }},
        {u"messageFailed"_s, [](const S &s, const QStringList &) { return s.messageFailed(); }},
        {u"messageExportKeptFiles"_s, [](const S &s, const QStringList &) { return s.messageExportKeptFiles(); }},
        {u"messagePlaceDrawnWithoutLocation"_s, [](const S &s, const QStringList &) { return s.messagePlaceDrawnWithoutLocation(); }},
        {u"messageFileTypeRestrict"_s, [](const S &s, const QStringList &) { return s.messageFileTypeRestrict(); }},
        {u"messageLabelAndValueMust"_s, [](const S &s, const QStringList &) { return s.messageLabelAndValueMust(); }},
        {u"messageOnlySupportPng"_s, [](const S &s, const QStringList &) { return s.messageOnlySupportPng(); }},
        {u"messageUpdateSuccess"_s, [](const S &s, const QStringList &) { return s.messageUpdateSuccess(); }},
        {u"metadataAll"_s, [](const S &s, const QStringList &) { return s.metadataAll(); }},
        {u"metadataNoLocation"_s, [](const S &s, const QStringList &) { return s.metadataNoLocation(); }},
        {u"metadataNone"_s, [](const S &s, const QStringList &) { return s.metadataNone(); }},
        {u"modify"_s, [](const S &s, const QStringList &) { return s.modify(); }},
        {u"noFileSelected"_s, [](const S &s, const QStringList &) { return s.noFileSelected(); }},
        {u"others"_s, [](const S &s, const QStringList &) { return s.others(); }},
        {u"photoFiles"_s, [](const S &s, const QStringList &) { return s.photoFiles(); }},
        {u"photoList"_s, [](const S &s, const QStringList &) { return s.photoList(); }},
        {u"prompt"_s, [](const S &s, const QStringList &) { return s.prompt(); }},
        {u"radioLabelAddress"_s, [](const S &s, const QStringList &) { return s.radioLabelAddress(); }},
        {u"radioLabelCommon"_s, [](const S &s, const QStringList &) { return s.radioLabelCommon(); }},
        {u"saveLocation"_s, [](const S &s, const QStringList &) { return s.saveLocation(); }},
        {u"selectImage"_s, [](const S &s, const QStringList &) { return s.selectImage(); }},
        {u"selectPhoto"_s, [](const S &s, const QStringList &) { return s.selectPhoto(); }},
        {u"shootingDate"_s, [](const S &s, const QStringList &) { return s.shootingDate(); }},
        {u"software"_s, [](const S &s, const QStringList &) { return s.software(); }},
        {u"targetFiles"_s, [](const S &s, const QStringList &) { return s.targetFiles(); }},
        {u"templateAroundBoder"_s, [](const S &s, const QStringList &) { return s.templateAroundBoder(); }},
        {u"templateBottomNormal"_s, [](const S &s, const QStringList &) { return s.templateBottomNormal(); }},
        {u"templateGaussianBlur"_s, [](const S &s, const QStringList &) { return s.templateGaussianBlur(); }},
        {u"templateSettings"_s, [](const S &s, const QStringList &) { return s.templateSettings(); }},
        {u"title"_s, [](const S &s, const QStringList &) { return s.title(); }},
        {u"imageListInfo"_s,
         [](const S &s, const QStringList &a) { return s.imageListInfo(a[0].toInt(), a[1].toInt(), a[2]); }},
        {u"messageConfirmImport"_s,
         [](const S &s, const QStringList &a) { return s.messageConfirmImport(a[0].toInt()); }},
        {u"messageDisplayValueInfo"_s,
         [](const S &s, const QStringList &a) { return s.messageDisplayValueInfo(a[0]); }},
        {u"messageExportProcessInfo"_s,
         [](const S &s, const QStringList &a) { return s.messageExportProcessInfo(a[0], a[1]); }},
        {u"exportSize"_s, [](const S &s, const QStringList &) { return s.exportSize(); }},
        {u"exportSizeOriginal"_s, [](const S &s, const QStringList &) { return s.exportSizeOriginal(); }},
        {u"exportSizeLongEdge"_s, [](const S &s, const QStringList &) { return s.exportSizeLongEdge(); }},
        {u"exportQuality"_s, [](const S &s, const QStringList &) { return s.exportQuality(); }},
        {u"clearList"_s, [](const S &s, const QStringList &) { return s.clearList(); }},
        {u"messageConfirmClearList"_s, [](const S &s, const QStringList &) { return s.messageConfirmClearList(); }},
        {u"messageNoPhotos"_s, [](const S &s, const QStringList &) { return s.messageNoPhotos(); }},
        {u"messageSettingsNotSaved"_s, [](const S &s, const QStringList &) { return s.messageSettingsNotSaved(); }},
        {u"myGear"_s, [](const S &s, const QStringList &) { return s.myGear(); }},
        {u"myGearCameras"_s, [](const S &s, const QStringList &) { return s.myGearCameras(); }},
        {u"myGearLenses"_s, [](const S &s, const QStringList &) { return s.myGearLenses(); }},
        {u"gearRecordedMaker"_s, [](const S &s, const QStringList &) { return s.gearRecordedMaker(); }},
        {u"gearRecordedModel"_s, [](const S &s, const QStringList &) { return s.gearRecordedModel(); }},
        {u"gearSerialNumber"_s, [](const S &s, const QStringList &) { return s.gearSerialNumber(); }},
        {u"gearShownBrand"_s, [](const S &s, const QStringList &) { return s.gearShownBrand(); }},
        {u"gearShownModel"_s, [](const S &s, const QStringList &) { return s.gearShownModel(); }},
        {u"gearRecordedLens"_s, [](const S &s, const QStringList &) { return s.gearRecordedLens(); }},
        {u"gearCameraMaker"_s, [](const S &s, const QStringList &) { return s.gearCameraMaker(); }},
        {u"gearCameraModel"_s, [](const S &s, const QStringList &) { return s.gearCameraModel(); }},
        {u"gearShownLens"_s, [](const S &s, const QStringList &) { return s.gearShownLens(); }},
        {u"gearShownFocalLength"_s, [](const S &s, const QStringList &) { return s.gearShownFocalLength(); }},
        {u"gearShownFNumber"_s, [](const S &s, const QStringList &) { return s.gearShownFNumber(); }},
        {u"gearHint"_s, [](const S &s, const QStringList &) { return s.gearHint(); }},
        {u"save"_s, [](const S &s, const QStringList &) { return s.save(); }},
        {u"messageGearCameraNeedsModel"_s, [](const S &s, const QStringList &) { return s.messageGearCameraNeedsModel(); }},
        {u"messageGearLensNeedsKey"_s, [](const S &s, const QStringList &) { return s.messageGearLensNeedsKey(); }},
        {u"messageGearNotNumber"_s, [](const S &s, const QStringList &) { return s.messageGearNotNumber(); }},
        {u"messageGearNotRead"_s, [](const S &s, const QStringList &a) { return s.messageGearNotRead(a[0]); }},
        {u"messageGearNotSaved"_s, [](const S &s, const QStringList &a) { return s.messageGearNotSaved(a[0]); }},
        {u"messageGearTooMany"_s,
         [](const S &s, const QStringList &a) { return s.messageGearTooMany(a[0].toInt(), a[1].toInt()); }},
    };
    return table;
}

// The checked copy of the message tables: key, English, Simplified Chinese,
// Traditional Chinese; templates mark their arguments {0}, {1}, {2}.
struct ExpectedMessage {
    // The same spelling as in accessors() and in the keys() of the lookup tables, since the tests
    // compare and look up by it.
    QString key;
    // Declared in the order of the columns, because expectedMessages() fills the struct by
    // position. Moving a member here without moving its column would check one language against
    // the text of another.
    QString en, zh, zhTw;
};

// Reads the table from disk on each call and keeps the rows in file order. A file that can't be
// opened gives an empty list instead of a failure here; the count asserted in
// EveryLanguageHasExactlyTheKeysOfTheTables is what turns that into a failed test.
QList<ExpectedMessage> expectedMessages()
{
    // LUMORA_TEST_DATA_DIR has to be a string literal from the build: it is joined to the file
    // name by the compiler, not at run time.
    QFile file(QStringLiteral(LUMORA_TEST_DATA_DIR "/message_tables.tsv"));
    // Opened without QIODevice::Text, so line ends are not translated. The file must use bare
    // newlines; a carriage return would stay at the end of the Traditional Chinese cell and break
    // its comparison.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<ExpectedMessage> messages;
    // Splitting the raw bytes before decoding is sound for UTF-8, where the newline byte can't
    // occur inside a multi-byte character.
    for (const QByteArray &line : file.readAll().split('\n')) {
        // The newline that ends the file leaves an empty last piece, which is dropped here
        // together with blank lines and the lines starting with '#'.
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QStringList cells = QString::fromUtf8(line).split(u'\t');
        // An empty cell still counts, as split keeps empty parts, so a row with a missing text is
        // compared as an empty text. A row with too few or too many tabs is left out, and shows as
        // a total below the expected count.
        if (cells.size() == 4)
            messages.append({cells[0], cells[1], cells[2], cells[3]});
    }
    // A QList, not a hash, so a key written twice in the file stays twice in the result and can be
    // noticed by the comparison of the key lists.
    return messages;
}

// Serves both sides of the comparison: the accessors get these values and filled() puts them into
// the expected pattern. The first two must be plain decimal numbers, because some accessors pass
// them through toInt() and print them again: "7" becomes 7 and then "7". A value such as "07"
// would come back changed. The values differ from one another, so swapped arguments show up.
const QStringList kSampleArgs = {u"7"_s, u"3"_s, u"a b.jpg"_s};

// Gives the text a template should produce for kSampleArgs. It works on its own copy of the
// pattern, and a pattern without markers comes back unchanged, so the caller needn't know which
// messages are templates.
QString filled(QString pattern)
{
    // Replaces marker i wherever it occurs, whatever the order in the sentence: "{2}: {1}/{0}"
    // becomes "a b.jpg: 3/7". This matters for translations that put the arguments in another
    // order. No sample value contains a brace, so a later round can't alter what an earlier one
    // filled in.
    for (int i = 0; i < kSampleArgs.size(); ++i)
        pattern.replace(u'{' + QString::number(i) + u'}', kSampleArgs[i]);
    return pattern;
}

// Makes name the current locale, as a load of that locale would.
void useLocaleName(const QString &name)
{
    // The result is dropped on purpose: for a name without a table, such as "fr", it is false, and
    // the name is still made current below. That is the state in which the accessors have to fall
    // back to English.
    initializeMessages(name);
    setCurrentLocaleName(name);
}

// The locale is shared state of the process: S::load() sets it and S::current() reads it from
// anywhere. Tests that switch the language belong in this fixture, so that the switch doesn't leak
// into the tests after them.
class MessageCatalogueTest : public ::testing::Test {
protected:
    // googletest runs this even when an ASSERT has ended the test body early, so English is
    // restored after a failure too.
    void TearDown() override { S::load({u"en"_s, {}}); }
};

// Compares keys in both directions. The sorted lists must be equal, so a key absent from one
// language, an extra one and a row entered twice in the file all fail, which a mere count would
// not tell apart.
TEST_F(MessageCatalogueTest, EveryLanguageHasExactlyTheKeysOfTheTables)
{
    const QList<ExpectedMessage> expected = expectedMessages();
    // An ASSERT, because with an unread or damaged file the comparisons below would only add
    // noise. The number is the count of rows in the file and has to be raised together with each
    // message added.
    ASSERT_EQ(expected.size(), 160);
    QStringList expectedKeys;
    for (const ExpectedMessage &message : expected)
        expectedKeys.append(message.key);
    expectedKeys.sort();
    // Pointers, since a braced list can't hold references. Each table is sorted before the
    // comparison because the order of its keys has no meaning here.
    for (const MessageLookup *table : {&messagesEn(), &messagesZh(), &messagesZhTw()}) {
        QStringList keys = table->keys();
        keys.sort();
        // An EXPECT, so that one incomplete language doesn't hide the state of the other two; the
        // locale name in the output tells which one failed.
        EXPECT_EQ(keys, expectedKeys) << table->localeName().toStdString();
    }
    // Every message has its accessor, but the labels of templates, which the
    // templates name by their keys.
    const QStringList accessorKeys = accessors().keys();
    // First direction: an accessor left behind after its message was removed or renamed has no row
    // in the file.
    for (const QString &key : accessorKeys)
        EXPECT_TRUE(expectedKeys.contains(key)) << key.toStdString();
    // Second direction: a row without an accessor passes just when frameTemplateKeys() lists it,
    // so a forgotten entry in accessors() is reported by its key. as_const keeps the range loop
    // from detaching the list.
    for (const QString &key : std::as_const(expectedKeys)) {
        if (!accessorKeys.contains(key))
            EXPECT_TRUE(frameTemplateKeys().contains(key)) << key.toStdString() << " has no accessor";
    }
}

// Runs each row through each locale below, by the accessor where there is one and by text(key)
// otherwise, and compares the result with the file's text filled with the same arguments. This
// catches an accessor that is bound to the wrong key as well as a wrong translation.
TEST_F(MessageCatalogueTest, EveryTextOfEveryLanguageIsTheTablesText)
{
    struct Language {
        QString localeName;
        // A pointer to member picks the column to compare with, so one loop serves all the
        // languages and two locales can share a column, as "en" and "fr" do.
        QString ExpectedMessage::*text;
    };
    const Language languages[] = {
        {u"en"_s, &ExpectedMessage::en},
        {u"zh"_s, &ExpectedMessage::zh},
        {u"zh_TW"_s, &ExpectedMessage::zhTw},
        // No table answers for French: every accessor gives its English fallback.
        {u"fr"_s, &ExpectedMessage::en},
    };
    for (const Language &language : languages) {
        // Must come before the lookups below, as S::current() answers in the locale that is
        // current at the time of the call. The accessor is fetched only after contains() has said
        // yes: value() of an unknown key would give an empty std::function, and calling that
        // throws.
        useLocaleName(language.localeName);
        for (const ExpectedMessage &message : expectedMessages()) {
            // A template's label has no accessor of its own: the template names its key.
            const QString text = accessors().contains(message.key)
                                     ? accessors().value(message.key)(S::current(), kSampleArgs)
                                     : S::current().text(message.key);
            // The expression reads as message.*(language.text), the column of this row that
            // belongs to the language. Both key and locale are printed, because the same line
            // checks all the combinations.
            EXPECT_EQ(text, filled(message.*language.text))
                << message.key.toStdString() << " in " << language.localeName.toStdString();
        }
    }
}

// Checks whole sentences written out here, independent of the file and of filled(). The arguments
// of a call differ from one another, so a swap changes the sentence.
TEST_F(MessageCatalogueTest, TemplatesFillTheirArgumentsInOrder)
{
    // An empty country gives the plain name "en".
    S::load({u"en"_s, {}});
    EXPECT_EQ(S::current().imageListInfo(3, 1, u"a.jpg"_s), u"Total 3 photos, currently showing 1 / a.jpg"_s);
    S::load({u"zh"_s, u"CN"_s});
    // Both arguments are ready texts: the caller has already formatted the percentage and the
    // "1/2", and the template puts them in as they are.
    EXPECT_EQ(S::current().messageExportProcessInfo(u"50.0%"_s, u"1/2"_s), u"已完成 50.0%，正在导出图片 1/2 ..."_s);
    // The country alone decides between the two Chinese tables; the language is "zh" in both
    // loads.
    S::load({u"zh"_s, u"TW"_s});
    EXPECT_EQ(S::current().messageConfirmImport(12), u"確定要導入 12 個文件？"_s);
}

// A text fetched earlier is a value of its own. Code that keeps one across a change of language
// goes on showing the old language until it asks S::current() again.
TEST_F(MessageCatalogueTest, ATextReadBeforeASwitchKeepsItsLanguage)
{
    S::load({u"en"_s, {}});
    const QString before = S::current().photoList();
    S::load({u"zh"_s, u"TW"_s});
    EXPECT_EQ(before, u"Photo List"_s);
    EXPECT_EQ(S::current().photoList(), u"照片列表"_s);
}

// Checks three results for a locale: the name built from it, the name that is current after the
// load, and the table that answers. The last two can differ: after loading de_DE the current name
// is "de_DE", while the title is the English one.
TEST_F(MessageCatalogueTest, LocaleNamesAndTheirTables)
{
    struct Case {
        AppLocale locale;
        QString localeName;
        QString title; // the text a load of the locale shows
    };
    // The pairs to watch are the Chinese ones. "tw" is raised to "TW" and so reaches the
    // Traditional table, whereas "HK" keeps its own name, zh_HK, but has no table and is answered
    // by the plain "zh" one, in Simplified Chinese.
    const Case cases[] = {
        {{u"en"_s, {}}, u"en"_s, u"Photography Assistant"_s},
        {{u"en"_s, u"US"_s}, u"en_US"_s, u"Photography Assistant"_s},
        {{u"zh"_s, {}}, u"zh"_s, u"摄影助手"_s},
        {{u"zh"_s, u"CN"_s}, u"zh_CN"_s, u"摄影助手"_s},
        {{u"zh"_s, u"TW"_s}, u"zh_TW"_s, u"攝影助手"_s},
        {{u"zh"_s, u"tw"_s}, u"zh_TW"_s, u"攝影助手"_s},
        {{u"zh"_s, u"HK"_s}, u"zh_HK"_s, u"摄影助手"_s},
        {{u"de"_s, u"DE"_s}, u"de_DE"_s, u"Photography Assistant"_s},
    };
    for (const Case &c : cases) {
        // Asked before the load, so the name is shown to depend on the locale passed in and not on
        // the current one.
        EXPECT_EQ(S::localeNameOf(c.locale), c.localeName);
        S::load(c.locale);
        EXPECT_EQ(currentLocaleName(), c.localeName);
        EXPECT_EQ(S::current().title(), c.title) << c.localeName.toStdString();
    }
}

// Tests just the return value, which says whether a table was found. "zh-tw" is found by its
// canonical form zh_TW; "en_AU" has no table of its own and is found by its short form "en";
// "ZH-hk" needs both steps, to zh_HK and then to "zh". "fr_FR" fails because neither it nor "fr"
// has a table.
TEST_F(MessageCatalogueTest, InitializeMessagesFindsTheNameItsCanonicalOrItsShortForm)
{
    struct Case {
        QString name;
        bool found;
    };
    const Case cases[] = {
        {u"en"_s, true},    {u"zh_TW"_s, true}, {u"zh-tw"_s, true},  {u"en_AU"_s, true},
        {u"ZH-hk"_s, true}, {u"fr"_s, false},   {u"fr_FR"_s, false}, {u""_s, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(initializeMessages(c.name), c.found) << c.name.toStdString();
}

// Uses no fixture, as it asks the static functions of the delegate and loads no locale.
TEST(AppLocalizationDelegateTest, SupportsEnglishAndChineseOfAnyRegion)
{
    struct Case {
        AppLocale locale;
        // Separate from resolved, because a supported locale need not be resolved to itself: zh_HK
        // is supported and becomes plain "zh", while de_DE is unsupported and becomes "en".
        bool supported;
        AppLocale resolved;
    };
    // The possible outcomes of resolve() in this test, and also the exact list expected of
    // supportedLocales() at the end.
    const AppLocale en{u"en"_s, {}}, zh{u"zh"_s, {}}, zhTw{u"zh"_s, u"TW"_s};
    const Case cases[] = {
        {{u"zh"_s, u"CN"_s}, true, zh},  {{u"zh"_s, u"TW"_s}, true, zhTw}, {{u"zh"_s, u"HK"_s}, true, zh},
        {{u"en"_s, u"US"_s}, true, en},  {{u"en"_s, u"AU"_s}, true, en},   {{u"de"_s, u"DE"_s}, false, en},
        {{u"fr"_s, u"FR"_s}, false, en},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(AppLocalizationDelegate::isSupported(c.locale), c.supported) << c.locale.name().toStdString();
        EXPECT_EQ(AppLocalizationDelegate::resolve(c.locale), c.resolved) << c.locale.name().toStdString();
    }
    EXPECT_FALSE(AppLocalizationDelegate::shouldReload());
    // The order of the list counts in this comparison. The extra parentheses keep the commas of
    // the braced list from being read as further arguments of the macro.
    EXPECT_EQ(AppLocalizationDelegate::supportedLocales(), (QList<AppLocale>{en, zh, zhTw}));
}

// An option value separates its parts with a hyphen, unlike the underscore of locale names.
// "zh-CN" gives language "zh" and country "CN"; without a hyphen the whole value is the language
// and the country stays empty.
TEST(AppLocaleTest, OptionValuesSplitIntoLanguageAndCountry)
{
    EXPECT_EQ(AppLocale::fromOptionValue(u"zh-CN"_s), (AppLocale{u"zh"_s, u"CN"_s}));
    EXPECT_EQ(AppLocale::fromOptionValue(u"en"_s), (AppLocale{u"en"_s, {}}));
    // QLocale also works out a script for zh_TW; the result expected here carries just the
    // language and the country.
    EXPECT_EQ(AppLocale::fromQLocale(QLocale(u"zh_TW"_s)), (AppLocale{u"zh"_s, u"TW"_s}));
}

} // namespace

// The My Gear hint names the Add button as the button reads, in every language.
TEST_F(MessageCatalogueTest, GearHintNamesTheAddButtonAsItReads)
{
    // The first pair is spelled out because it gives the list its element type; the bare braces
    // after it are then converted to that type.
    for (const auto &[language, country] : {std::pair{u"en"_s, QString()}, {u"zh"_s, u"CN"_s}, {u"zh"_s, u"TW"_s}}) {
        // Adds the locale, for instance "zhTW", to a failure reported inside this round of the
        // loop.
        SCOPED_TRACE((language + country).toStdString());
        S::load({language, country});
        // Both texts come from the same loaded locale. Renaming the button in one language without
        // rewording the hint of that language fails here.
        EXPECT_TRUE(S::current().gearHint().contains(S::current().add())) << S::current().gearHint().toStdString();
    }
}
