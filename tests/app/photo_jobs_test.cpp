// The import and the place lookup on their own, as the batch program drives
// them: no photo service, no selection, no preview.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "frame_test_helpers.h"
#include "service/photo_import.h"
#include "service/place_lookup.h"

using namespace Qt::Literals::StringLiterals;
using namespace frame_test;

namespace {

// The record starts with a default entity and a default thumbnail, so a width or image bytes that
// a test finds later were filled in by the import.
ImageDetailInfoRef newRecord(const QString &path)
{
    return std::make_shared<ImageDetailInfo>(path, PhotoBasicEntity(), ImageThumbnail());
}

class PhotoImportTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works on a folder that
    // could not be made.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    ImageDetailInfoRef photo(const QString &name) { return newRecord(writeCameraJpeg(QDir(dir.path()), name, 320, 240)); }

    // Declared before the import and so destroyed after it: the folder with the photos outlasts
    // the object that reads them.
    QTemporaryDir dir;
    PhotoImport import;
};

TEST_F(PhotoImportTest, PhotosAddedWhileAnImportRunsEndWithItOnce)
{
    // The spies are connected before the first import call, so no signal can slip past them.
    QSignalSpy finished(&import, &PhotoImport::finished);
    QSignalSpy imported(&import, &PhotoImport::photoImported);
    QSignalSpy progressed(&import, &PhotoImport::progressed);
    const QList<ImageDetailInfoRef> first{photo(u"a.jpg"_s), photo(u"b.jpg"_s)};
    const QList<ImageDetailInfoRef> second{photo(u"c.jpg"_s)};
    import.importPhotos(first, ImageUtils::ThumbnailKind::shown);
    import.importPhotos(second, ImageUtils::ThumbnailKind::none);
    // The second call joined a run still under way. The counts of 3 below cover both calls: 2
    // photos from the first and 1 from the second.
    EXPECT_TRUE(import.isRunning());
    // The wait runs the event loop and only sees a signal emitted during it; a finish that came
    // earlier would make it time out.
    ASSERT_TRUE(finished.wait(30'000));
    // A second finish would arrive after the first one, so the loop runs a little longer before
    // the count is checked.
    QTest::qWait(50);
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(imported.size(), 3);
    EXPECT_EQ(import.answeredCount(), 3);
    EXPECT_EQ(import.photoCount(), 3);
    ASSERT_FALSE(progressed.isEmpty());
    EXPECT_EQ(progressed.last(), (QList<QVariant>{3, 3})) << "the last answer is told";
    for (const ImageDetailInfoRef &record : first + second) {
        EXPECT_EQ(record->basicEntity.width, 320) << record->file.toStdString();
        // Nothing here selects a photo, so this text was filled by the import alone.
        EXPECT_EQ(record->borderSettingInfo.cameraModel, u"Canon EOS R5"_s) << "the frame texts are derived";
    }
    // The thumbnail kind belongs to the call and not to the run: both batches share one run, yet
    // only the first gets image bytes.
    EXPECT_TRUE(first[0]->thumbnail.imageBytes.has_value());
    EXPECT_FALSE(second[0]->thumbnail.imageBytes.has_value()) << "no thumbnail where none was asked for";
}

TEST_F(PhotoImportTest, AnAbandonedImportFillsNoRecord)
{
    QSignalSpy finished(&import, &PhotoImport::finished);
    const ImageDetailInfoRef dropped = photo(u"a.jpg"_s);
    import.importPhotos({dropped}, ImageUtils::ThumbnailKind::none);
    import.abandon();
    // Checked before the event loop turns again: the import counts as stopped as soon as the call
    // returns.
    EXPECT_FALSE(import.isRunning());
    // Gives a late answer of the abandoned import time to arrive; without the wait, the two checks
    // below would prove little.
    QTest::qWait(300);
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_FALSE(dropped->basicEntity.width.has_value());

    const ImageDetailInfoRef next = photo(u"b.jpg"_s);
    import.importPhotos({next}, ImageUtils::ThumbnailKind::none);
    ASSERT_TRUE(finished.wait(30'000));
    // The count is 1 and not 2, as the dropped photo no longer belongs to the run.
    EXPECT_EQ(import.photoCount(), 1) << "a new import starts its own count";
    // Checked again because the wait above ran the event loop, where an answer of the first import
    // could still have landed.
    EXPECT_FALSE(dropped->basicEntity.width.has_value());
}

TEST_F(PhotoImportTest, AnUnreadablePhotoAnswersWithItsReason)
{
    QSignalSpy finished(&import, &PhotoImport::finished);
    // The path lies in the test's folder, but no file was written there.
    const ImageDetailInfoRef missing = newRecord(dir.filePath(u"gone.jpg"_s));
    import.importPhotos({missing}, ImageUtils::ThumbnailKind::none);
    ASSERT_TRUE(finished.wait(30'000));
    // A photo that fails still counts as answered, so the import finishes and the reason is left
    // on the record.
    EXPECT_FALSE(missing->loadError.isEmpty());
}

// A photo at a position, with an address text of id 1 and a common text of id 2.
ImageDetailInfoRef photoWithTexts(const QString &position)
{
    auto photo = newRecord(u"/nowhere.jpg"_s);
    photo->borderSettingInfo.gpsInfo = position;
    auto address = std::make_shared<CustomText>();
    address->type = CustomText::kTypeAddress;
    address->id = 1;
    auto common = std::make_shared<CustomText>();
    common->type = CustomText::kTypeCommon;
    common->id = 2;
    // The address text must stay at index 0, since the tests below reach it by that index.
    photo->borderSettingInfo.customTextList = {address, common};
    return photo;
}

TEST(PlaceLookupTest, OnlyAnAddressTextOfAPhotoWithAPositionIsLookedUpAndOnce)
{
    struct Case {
        const char *what;
        QString position;
        qint64 id;
        bool lookedUpBefore;
        // The expected return value of the lookup: whether a request was started.
        bool asked;
    };
    const Case cases[] = {
        {"an address text", u"2.35, 48.85"_s, 1, false, true},
        {"a common text", u"2.35, 48.85"_s, 2, false, false},
        {"no such text", u"2.35, 48.85"_s, 3, false, false},
        {"no position", QString(), 1, false, false},
        {"half a position", u"2.35"_s, 1, false, false},
        {"looked up before", u"2.35, 48.85"_s, 1, true, false},
    };
    for (const Case &test : cases) {
        // A new lookup for each case, so a request still on its way in one case cannot make the
        // next one refuse.
        PlaceLookup places;
        const ImageDetailInfoRef photo = photoWithTexts(test.position);
        photo->borderSettingInfo.customTextList[0]->addressLookedUp = test.lookedUpBefore;
        QSignalSpy answered(&places, &PlaceLookup::answered);
        EXPECT_EQ(places.lookUp(*photo, test.id), test.asked) << test.what;
        if (!test.asked)
            continue;
        // The refusal depends on the pending request, as nothing has run the event loop to deliver
        // an answer yet.
        EXPECT_FALSE(places.lookUp(*photo, test.id)) << test.what << ": asked while its answer is on the way";
        ASSERT_TRUE(answered.wait(30'000)) << test.what;
        // The first signal argument is the id of the text. The second must carry some text and the
        // third must be empty.
        EXPECT_EQ(answered.first().at(0).toLongLong(), test.id);
        EXPECT_FALSE(answered.first().at(1).toString().isEmpty()) << test.what;
        EXPECT_TRUE(answered.first().at(2).toString().isEmpty()) << test.what;
        QTest::qWait(50);
        EXPECT_EQ(answered.size(), 1) << test.what;
        EXPECT_FALSE(places.isLookingUp());
    }
}

TEST(PlaceLookupTest, AnAnswerAfterShutdownIsDropped)
{
    PlaceLookup places;
    QSignalSpy answered(&places, &PlaceLookup::answered);
    ASSERT_TRUE(places.lookUp(*photoWithTexts(u"2.35, 48.85"_s), 1));
    places.shutdown();
    // Long enough for a pending answer to come in; the spy must still be empty afterwards.
    QTest::qWait(1000);
    EXPECT_TRUE(answered.isEmpty());
    EXPECT_FALSE(places.lookUp(*photoWithTexts(u"2.35, 48.85"_s), 1));
}

TEST(PlaceLookupTest, ThePlaceIsWrittenWhereverTheTextIsNow)
{
    // An undo may have replaced the text the lookup was asked for by a copy
    // of it, in whichever photo it belongs to.
    const QList<ImageDetailInfoRef> photos{photoWithTexts({}), photoWithTexts({})};
    // With its texts gone, the first photo cannot match id 1, so the search has to go on to the
    // second.
    photos[0]->borderSettingInfo.customTextList.clear();
    // The copy is a new object with the same id, so only a search by id, not a kept pointer, can
    // find it.
    auto copy = std::make_shared<CustomText>(*photos[1]->borderSettingInfo.customTextList[0]);
    photos[1]->borderSettingInfo.customTextList[0] = copy;
    EXPECT_EQ(PlaceLookup::writePlace(photos, 1, u"Paris"_s), photos[1]);
    EXPECT_EQ(copy->text, u"Paris"_s);
    EXPECT_TRUE(copy->addressLookedUp);
    // No text has id 7, so there is no photo to return.
    EXPECT_EQ(PlaceLookup::writePlace(photos, 7, u"Paris"_s), nullptr);
    // No place: the text is marked looked up and keeps what it says.
    copy->text = u"typed"_s;
    copy->addressLookedUp = false;
    // The photo is returned even without a place, since its text was still changed by being
    // marked.
    EXPECT_EQ(PlaceLookup::writePlace(photos, 1, QString()), photos[1]);
    EXPECT_EQ(copy->text, u"typed"_s);
    EXPECT_TRUE(copy->addressLookedUp);
}

} // namespace
