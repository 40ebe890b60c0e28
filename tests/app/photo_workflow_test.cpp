// Import with workers, selection and preview, and batch export, driven
// through the photo service with its event loop, on real and generated photos.

#include <gtest/gtest.h>
#include <QProcess>
#include <QJsonObject>
#include <QJsonDocument>

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "classic_templates.h"
#include "data_home.h"
#include "model/saved_templates.h"
#include "extra/native.h"
#include "frame_test_helpers.h"
#include "service/frame_geometry.h"
#include "service/frame_job.h"
#include "service/frame_layout.h"
#include "utils/app_fonts.h"
#include "utils/image_decoding.h"

using namespace Qt::Literals::StringLiterals;
using namespace frame_test;

namespace {

QString fixture(const QString &name)
{
    return QString::fromStdString(testing_support::fixturesDir()) + u"/photos/"_s + name;
}

// Each test gets its own folder and its own service, so list, selection and export count start
// empty. The helpers start work on the service and then run the event loop until it answers,
// because results reach the tests through signals and callbacks.
class PhotoWorkflowTest : public ::testing::Test {
protected:
    // Fonts are registered once for the whole suite, before its first test, so that the frames
    // drawn by the tests can use them.
    static void SetUpTestSuite() { registerApplicationFonts(); }
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Imports paths and waits for the batch to end.
    void importAndWait(const QStringList &paths)
    {
        // The wait counts only signals that arrive while it runs, so importFinished has to come
        // from the event loop and not from inside loadSelectedFiles. An empty list is not waited
        // for, since it starts no import.
        QSignalSpy finished(&service, &PhotoService::importFinished);
        service.loadSelectedFiles(paths);
        if (!paths.isEmpty()) {
            // A timeout here leaves this helper only, not the calling test, which goes on with
            // whatever the list holds.
            ASSERT_TRUE(finished.wait(60'000));
        }
    }

    // What the callbacks of one export reported: whether it completed, and the file name of each
    // photo that failed, in the order the failures came.
    struct ExportRun {
        bool completed = false;
        QStringList failures;
    };
    // Exports the whole list and returns once the service has counted every photo, failed ones
    // included. The callbacks write to locals of this function, so it must not return while the
    // export still runs. With an empty list the total is 0 and the wait ends at once, so an empty
    // export needs a wait of its own.
    ExportRun exportAndWait(const QString &folder, const QString &scheme)
    {
        ExportRun run;
        int answered = 0;
        service.exportImagesAsync(
            folder, scheme, [&] { run.completed = true; },
            [&](int, const QString &fileName, const QString &) { run.failures.append(fileName); });
        const int total = int(service.imageList().size());
        // The count is taken only on a changed signal and starts from 0. Reading exportNum
        // directly could find the total left by an earlier export of the same list and end the
        // wait before the new export had done anything.
        const QMetaObject::Connection progress =
            QObject::connect(&service, &PhotoService::changed, &service, [&] { answered = service.exportNum(); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered >= total; }, 60'000));
        // The lambda refers to a local variable, so it must be disconnected before the function
        // returns; the service lives on and emits changed again.
        QObject::disconnect(progress);
        return run;
    }

    // Members are destroyed in reverse order, so the service goes first, while the folder its
    // photos lie in still exists.
    QTemporaryDir dir;
    PhotoService service;
};

// An orientation stored as a big-endian LONG, which only the engine reads
// (Qt's reader takes it for 0): the photo's record (its size and the turn its
// previews take) and its thumbnail are turned as the frame is.
TEST_F(PhotoWorkflowTest, AnOrientationOnlyTheEngineReadsTurnsTheRecordAndItsThumbnail)
{
    const testing_support::Bytes stored = testing_support::makeJpeg(64, 48);
    // The length is passed because the data holds zero bytes, at which a plain C string would end.
    const QByteArray exif("Exif\0\0MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x04\0\0\0\x01\0\0\0\x06\0\0\0\0", 30);
    QByteArray jpeg("\xFF\xD8\xFF\xE1", 4);
    // A JPEG segment's length is two bytes, high byte first, and counts itself: 30 bytes of data
    // give 0 and 32. The fixed high byte limits this to data of at most 253 bytes.
    jpeg.append(char(0)).append(char(exif.size() + 2)).append(exif);
    // The first two bytes of the generated photo are its start marker, which the new header
    // already has, so they are skipped.
    jpeg.append(reinterpret_cast<const char *>(stored.data()) + 2, qsizetype(stored.size()) - 2);
    const QString path = dir.filePath(u"long.jpg"_s);
    {
        // The block closes the file, so all bytes are on disk before the import reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(jpeg);
    }
    importAndWait({path});
    ASSERT_EQ(service.imageList().size(), 1);
    const ImageDetailInfo &photo = *service.imageList().first();
    ASSERT_TRUE(photo.loadError.isEmpty()) << photo.loadError.toStdString();
    // The stored 64 x 48 pixels become 48 x 64 once turned, so width and height swap in the
    // record.
    EXPECT_EQ(photo.basicEntity.width.value_or(0), 48);
    EXPECT_EQ(photo.basicEntity.height.value_or(0), 64);
    EXPECT_EQ(photo.uprightTurn, QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(photo.thumbnail.imageBytes.has_value());
    const QImage thumbnail = decodeImage(photo.thumbnail.imageBytes->view(), ImageFormat::jpeg);
    EXPECT_GT(thumbnail.height(), thumbnail.width());
}

// The pairs fit a third of the processors, rounded down, but never below 2: 8 gives 2, 9 and 11
// give 3, 12 gives 4, 32 gives 10. The cases sit on both sides of the steps, where a rounding
// change would show first.
TEST(ImportPoolTest, GrowsWithTheProcessors)
{
    const std::pair<int, int> cases[] = {{1, 2}, {4, 2}, {8, 2}, {9, 3}, {11, 3}, {12, 4}, {14, 4}, {32, 10}};
    for (const auto &[processors, places] : cases)
        EXPECT_EQ(PhotoImport::poolSize(processors), places) << processors;
}

TEST_F(PhotoWorkflowTest, ImportFillsEveryPhotoAndSelectsTheFirst)
{
    const QStringList paths = {fixture(u"Canon EOS 1000D.jpg"_s), fixture(u"Nikon D5000.jpg"_s),
                               fixture(u"Apple iPhone 4.jpg"_s)};
    QSignalSpy changed(&service, &PhotoService::changed);
    importAndWait(paths);
    EXPECT_FALSE(service.isLoading());
    ASSERT_EQ(service.imageList().size(), 3);
    for (const ImageDetailInfoRef &photo : service.imageList()) {
        ASSERT_TRUE(photo->thumbnail.imageBytes.has_value());
        // Thumbnails have a fixed width of 300 and a height that follows the photo, so the upright
        // portrait photo is 300 wide as well.
        EXPECT_EQ(decode(photo->thumbnail.imageBytes->toByteArray()).width(), 300);
        EXPECT_TRUE(photo->loadError.isEmpty());
        EXPECT_TRUE(photo->borderSettingInfo.isInitialized);
    }
    // Orientation 6: the entity has the upright size.
    EXPECT_EQ(service.imageList()[0]->basicEntity.width, 2592);
    EXPECT_EQ(service.imageList()[0]->basicEntity.height, 3888);
    EXPECT_EQ(service.imageList()[1]->borderSettingInfo.selectLogo, u"Nikon"_s);
    // The import's end does not mean a preview exists: the first photo is selected and framed
    // afterwards, so this needs its own wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.preview().bytes().has_value(); }, 30'000));
    EXPECT_EQ(service.selectFileIndex(), 0);
    EXPECT_EQ(service.currentItem(), service.imageList()[0]);
    // The default frame adds only a band below the photo. For this portrait photo the expected
    // band is a tenth of the width, rounded down: 2592 gives 259. The landscape photos in the
    // other tests expect nine hundredths, such as 57 for a width of 640.
    EXPECT_EQ(decode(service.preview().bytes().value_or(QByteArray())).size(), QSize(2592, 3888 + 259));
    EXPECT_GE(changed.count(), 2);
}

TEST_F(PhotoWorkflowTest, FixturesExportInEveryTemplateAtTheFramesSize)
{
    importAndWait(
        {fixture(u"Canon EOS 1000D.jpg"_s), fixture(u"Nikon D5000.jpg"_s), fixture(u"Leica T (Typ 701).jpg"_s)});
    for (const QString &templateKey :
         {u"templateBottomNormal"_s, u"templateAroundBoder"_s, u"templateGaussianBlur"_s}) {
        for (const ImageDetailInfoRef &photo : service.imageList())
            giveTemplate(*photo, {templateKey, true});
        const QString folder = dir.filePath(templateKey);
        // The export does not create its folder; without one every photo fails, as the test of
        // failed photos shows.
        QDir(dir.path()).mkdir(templateKey);
        const ExportRun run = exportAndWait(folder, u"filename_no"_s);
        EXPECT_TRUE(run.completed);
        EXPECT_TRUE(run.failures.isEmpty());
        for (int i = 0; i < service.imageList().size(); ++i) {
            const PhotoBasicEntity &entity = service.imageList()[i]->basicEntity;
            // Kept JPEG data: a plain frame's margins on the photo's block grid.
            const FrameGeometry g =
                frameTemplateFor(templateKey).geometry(*entity.width, *entity.height, entity.jpegBlock);
            const QFileInfo name(entity.fileName);
            // The number is the photo's place in the list, counted from 1, and goes between the
            // base name and the last extension.
            const QString out =
                folder + u'/' + name.completeBaseName() + u'-' + QString::number(i + 1) + u'.' + name.suffix();
            // Naming the format makes Qt read the file as a JPEG whatever its extension. A missing
            // or unreadable file gives an empty size and fails here too.
            EXPECT_EQ(QImage(out, "JPEG").size(), QSize(g.frameWidth, g.frameHeight)) << out.toStdString();
        }
    }
}

// Three of the four photos cannot be read: one is cut off after 300 bytes and two were never
// written. The good one stands second, so both a failure before it and failures after it are
// covered.
TEST_F(PhotoWorkflowTest, FailedPhotosAnswerOnceAndNeverBreakTheRest)
{
    const QString damaged = dir.filePath(u"damaged.jpg"_s);
    QFile file(damaged);
    file.open(QIODevice::WriteOnly);
    file.write(toByteArray(testing_support::makeJpeg(400, 300)).left(300));
    file.close();
    const QString good = writeCameraJpeg(QDir(dir.path()), u"good.jpg"_s, 640, 480);
    const QString vanished = dir.filePath(u"vanished.jpg"_s);
    importAndWait({damaged, good, vanished, dir.filePath(u"notes.txt.jpg"_s)});

    EXPECT_FALSE(service.isLoading());
    EXPECT_FALSE(service.imageList()[0]->loadError.isEmpty());
    EXPECT_TRUE(service.imageList()[1]->loadError.isEmpty());
    EXPECT_FALSE(service.imageList()[2]->loadError.isEmpty());
    // The failed first photo is selected without a preview; selecting others works.
    QTest::qWait(200);
    EXPECT_EQ(service.selectFileIndex(), 0);
    EXPECT_FALSE(service.preview().bytes().has_value());
    bool selected = false;
    service.setSelectFileIndex(1, [&](ImageDetailInfoRef) { selected = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return selected; }, 30'000));
    ASSERT_TRUE(service.preview().bytes().has_value());
    // The band is 57 high: nine hundredths of 640 is 57.6, rounded down.
    EXPECT_EQ(decode(service.preview().bytes().value_or(QByteArray())).size(), QSize(640, 480 + 57));

    // Without the output folder every photo fails, each with its reason, and
    // the export still ends.
    const ExportRun run = exportAndWait(dir.filePath(u"out"_s), u"filename_no"_s);
    EXPECT_TRUE(run.completed);
    // The good photo fails here as well, because there is no folder to write to, which makes four
    // failures instead of three.
    EXPECT_EQ(run.failures.size(), 4);
    QDir(dir.path()).mkdir(u"out"_s);
    const ExportRun second = exportAndWait(dir.filePath(u"out"_s), u"filename_no"_s);
    EXPECT_TRUE(second.completed);
    EXPECT_EQ(second.failures.size(), 3);
    // The file is numbered 2 after its place in the list, although it is the only one written.
    // Failed photos keep their numbers, so names do not shift, and no partial file of a failed
    // photo remains.
    EXPECT_EQ(QDir(dir.filePath(u"out"_s)).entryList(QDir::Files), QStringList{u"good-2.jpg"_s});
    // The count covers photos that were answered, not files written: three failures and one
    // success make 4. Whoever waits for the total relies on this.
    EXPECT_EQ(service.exportNum(), 4);
}

TEST_F(PhotoWorkflowTest, PhotoChangedSinceImportFailsInsteadOfFramingOldMetadata)
{
    // A QDir only holds a path, so it may be set up before the folder itself is made on the next
    // line.
    const QDir source(dir.filePath(u"src"_s));
    QDir(dir.path()).mkdir(u"src"_s);
    const QString replaced = writeCameraJpeg(source, u"replaced.jpg"_s, 640, 480);
    const QString kept = writeCameraJpeg(source, u"kept.jpg"_s, 480, 640);
    importAndWait({replaced, kept});
    // Another program writes a photo of another size under the same name.
    writeCameraJpeg(source, u"replaced.jpg"_s, 320, 200);
    QDir(dir.path()).mkdir(u"out"_s);

    QStringList reasons;
    // The completion is left empty, which the export accepts. The failure callback writes to a
    // local list, so the test has to wait for the whole export before it ends.
    service.exportImagesAsync(dir.filePath(u"out"_s), u"filename_no"_s, {},
                              [&](int, const QString &, const QString &reason) { reasons.append(reason); });
    // This is the service's first export, so a count of 2 cannot be left over from an earlier one
    // and can be read directly.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.exportNum() == 2; }, 60'000));

    // Comparing the whole list checks three things at once: exactly one photo failed, for this
    // reason, and the unchanged photo was not affected.
    EXPECT_EQ(reasons, QStringList{u"changed since import: import again"_s});
    EXPECT_EQ(QDir(dir.filePath(u"out"_s)).entryList(QDir::Files), QStringList{u"kept-2.jpg"_s});
}

// Three folders hold photos of the same name, the third differing only in letter case. It still
// counts as the same name, since on a file system that ignores case it would overwrite the first.
TEST_F(PhotoWorkflowTest, SameNamedPhotosOfOneExportGetDistinctFiles)
{
    for (const QString &card : {u"card1"_s, u"card2"_s, u"card3"_s})
        QDir(dir.path()).mkdir(card);
    importAndWait({writeCameraJpeg(QDir(dir.filePath(u"card1"_s)), u"DSC_0001.JPG"_s, 600, 400),
                   writeCameraJpeg(QDir(dir.filePath(u"card2"_s)), u"DSC_0001.JPG"_s, 400, 600),
                   writeCameraJpeg(QDir(dir.filePath(u"card3"_s)), u"dsc_0001.jpg"_s, 500, 500)});
    QDir(dir.path()).mkdir(u"out"_s);
    const QString today = QDate::currentDate().toString(u"yyyy-MM-dd"_s);
    const QString out = dir.filePath(u"out"_s);
    // The paths are worked out for the list as a whole before anything is written: the first photo
    // keeps the plain name, the next ones get -2 and -3 before their extension, and each keeps its
    // own spelling.
    EXPECT_EQ(service.exportPaths(out, u"datetime_filename"_s, QDate::currentDate()),
              (QStringList{out + u'/' + today + u"-DSC_0001.JPG"_s, out + u'/' + today + u"-DSC_0001-2.JPG"_s,
                           out + u'/' + today + u"-dsc_0001-3.jpg"_s}));

    const ExportRun run = exportAndWait(out, u"datetime_filename"_s);

    EXPECT_TRUE(run.completed);
    EXPECT_TRUE(run.failures.isEmpty());
    // The three widths differ and the default frame leaves the width alone, so the width tells
    // which photo ended up in which file.
    EXPECT_EQ(QImage(out + u'/' + today + u"-DSC_0001.JPG"_s, "JPEG").width(), 600);
    EXPECT_EQ(QImage(out + u'/' + today + u"-DSC_0001-2.JPG"_s, "JPEG").width(), 400);
    EXPECT_EQ(QImage(out + u'/' + today + u"-dsc_0001-3.jpg"_s, "JPEG").width(), 500);
}

TEST_F(PhotoWorkflowTest, NumberedNamesKeepTheirImageExtension)
{
    // The number goes before the last dot only, so holiday.photo.jpeg becomes
    // holiday.photo-12.jpeg. A name without a dot gets it at the end, and so does .jpg, where
    // nothing stands before the dot and the whole text is taken as the name.
    const struct {
        const char *fileName;
        int number;
        const char *expected;
    } cases[] = {
        {"DSC_0001.JPG", 1, "/f/DSC_0001-1.JPG"},
        {"holiday.photo.jpeg", 12, "/f/holiday.photo-12.jpeg"},
        {"no_extension", 3, "/f/no_extension-3"},
        {".jpg", 2, "/f/.jpg-2"},
    };
    for (const auto &test : cases)
        EXPECT_EQ(PhotoExport::exportPath(u"/f"_s, u"filename_no"_s, QDate::currentDate(),
                                           QString::fromUtf8(test.fileName), test.number),
                  QString::fromUtf8(test.expected));
}

TEST_F(PhotoWorkflowTest, FileSizeIsThePhotoFilesOwnSize)
{
    const QString noisy = writeNoisyJpeg(QDir(dir.path()), u"noisy.jpg"_s, 700);
    const QString heif = dir.filePath(u"turned.heic"_s);
    {
        QFile file(heif);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(toByteArray(testing_support::heifFromJpeg(testing_support::makeJpeg(640, 480), 6)));
    }
    // A turned camera photo, a photo of high quality and a HEIF photo (read as a JPEG).
    const QStringList paths = {fixture(u"Nikon D40.jpg"_s), noisy, heif};
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        // The size on disk is the measure. The import may turn or convert the photo in memory, and
        // the size of such a copy must not end up in the record.
        const qint64 size = QFileInfo(path).size();
        const ThumbnailResult imported = ImageUtils::processImageThumbnailBytes(path, PhotoBasicEntity());
        ASSERT_TRUE(imported.error.isEmpty()) << imported.error.toStdString();
        EXPECT_EQ(imported.entity.fileSize, size);
        const ShowInfoList &lines = *imported.entity.showInfoList;
        ASSERT_GE(lines.size(), 2);
        // The check is by position: the file size has to be the second line. Texts are compared as
        // standard strings so that a failed test prints them readably.
        EXPECT_EQ(lines[1].value(u"Label"_s).toStdString(), "fileSize");
        EXPECT_EQ(lines[1].value(u"Value"_s).toStdString(),
                  (convertBytesToXB(size, TrafficLight::mb) + u" MB"_s).toStdString());
    }
}

// The import shrinks each photo while decoding it and turns only the small
// image: every fixture, in every orientation there is, must give the same
// entity and the same thumbnail as turning the whole photo upright first.
TEST_F(PhotoWorkflowTest, ImportFromTheOriginalMatchesTurningTheWholePhotoFirst)
{
    QStringList paths;
    for (const testing_support::ManifestRow &row : testing_support::readManifest())
        paths.append(QString::fromStdString(testing_support::fixturesDir() + "/" + row.path));
    // Orientation 1 means upright, so the generated photos take the seven others, the mirrored
    // ones included.
    for (int orientation = 2; orientation <= 8; ++orientation) {
        const QString path = dir.filePath(u"turned_%1.jpg"_s.arg(orientation));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(toByteArray(
            testing_support::makeJpeg(90, 60, {{"exif-ifd0-Software", "Tool 1.0 (build 7)"}}, orientation)));
        paths.append(path);
    }
    for (const QString &path : std::as_const(paths)) {
        SCOPED_TRACE(path.toStdString());
        const ThumbnailResult now = ImageUtils::processImageThumbnailBytes(path, PhotoBasicEntity());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray original = file.readAll();
        // The slow way that serves as the reference: turn the full photo first, then shrink it. An
        // empty result means the photo could not be turned, and then the import has to report an
        // error as well.
        const ImageBytes upright = ImageExTool::autoRotateImage(original);
        if (upright.isEmpty()) {
            EXPECT_FALSE(now.error.isEmpty());
            continue;
        }
        ASSERT_TRUE(now.error.isEmpty()) << now.error.toStdString();
        const CompressImageResult before = ImageExTool::compressImage(upright.view(), 300, 0, 90);
        // The import also reads what maker notes and XMP add, from the file as it is.
        QVariantMap document = before.srcImageInfoMap;
        document.insert(u"camera"_s, ImageExTool::readCameraDetails(original));
        PhotoBasicEntity expected;
        // The time is taken from the import's own record, so it cannot differ. The size is that of
        // the file's bytes, not of the upright copy, which may be larger or smaller.
        expected.initExifData(document, now.entity.lastModified.value_or(QDateTime()), original.size(), path);

        EXPECT_EQ(now.entity.fileSize, expected.fileSize);
        EXPECT_EQ(*now.entity.showInfoList, *expected.showInfoList);
        EXPECT_EQ(now.entity.width, expected.width);
        EXPECT_EQ(now.entity.height, expected.height);

        const QImage thumbnail = decode(now.thumbnail->toByteArray());
        const QImage reference = decode(before.imageBytes.toByteArray());
        // The loop below reads both images at the same coordinates, so unequal sizes have to stop
        // the test here.
        ASSERT_EQ(thumbnail.size(), reference.size());
        double difference = 0;
        for (int y = 0; y < thumbnail.height(); ++y)
            for (int x = 0; x < thumbnail.width(); ++x)
                difference += std::abs(qGray(thumbnail.pixel(x, y)) - qGray(reference.pixel(x, y)));
        // The size alone cannot tell a quarter turn left from one right, or a mirrored image from
        // a plain one; the pixels can. The mean grey difference may reach nearly 8 of 255, because
        // the two ways shrink and compress differently, while a wrong turn is meant to exceed it.
        EXPECT_LT(difference / (thumbnail.width() * thumbnail.height()), 8.0) << "pixels turned another way";
    }
}

TEST_F(PhotoWorkflowTest, AnEmptyImportStartsNothing)
{
    importAndWait({});
    EXPECT_TRUE(service.imageList().isEmpty());
    EXPECT_EQ(service.selectFileIndex(), -1);
    EXPECT_FALSE(service.isLoading());
    service.resetExportNum();
    // After a reset the count is -1, which differs from the 0 that an export of an empty list ends
    // with.
    EXPECT_EQ(service.exportNum(), -1);
    bool done = false;
    // Selecting a photo that does not exist answers at once with null, before the call returns.
    // The flag becomes true only if the callback ran and got null, so one check covers both.
    service.setSelectFileIndex(0, [&](ImageDetailInfoRef item) { done = item == nullptr; });
    EXPECT_TRUE(done);
    EXPECT_EQ(service.selectFileIndex(), -1);
}

// An export of an empty list never called its completion, so whoever waited
// for it (the export panel's busy state) waited for ever. It completes, once,
// from the event loop, and announces its end like any other export.
TEST_F(PhotoWorkflowTest, AnExportOfAnEmptyListCompletes)
{
    importAndWait({});
    QSignalSpy ended(&service, &PhotoService::exportEnded);
    int completions = 0;
    service.exportImagesAsync(dir.path(), u"filename_no"_s, [&] { ++completions; });
    EXPECT_EQ(completions, 0) << "completed before the call returned";
    EXPECT_TRUE(service.isExporting());
    ASSERT_TRUE(QTest::qWaitFor([&] { return completions > 0; }, 5'000));
    // A second completion would come from the event loop as well, so it gets a moment to show up
    // before the count is checked.
    QTest::qWait(20);
    EXPECT_EQ(completions, 1);
    ASSERT_EQ(ended.size(), 1);
    // The first argument of exportEnded is a list of texts, empty here because no photo was
    // exported.
    EXPECT_TRUE(ended[0][0].toStringList().isEmpty());
    EXPECT_FALSE(service.isExporting());
    EXPECT_EQ(service.exportNum(), 0);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// A new list left currentItem on a photo of the old list, so an edit made
// before the new list's first photo was selected went to a dropped record.
// Photos are added to the list now; clearing it is what drops the old ones.
TEST_F(PhotoWorkflowTest, ANewListAfterClearingLeavesNoPhotoOfTheOldListCurrent)
{
    importAndWait({writeCameraJpeg(QDir(dir.path()), u"old.jpg"_s, 600, 400)});
    // The test keeps its own reference, because it looks at this record again after the list has
    // let go of it.
    const ImageDetailInfoRef old = service.currentItem();
    ASSERT_TRUE(old);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.preview().bytes().has_value(); }, 60'000));
    const QString oldModel = old->borderSettingInfo.cameraModel;

    // A new spy is needed, as the one inside the helper is gone. The helper cannot be used here:
    // the checks below have to run between the start of the import and its end.
    QSignalSpy finished(&service, &PhotoService::importFinished);
    service.clearList();
    service.loadSelectedFiles({writeCameraJpeg(QDir(dir.path()), u"new.jpg"_s, 400, 600)});
    // The event loop has not run since the import started, so no new photo can be selected yet.
    // This is the gap in which an edit could still reach the old photo.
    EXPECT_EQ(service.currentItem(), nullptr);
    EXPECT_EQ(service.currentPhoto(), nullptr);
    EXPECT_FALSE(service.preview().bytes().has_value()) << "the old photo's preview is still shown";
    // With no current photo the edit has to go nowhere: the old record keeps its text and there is
    // nothing to undo.
    service.setFrameText(u"cameraModel"_s, u"typed meanwhile"_s);
    EXPECT_EQ(old->borderSettingInfo.cameraModel, oldModel) << "the edit went to a photo of the old list";
    EXPECT_FALSE(service.undoEdit());

    ASSERT_TRUE(finished.wait(60'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.currentItem() != nullptr; }, 60'000));
    EXPECT_EQ(service.currentItem(), service.imageList().first());
    EXPECT_TRUE(QTest::qWaitFor([&] { return service.preview().bytes().has_value(); }, 60'000));
}

TEST_F(PhotoWorkflowTest, BothNamingSchemesAndTheirFiles)
{
    const QDir source(dir.filePath(u"src"_s));
    QDir(dir.path()).mkdir(u"src"_s);
    importAndWait({writeCameraJpeg(source, u"a.jpg"_s, 600, 400), writeCameraJpeg(source, u"b.JPG"_s, 400, 600),
                   writeCameraJpeg(source, u"c.jpeg"_s, 500, 500)});
    QDir(dir.path()).mkdir(u"numbered"_s);
    QDir(dir.path()).mkdir(u"dated"_s);
    const ExportRun numbered = exportAndWait(dir.filePath(u"numbered"_s), u"filename_no"_s);
    EXPECT_TRUE(numbered.completed);
    EXPECT_EQ(QDir(dir.filePath(u"numbered"_s)).entryList(QDir::Files),
              (QStringList{u"a-1.jpg"_s, u"b-2.JPG"_s, u"c-3.jpeg"_s}));
    // The portrait photo's band is a tenth of its width, 40, so 600 becomes 640.
    EXPECT_EQ(QImage(dir.filePath(u"numbered/b-2.JPG"_s), "JPEG").size(), QSize(400, 640));

    const ExportRun dated = exportAndWait(dir.filePath(u"dated"_s), u"datetime_filename"_s);
    EXPECT_TRUE(dated.completed);
    const QString today = QDate::currentDate().toString(u"yyyy-MM-dd"_s);
    EXPECT_EQ(QDir(dir.filePath(u"dated"_s)).entryList(QDir::Files),
              (QStringList{today + u"-a.jpg"_s, today + u"-b.JPG"_s, today + u"-c.jpeg"_s}));
    // An unknown naming scheme gives an empty path, and in the export below each of the three
    // photos then fails instead of being written under a made-up name.
    EXPECT_EQ(PhotoExport::exportPath(u"/f"_s, u"other"_s, QDate::currentDate(), u"a.jpg"_s, 1), QString());

    const ExportRun unknown = exportAndWait(dir.filePath(u"dated"_s), u"other"_s);
    EXPECT_EQ(unknown.failures.size(), 3);
}

TEST_F(PhotoWorkflowTest, AnEditedPhotoExportsWithTheUsersItems)
{
    importAndWait({writeCameraJpeg(QDir(dir.path()), u"edited.jpg"_s, 1000, 800)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.preview().bytes().has_value(); }, 30'000));
    QDir(dir.path()).mkdir(u"before"_s);
    QDir(dir.path()).mkdir(u"after"_s);
    // Exported before any edit, as the measure for the comparison: the same spots are later looked
    // at in both files.
    exportAndWait(dir.filePath(u"before"_s), u"filename_no"_s);

    // The user drags the model text up onto the photo and edits it.
    const TextWatermarkRef model =
        getTextWatermarkListByKey(service.currentItem()->templateSettingInfo.textWatermarkList, u"cameraModel"_s);
    ASSERT_TRUE(model);
    // The position is in pixels of the full-size frame: the exported file is searched for red text
    // at the same 400, 100.
    model->position = {400, 100};
    model->textStyle.color = Qt::red;
    for (ShowInfoItem &item : *service.currentItem()->borderSettingInfo.basicInfoMapList) {
        if (item[u"Label"_s] == u"cameraModel"_s)
            item[u"Value"_s] = u"MINE"_s;
    }
    // The new value travels in two steps: initData takes it from the list into the border
    // settings, and resetWatermarkData then carries it into the watermark's text. The order
    // matters, since the second step builds on the first.
    service.currentItem()->borderSettingInfo.initData(service.currentItem()->borderSettingInfo.basicInfoMapList);
    PhotoService::resetWatermarkData(service);
    EXPECT_EQ(model->text, u"MINE"_s);
    exportAndWait(dir.filePath(u"after"_s), u"filename_no"_s);

    const QImage before(dir.filePath(u"before/edited-1.jpg"_s), "JPEG");
    const QImage after(dir.filePath(u"after/edited-1.jpg"_s), "JPEG");
    ASSERT_EQ(after.size(), QSize(1000, 890));
    // Counts pixels that are clearly red. JPEG changes colours slightly, so limits are used
    // instead of an exact value, and the limit on green keeps white out. The edges of a QRect are
    // inclusive, and the area has to lie inside the image.
    const auto redPixels = [](const QImage &image, QRect area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) < 80;
        return count;
    };
    const auto darkPixels = [](const QImage &image, QRect area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += qGray(image.pixel(x, y)) < 100;
        return count;
    };
    EXPECT_GT(redPixels(after, QRect(400, 100, 80, 25)), 20);
    EXPECT_EQ(redPixels(before, QRect(400, 100, 80, 25)), 0);
    // The photo is 800 high, so rows from 821 lie in the band below it, where the model text
    // stands by default. The text has to be there before the edit and gone after it, which rules
    // out a copy drawn in both places.
    EXPECT_GT(darkPixels(before, QRect(25, 821, 100, 20)), 20);
    EXPECT_EQ(darkPixels(after, QRect(25, 821, 100, 20)), 0) << "the model text left its default place";
}

TEST_F(PhotoWorkflowTest, ShowFrameToggleAndLayoutOnlyRefresh)
{
    const QString path = writeCameraJpeg(QDir(dir.path()), u"p.jpg"_s, 600, 400);
    importAndWait({path});
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.preview().bytes().has_value(); }, 30'000));
    const QByteArray framed = service.preview().bytes().value_or(QByteArray());

    bool done = false;
    // The first argument asks for a refresh of the layout only. Nothing is drawn again, so the
    // callback runs before the call returns and the preview keeps the same bytes.
    service.createTemplateImageWithSelectItem(true, [&] { done = true; });
    EXPECT_TRUE(done) << "a layout-only refresh finishes at once";
    EXPECT_EQ(service.preview().bytes(), framed);

    service.setShowFrame(false);
    done = false;
    service.createTemplateImageWithSelectItem(false, [&] { done = true; });
    // The file is read off the user-interface thread too.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 30'000));
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    // Without a frame the preview is the photo's file byte for byte, not a newly compressed copy.
    EXPECT_EQ(service.preview().bytes(), file.readAll());

    service.setShowFrame(true);
    done = false;
    service.createTemplateImageWithSelectItem(false, [&] { done = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 30'000));
    // Switching the frame on again has to draw it anew: nine hundredths of 600 is 54, so the
    // height is 454.
    EXPECT_EQ(decode(service.preview().bytes().value_or(QByteArray())).size(), QSize(600, 454));
}

TEST_F(PhotoWorkflowTest, AnOlderPreviewNeverReplacesANewerOne)
{
    // The first photo has 32 times the pixels of the second, so its preview tends to be ready
    // later. That is the order in which an outdated result could replace the current one.
    importAndWait({writeCameraJpeg(QDir(dir.path()), u"big.jpg"_s, 1600, 1200),
                   writeCameraJpeg(QDir(dir.path()), u"small.jpg"_s, 300, 200)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.preview().bytes().has_value(); }, 30'000));
    int finished = 0;
    service.setSelectFileIndex(0, [&](ImageDetailInfoRef) { ++finished; });
    service.setSelectFileIndex(1, [&](ImageDetailInfoRef) { ++finished; });
    // Both requests have to answer, including the one that was overtaken; a caller waiting for it
    // would otherwise hang. Only the result of the later one may be shown.
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished == 2; }, 30'000));
    EXPECT_EQ(service.selectFileIndex(), 1);
    EXPECT_EQ(decode(service.preview().bytes().value_or(QByteArray())).size(), QSize(300, 227));
}

// Issue 26, item 16: a photo that cannot be read said "the engine's
// metadata is not a JSON object: null". The reason names what is wrong with
// the file in words a photographer can act on.
TEST_F(PhotoWorkflowTest, PhotosThatCannotBeReadSayWhyInWordsAPhotographerCanActOn)
{
    const QByteArray whole = toByteArray(testing_support::makeJpeg(640, 480, {{"exif-ifd0-Make", "Lumora"}}));
    QByteArray dnlHeight = whole; // a frame whose height only a DNL marker would give
    const qsizetype sof = dnlHeight.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(sof, 0);
    // After the two marker bytes come two of length and one of sample precision, so the height
    // lies at offsets 5 and 6. Both are set to zero, while the width and all other data stay as
    // they were.
    dnlHeight[sof + 5] = 0;
    dnlHeight[sof + 6] = 0;
    struct Case {
        QString name;
        bool shared; // a shared fixture of that name, else the bytes written here
        QByteArray bytes;
        QString reasonStart;
    };
    // Only the start of the reason is compared, since what follows the colon depends on the
    // damage.
    const QString damaged = u"the photo's data is damaged: "_s;
    const QList<Case> cases = {
        {u"beach.jpg"_s, true, {}, damaged},
        {u"User Comment Encoding.jpg"_s, true, {}, damaged},
        {u"cut_short.jpg"_s, false, whole.left(whole.size() / 2), damaged},
        {u"height_zero.jpg"_s, false, dnlHeight, damaged},
        {u"notes.jpg"_s, false, "not a photo at all\n", u"not a JPEG or HEIF photo"_s},
        {u"empty.jpg"_s, false, QByteArray(), u"not a JPEG or HEIF photo"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QString path = fixture(c.name);
        if (!c.shared) {
            path = dir.filePath(c.name);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.bytes);
        }
        // As the desktop imports: with a thumbnail, so the pixels are decoded.
        const QString error = ImageUtils::processImageThumbnailBytes(path, PhotoBasicEntity()).error;
        EXPECT_TRUE(error.startsWith(c.reasonStart)) << error.toStdString();
        // These words from the old message must not turn up anywhere in the text, not even after a
        // correct start.
        for (const QString &jargon : {u"JSON"_s, u"null"_s, u"engine's metadata"_s})
            EXPECT_FALSE(error.contains(jargon)) << error.toStdString();
    }
}

} // namespace

namespace {

// A template saved in the photographer's folder frames a photo in the window
// and in lumora-batch into the same file.
TEST_F(PhotoWorkflowTest, ASavedTemplateFramesTheSameFileInTheWindowAndInTheBatchProgram)
{
    // The folder is declared before the guard that points the data home at it, so it is removed
    // only after the guard has ended. Both have to last until the batch program has finished, as
    // it reads the template from there.
    QTemporaryDir home;
    const ScopedDataHome dataHome(home.path());
    ASSERT_TRUE(QDir().mkpath(SavedTemplates::folder()));
    {
        QFile file(QDir(SavedTemplates::folder()).filePath(u"night.json"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A side margin of 0.03 of the photo's width is 30 pixels for a photo 1000 wide. The key
        // and the name differ on purpose: the window's photo is given the template by key, the
        // batch program by name.
        file.write(QJsonDocument(QJsonObject{{u"lumoraFrameTemplate"_s, 1},
                                             {u"key"_s, u"savedNightBorder"_s},
                                             {u"name"_s, u"night-border"_s},
                                             {u"basedOn"_s, u"dark-band"_s},
                                             {u"margins"_s, QJsonObject{{u"left"_s, QJsonObject{{u"photoWidth"_s, 0.03}}},
                                                                        {u"top"_s, QJsonObject{{u"photoWidth"_s, 0.03}}},
                                                                        {u"right"_s, QJsonObject{{u"photoWidth"_s, 0.03}}},
                                                                        {u"bottom"_s, QJsonObject{{u"band"_s, 1}}}}},
                                             {u"canvas"_s, u"4:5"_s}})
                       .toJson());
    }
    // The template has to be loaded before a photo can be given its key, so this is a needed step
    // as well as a check.
    ASSERT_EQ(SavedTemplates::loadAll().loaded, 1);
    const QString photo = fixture(u"Nikon D40.jpg"_s);
    if (!QFile::exists(photo))
        GTEST_SKIP() << "fixture missing";
    importAndWait({photo});
    giveTemplate(*service.imageList().first(), {u"savedNightBorder"_s, true});
    const QString windowFolder = dir.filePath(u"window"_s), batchFolder = dir.filePath(u"batch"_s);
    // Only the window's folder is made here. The batch program gets a path that does not exist yet
    // and has to create it itself.
    QDir().mkpath(windowFolder);
    ASSERT_TRUE(exportAndWait(windowFolder, u"filename_no"_s).completed);

    // lumora-batch reads the same folder (this test's data folder, as the window's is).
    QProcess batch;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The template folder lies two levels below the data home, so going up twice gives the value
    // from which the program arrives at the same folder.
    environment.insert(u"XDG_DATA_HOME"_s, QFileInfo(SavedTemplates::folder() + u"/../.."_s).absoluteFilePath());
    batch.setProcessEnvironment(environment);
    batch.start(QStringLiteral(LUMORA_BATCH_PROGRAM),
                {u"--template"_s, u"night-border"_s, u"--naming"_s, u"filename_no"_s, u"-o"_s, batchFolder, photo});
    ASSERT_TRUE(batch.waitForFinished(60'000));
    ASSERT_EQ(batch.exitCode(), 0) << batch.readAllStandardError().toStdString();

    // Returns the bytes of the one file in a folder. With no file the name is empty, the path is
    // the folder itself, opening it fails and the result is empty.
    const auto onlyFile = [](const QString &folder) {
        const QStringList files = QDir(folder).entryList(QDir::Files);
        EXPECT_EQ(files.size(), 1) << folder.toStdString();
        QFile file(QDir(folder).filePath(files.value(0)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray fromWindow = onlyFile(windowFolder), fromBatch = onlyFile(batchFolder);
    // Two empty results would be equal too, so the comparison means something only once this
    // holds.
    ASSERT_FALSE(fromWindow.isEmpty());
    // Compared as a plain truth value, so that a difference does not print both whole files.
    EXPECT_TRUE(fromWindow == fromBatch) << "the window's file and lumora-batch's differ";
    const QSize size = QImage::fromData(fromWindow).size();
    // Width and height are whole pixels, so the ratio can miss 4 to 5 by a little; the tolerance
    // allows for that rounding.
    EXPECT_NEAR(double(size.width()) / size.height(), 4.0 / 5.0, 0.002);
}

} // namespace
