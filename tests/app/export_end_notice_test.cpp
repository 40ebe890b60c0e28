// The desktop export's end notice names the photos written under a new name
// because a file the program did not frame stood at their name.

#include <gtest/gtest.h>

#include <QDate>

#include "desktop_test_harness.h"
#include "test_images.h"
#include "view/export_configuration.h"

using namespace desktop_test;

namespace {

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The camera's file at an output name was replaced without a word; it is
// kept, and the end notice says which name the photo got instead.
TEST_F(DesktopTest, AFileThatIsNotTheProgramsOwnIsReplacedSaysTheEndNotice)
{
    importAndWait(makePhotos(2));
    QDir(dir.path()).mkdir(u"out"_s);
    const QString today = QDate::currentDate().toString(u"yyyy-MM-dd"_s);
    const QString taken = writeCameraJpeg(QDir(dir.filePath(u"out"_s)), today + u"-p0.jpg"_s, 320, 240);
    const QByteArray before = contentOf(taken);
    folderAnswer = dir.filePath(u"out"_s);

    DialogAnswer answer(u"confirmButton"_s);
    home().exportConfiguration()->startExport();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.answered(); }, 30'000));

    EXPECT_TRUE(answer.message().startsWith(S::current().messageExportSuccess())) << answer.message().toStdString();
    EXPECT_TRUE(answer.message().contains(S::current().messageExportKeptFiles())) << answer.message().toStdString();
    EXPECT_TRUE(answer.message().contains(today + u"-p0.jpg → "_s + today + u"-p0-2.jpg"_s))
        << answer.message().toStdString();
    EXPECT_FALSE(answer.message().contains(u"-p1"_s)) << answer.message().toStdString();
    EXPECT_EQ(contentOf(taken), before);
    EXPECT_TRUE(QFile::exists(dir.filePath(u"out/"_s + today + u"-p0-2.jpg"_s)));
    EXPECT_TRUE(QFile::exists(dir.filePath(u"out/"_s + today + u"-p1.jpg"_s)));
}

// A place name drawn into the frame says where the photo was taken, whatever
// the file's metadata keeps: an export without location says so at its end.
TEST_F(DesktopTest, APlaceNameDrawnWithoutLocationIsWarnedOf)
{
    importAndWait(makePhotos(1));
    folderAnswer = dir.filePath(u"out"_s);
    for (const ExportMetadata metadata : {ExportMetadata::noLocation, ExportMetadata::all}) {
        service().imageList().first()->borderSettingInfo.customTextList.clear();
        auto place = std::make_shared<CustomText>();
        place->type = CustomText::kTypeAddress;
        place->text = u"Rome, Lazio, Italy"_s;
        service().imageList().first()->borderSettingInfo.customTextList.append(place);
        ExportOptions options;
        options.metadata = metadata;
        service().setExportOptions(options);

        DialogAnswer answer(u"confirmButton"_s);
        home().exportConfiguration()->startExport();
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.answered(); }, 30'000));
        EXPECT_EQ(answer.message().contains(S::current().messagePlaceDrawnWithoutLocation()),
                  metadata == ExportMetadata::noLocation)
            << answer.message().toStdString();
    }
    service().setExportOptions({});
}

} // namespace
