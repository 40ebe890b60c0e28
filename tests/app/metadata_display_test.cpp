// The focal length and date forms chosen in the system settings: kept for the
// next start, given to the photos already in the list (their texts the user
// typed excepted), and a written month following the interface language.

#include <gtest/gtest.h>

#include <QFile>

#include "common/common_widget.h"
#include "desktop_test_harness.h"
#include "model/frame_texts.h"
#include "service/frame_layout.h"
#include "test_images.h"
#include "view/dialog/basic_setting_dialog.h"

using namespace desktop_test;

namespace {

// Helpers for driving the settings dialog and reading back a photo's texts. A text is held in
// several places, the info list, the border settings and the watermark items of the template, and
// the tests look at each of them because a change of form has to reach all three.
class MetadataDisplayTest : public DesktopTest {
protected:
    // Two iPhone 6 photos, read as the reader gives them: 4.15 mm, 29 mm
    // equivalent, shot on 16 September 2014 at 14:05:12.
    QStringList phonePhotos()
    {
        QStringList paths;
        // Two photos with equal data, so that a test can edit one and use the other as the
        // untouched control.
        for (const QString &name : {u"a.jpg"_s, u"b.jpg"_s}) {
            const QString path = dir.filePath(name);
            // Lives for one round of the loop: its destructor closes the file, so the bytes are on
            // disk before the path is imported.
            QFile file(path);
            // An ASSERT can't be used here, as it needs a function that returns void.
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            // EXIF stores these numbers as fractions: 83/20 is the 4.15 mm and 11/5 the f/2.2 that
            // the tests expect. No 35 mm equivalent is written.
            const testing_support::Bytes bytes =
                testing_support::makeJpeg(640, 480,
                                          {{"exif-ifd0-Make", "Apple"},
                                           {"exif-ifd0-Model", "iPhone 6"},
                                           {"exif-ifd2-FocalLength", "83/20"},
                                           {"exif-ifd2-FNumber", "11/5"},
                                           {"exif-ifd2-DateTimeOriginal", "2014:09:16 14:05:12"}});
            file.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()));
            paths.append(path);
        }
        return paths;
    }
    void importPhones()
    {
        // Waiting first is needed: the loop below writes to the imported photos, which must be in
        // the list by then. The value set there shows in the texts once chooseForms() has them
        // remade.
        importAndWait(phonePhotos());
        // The equivalent as the reader gives it, whatever the reader here knows.
        for (const ImageDetailInfoRef &photo : service().imageList())
            photo->basicEntity.focalLength35mm = u"29"_s;
    }
    // Goes through the dialog, as a user would. The language is set on each call too, so a call
    // without one switches the interface back to English.
    void chooseForms(const QString &focalLength, const QString &dateFormat, const QString &language = u"en"_s)
    {
        BasicSettingDialog dialog(service(), &window);
        dialog.choose(language);
        dialog.chooseFocalLength(focalLength);
        dialog.chooseDateFormat(dateFormat);
        dialog.confirm();
    }
    static QString textOf(const ImageDetailInfo &photo, const QString &key)
    {
        for (const ShowInfoItem &item : *photo.basicEntity.showInfoList) {
            if (item.value(kShowInfoLabel) == key)
                return item.value(kShowInfoValue);
        }
        // A marker instead of an empty string, so a missing entry can't be mistaken for an entry
        // with an empty text.
        return u"<absent>"_s;
    }
    static QString itemText(const ImageDetailInfo &photo, const QString &key)
    {
        // Reads the item the frame draws, whereas textOf() reads the photo's info list. The lookup
        // gives null when the template has no item for the key.
        const TextWatermarkRef text = getTextWatermarkListByKey(photo.templateSettingInfo.textWatermarkList, key);
        return text ? text->text : u"<no item>"_s;
    }
};

TEST_F(MetadataDisplayTest, TheChosenFormsAreTheFormsOfTheNextStart)
{
    EXPECT_EQ(service().metadataDisplay().focalLength, FocalLengthShown::recorded);
    EXPECT_EQ(service().metadataDisplay().date, DateStyle::standard);
    chooseForms(u"both"_s, u"written-month"_s);
    // Stands in for the next start: a second application in the same process, which can know the
    // forms just from what the first one stored. The window is declared before the application and
    // so outlives it.
    MainWindow nextWindow;
    const std::unique_ptr<LumoraApp> next = startLumora(nextWindow.content(), registerGeneratedPlugins(nextWindow));
    QTest::qWait(20);
    EXPECT_EQ(next->photoService().metadataDisplay().focalLength, FocalLengthShown::both);
    EXPECT_EQ(next->photoService().metadataDisplay().date, DateStyle::writtenMonth);
    BasicSettingDialog dialog(next->photoService(), &nextWindow);
    // The dialog has to open on the stored forms, or confirming it unchanged would overwrite them.
    EXPECT_EQ(dialog.focalLengthDropdown()->value(), u"both"_s);
    EXPECT_EQ(dialog.dateFormatDropdown()->value(), u"written-month"_s);
    EXPECT_EQ(dialog.dateFormatDropdown()->currentText(), u"Written month \u2014 18 Dec 2026 14:05"_s);
}

TEST_F(MetadataDisplayTest, NewFormsRemakeTheTextsOfImportedPhotosButNotTheOnesTyped)
{
    importPhones();
    const ImageDetailInfoRef first = service().imageList()[0];
    const ImageDetailInfoRef second = service().imageList()[1];
    // setFrameText() takes no photo and works on the selected one, so the selection comes first
    // and is asserted below.
    service().setSelectFileIndex(0);
    ASSERT_EQ(service().currentItem(), first);
    service().setFrameText(FrameTextKey::shootDateTime, u"Summer 2014"_s);
    EXPECT_EQ(itemText(*first, FrameTextKey::shootDateTime), u"Summer 2014"_s);

    chooseForms(u"both"_s, u"day-first"_s);
    EXPECT_EQ(textOf(*first, FrameTextKey::focalLength), u"4.15mm (29mm)"_s);
    EXPECT_EQ(textOf(*first, FrameTextKey::shootDateTime), u"Summer 2014"_s) << "typed by the user";
    EXPECT_EQ(first->borderSettingInfo.shootDateTime, u"Summer 2014"_s);
    // The right info is composed of the focal length and the f-number, so it must be rebuilt when
    // the form of one part changes.
    EXPECT_EQ(first->borderSettingInfo.getRightInfo(), u"4.15mm (29mm) f/2.2"_s);
    // The frame shown follows at once.
    EXPECT_EQ(itemText(*first, FrameTextKey::rightInfo), u"4.15mm (29mm) f/2.2"_s);
    EXPECT_EQ(textOf(*second, FrameTextKey::focalLength), u"4.15mm (29mm)"_s);
    // This form leaves out the seconds; the standard form further down brings them back, so it
    // must be made from the recorded date and not from the text shown before.
    EXPECT_EQ(textOf(*second, FrameTextKey::shootDateTime), u"16.09.2014 14:05"_s);
    EXPECT_EQ(second->borderSettingInfo.shootDateTime, u"16.09.2014 14:05"_s);

    // Back: the texts the forms made go back too.
    chooseForms(u"recorded"_s, u"standard"_s);
    EXPECT_EQ(textOf(*second, FrameTextKey::focalLength), u"4.15mm"_s);
    EXPECT_EQ(textOf(*second, FrameTextKey::shootDateTime), u"2014-09-16 14:05:12"_s);
    EXPECT_EQ(textOf(*first, FrameTextKey::shootDateTime), u"Summer 2014"_s);

    // Revert makes the texts in the forms chosen.
    chooseForms(u"equivalent"_s, u"iso"_s);
    // Drops the typed date of the selected photo, still the first one. Its text then appears in
    // the form chosen last, not in the one that applied when the photo was imported.
    service().revertEdits();
    EXPECT_EQ(textOf(*first, FrameTextKey::shootDateTime), u"2014-09-16 14:05"_s);
    EXPECT_EQ(textOf(*first, FrameTextKey::focalLength), u"29mm"_s);
    EXPECT_EQ(first->borderSettingInfo.getRightInfo(), u"29mm f/2.2"_s);
}

TEST_F(MetadataDisplayTest, AWrittenMonthFollowsTheInterfaceLanguage)
{
    importPhones();
    chooseForms(u"recorded"_s, u"written-month"_s);
    const ImageDetailInfoRef photo = service().imageList()[1];
    EXPECT_EQ(textOf(*photo, FrameTextKey::shootDateTime), u"16 Sep 2014 14:05"_s);
    // The form stays the same and just the language changes, which alone must be enough to remake
    // the text.
    chooseForms(u"recorded"_s, u"written-month"_s, u"zh-CN"_s);
    EXPECT_EQ(textOf(*photo, FrameTextKey::shootDateTime), u"2014年9月16日 14:05"_s);
    chooseForms(u"recorded"_s, u"written-month"_s, u"zh-TW"_s);
    EXPECT_EQ(textOf(*photo, FrameTextKey::shootDateTime), u"2014年9月16日 14:05"_s);
    chooseForms(u"recorded"_s, u"written-month"_s, u"en"_s);
    EXPECT_EQ(textOf(*photo, FrameTextKey::shootDateTime), u"16 Sep 2014 14:05"_s);
}

TEST_F(MetadataDisplayTest, PhotosStillBeingReadTakeTheFormsChosenMeanwhile)
{
    // Set up before the loading starts, so the signal can't be missed.
    QSignalSpy finished(&service(), &PhotoService::importFinished);
    service().loadSelectedFiles(phonePhotos());
    chooseForms(u"recorded"_s, u"date-only"_s);
    // wait() reports false if the signal came before it was called, for instance while the dialog
    // was open; isLoading() then tells that the import is done.
    ASSERT_TRUE(finished.wait(30'000) || !service().isLoading());
    for (const ImageDetailInfoRef &photo : service().imageList())
        EXPECT_EQ(textOf(*photo, FrameTextKey::shootDateTime), u"2014-09-16"_s) << photo->file.toStdString();
}

} // namespace
