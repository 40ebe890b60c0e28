// ImageExTool against a recording stand-in (argument orders, truncations,
// result rules) and against the real engine.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

#include <thread>

#include "extra/engine_reason.h"
#include "extra/native.h"
#include "recording_engine.h"
#include "test_images.h"
#include "utils/app_logging.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray kInput("\x05payload", 8);

// Every case runs on a thread of its own, so that it gets a fresh instance
// that opens the library named for it.
template <typename Body> void onFreshThread(const char *libraryName, Body body)
{
    // The name has to be set before the worker starts, since the worker's first use of ImageExTool
    // opens the library by it.
    ImageExTool::setLibraryName(QString::fromLatin1(libraryName));
    // An exception that leaves a thread's function ends the process. It is therefore caught in the
    // worker, kept here and thrown again after the join, which is what lets EXPECT_THROW be put
    // around onFreshThread().
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            body();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    worker.join();
    // The default name comes back before the exception is thrown again, so a body that fails does
    // not leave its library to the next test.
    ImageExTool::setLibraryName(QString::fromLatin1(ImageExTool::kDefaultLibraryName));
    if (failure)
        std::rethrow_exception(failure);
}

void onRecordingEngine(std::function<void()> body)
{
    // The answer stands for a photo 3 wide and 2 high with one metadata tag, and for an image of 4
    // bytes. A test that needs a failure or other metadata sets its own answer and calls
    // onFreshThread() directly.
    setRecordingAnswer("{\"exif\":{\"Make\":\"Canon\"},\"format\":\".jpeg\",\"height\":2,\"width\":3}", 4);
    onFreshThread("librecording_engine.so", body);
}

TEST(ImageExToolArguments, CompressImagePassesQualityZeroAsHundred)
{
    for (auto [quality, passed] : {std::pair{0, 100}, std::pair{90, 90}, std::pair{5, 5}}) {
        // The init capture copies the structured binding into the lambda, as C++17 does not allow
        // capturing the binding itself.
        onRecordingEngine([quality = quality] { ImageExTool::compressImage(kInput, 300, 0, quality); });
        EXPECT_STREQ(recordedCall()->name, "compressImage");
        EXPECT_EQ(recordedCall()->size, 8);
        EXPECT_EQ(recordedCall()->firstByte, 5);
        EXPECT_EQ(recordedCall()->a, 300);
        EXPECT_EQ(recordedCall()->b, 0);
        EXPECT_EQ(recordedCall()->c, passed);
    }
}

TEST(ImageExToolArguments, CompositeImagesTakesHeightBeforeWidth)
{
    // The numbers all differ, so swapped arguments would show: 300 is given before 200 and has to
    // arrive as the height.
    onRecordingEngine([] { ImageExTool::compositeImages(kInput, 5, 7, QByteArray("ov"), 300, 200); });
    const RecordedCall &call = *recordedCall();
    EXPECT_EQ(call.size, 8);
    EXPECT_EQ(call.a, 200) << "bgWidth";
    EXPECT_EQ(call.b, 300) << "bgHeight";
    EXPECT_EQ(call.c, 5) << "targetX";
    EXPECT_EQ(call.d, 7) << "targetY";
    EXPECT_EQ(call.e, 0) << "srcX";
    EXPECT_EQ(call.f, 0) << "srcY";
    EXPECT_EQ(call.g, 2) << "overlay length";
}

TEST(ImageExToolArguments, ApplyBlurShadowTruncatesMargins)
{
    // The margins are cut, not rounded: 10.9 arrives as 10, 0.5 as 0 and 20.2 as 20. The last
    // value keeps its fraction, and the two leading integers arrive behind the margins.
    onRecordingEngine([] { ImageExTool::applyBlurShadow(100, 90, 10.9, 0.5, 10.9, 20.2, kInput, 300.5); });
    const RecordedCall &call = *recordedCall();
    EXPECT_EQ(call.a, 10);
    EXPECT_EQ(call.b, 0);
    EXPECT_EQ(call.c, 10);
    EXPECT_EQ(call.d, 20);
    EXPECT_EQ(call.e, 100) << "shadow blur";
    EXPECT_EQ(call.f, 90) << "corner radius";
    EXPECT_FLOAT_EQ(call.real, 300.5f);
}

TEST(ImageExToolArguments, RenderFramedPhotoPassesTheFrameFieldForField)
{
    onRecordingEngine([] {
        FramedPhotoRequest request;
        request.kind = FramedPhotoRequest::Kind::blur;
        request.canvasWidth = 640;
        request.canvasHeight = 480;
        request.photoPosition = QPoint(11, 13);
        request.backgroundBlur = 201.6;
        request.overlayPng = QByteArray("ovl");
        request.overlayPosition = QPoint(17, 19);
        EXPECT_EQ(ImageExTool::renderFramedPhoto(kInput, request).size(), 4);
    });
    const RecordedCall &call = *recordedCall();
    EXPECT_STREQ(call.name, "renderFramedPhoto");
    EXPECT_EQ(call.size, 8);
    EXPECT_EQ(call.firstByte, 5);
    EXPECT_EQ(call.a, 2) << "template";
    EXPECT_EQ(call.b, 640) << "canvas width";
    EXPECT_EQ(call.c, 480) << "canvas height";
    EXPECT_EQ(call.d, 11) << "photo x";
    EXPECT_EQ(call.e, 13) << "photo y";
    EXPECT_EQ(call.f, 17) << "overlay x";
    EXPECT_EQ(call.g, 3) << "overlay length";
    // 201.6 has no exact binary form, so it is compared with the tolerance of a float.
    EXPECT_FLOAT_EQ(call.real, 201.6f);

    // A negative length is the engine's failure. It must give an empty image and fill the error
    // text, without an exception.
    setRecordingAnswer("{}", -1);
    onFreshThread("librecording_engine.so", [] {
        QString error;
        EXPECT_TRUE(ImageExTool::renderFramedPhoto(kInput, {}, &error).isEmpty());
        EXPECT_EQ(error, QStringLiteral("renderFramedPhoto error, failed"));
    });
}

TEST(ImageExToolResults, AdoptsTheImageAndDecodesTheMetadata)
{
    onRecordingEngine([] {
        CompressImageResult result = ImageExTool::compressImage(kInput, 300, 0, 90);
        EXPECT_EQ(result.imageBytes.size(), 4);
        // The first byte shows that the content of the engine's buffer arrives, not just its
        // length.
        EXPECT_EQ(result.imageBytes.data()[0], 7);
        EXPECT_EQ(result.srcImageInfoMap.value("width").toInt(), 3);
        EXPECT_EQ(result.srcImageInfoMap.value("exif").toMap().value("Make").toString(), "Canon");
    });
}

TEST(ImageExToolResults, GivesAnEmptyArrayForALengthBelowOne)
{
    setRecordingAnswer("{}", 0);
    onFreshThread("librecording_engine.so", [] { EXPECT_TRUE(ImageExTool::autoRotateImage(kInput).isEmpty()); });
    setRecordingAnswer("{}", -1);
    onFreshThread("librecording_engine.so", [] {
        EXPECT_NO_THROW(EXPECT_TRUE(ImageExTool::compositeImages(kInput, 0, 0, kInput, 1, 1).isEmpty()));
    });
}

TEST(ImageExToolResults, ThrowsATypeErrorWhenTheMetadataIsNoObject)
{
    // Three of these are valid JSON but no object, and the last is no JSON at all. All four must
    // end in the same error.
    for (const char *metadata : {"null", "[1,2]", "\"text\"", "not json"}) {
        setRecordingAnswer(metadata, 0);
        EXPECT_THROW(onFreshThread("librecording_engine.so", [] { ImageExTool::compressImage(kInput, 300, 0, 90); }),
                     EngineTypeError)
            << metadata;
    }
}

// The engine names its failed step in Chinese; users read it in English, and
// no untranslated fragment reaches them.
TEST(EngineReasonTest, StepsAreInEnglishAndUntranslatedFragmentsLeftOut)
{
    // A known step is replaced by its English wording and the detail after it stays. Unknown
    // Chinese is dropped from around the rest, as in "heif: format", and a general reason takes
    // over when nothing is left. Empty input stays empty.
    const struct {
        QString message;
        QString reason;
    } cases[] = {
        {u"加载图片失败: source: bad seek"_s, u"the image could not be loaded: source: bad seek"_s},
        {u"图片压缩失败: out of memory"_s, u"the image could not be encoded: out of memory"_s},
        {u"AutoRotate 处理失败: x"_s, u"the image could not be turned upright: x"_s},
        {u"无法解码图像: VipsJpeg: Premature end of input file\n"_s,
         u"the image could not be decoded: VipsJpeg: Premature end of input file"_s},
        {u"heif: 不支持的 format"_s, u"heif: format"_s},
        {u"模糊处理耗时"_s, u"the image engine failed"_s},
        {u"plain English"_s, u"plain English"_s},
        {u""_s, u""_s},
    };
    for (const auto &test : cases)
        EXPECT_EQ(readableEngineReason(test.message).toStdString(), test.reason.toStdString())
            << test.message.toStdString();
}

TEST(ImageExToolLoading, ThrowsTheLoaderErrorForAMissingLibrary)
{
    EXPECT_THROW(onFreshThread("libno_such_engine.so", [] { ImageExTool::autoRotateImage(kInput); }), EngineLoadError);
}

TEST(ImageExToolLoading, LogsTheLoadLineOnceInEachThread)
{
    QStringList lines;
    // The sink refers to the local list, so the previous sink must be back before this test
    // returns. The workers run one after the other and are joined, so the list needs no lock.
    LogSink previous = setLogSink([&](const QString &line) { lines << line; });
    onFreshThread(ImageExTool::kDefaultLibraryName, [] {
        ImageExTool::instance();
        ImageExTool::instance();
    });
    onFreshThread(ImageExTool::kDefaultLibraryName, [] { ImageExTool::instance(); });
    setLogSink(previous);
    QRegularExpression pattern(
        R"(^FINE: \d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}: ImageExTool: DynamicLibrary load complete!$)");
    // Two calls in the first thread give one line and the second thread gives another, two in
    // total.
    ASSERT_EQ(lines.size(), 2);
    for (const QString &line : lines)
        EXPECT_TRUE(pattern.match(line).hasMatch()) << line.toStdString();
}

TEST(ImageExToolRealEngine, ThumbnailsARealPhoto)
{
    testing_support::Bytes photo = testing_support::readFixture("Canon EOS 1000D.jpg");
    QByteArray bytes(reinterpret_cast<const char *>(photo.data()), qsizetype(photo.size()));
    ImageBytes upright = ImageExTool::autoRotateImage(bytes);
    ASSERT_FALSE(upright.isEmpty());
    CompressImageResult thumbnail = ImageExTool::compressImage(upright, 300, 0, 90);
    // The metadata describes the image handed in, here the upright one, and not the thumbnail. The
    // thumbnail's height follows from its width: 3888 * 300 / 2592 = 450.
    EXPECT_EQ(thumbnail.srcImageInfoMap.value("width").toInt(), 2592);
    EXPECT_EQ(thumbnail.srcImageInfoMap.value("height").toInt(), 3888);
    EXPECT_EQ(thumbnail.srcImageInfoMap.value("exif").toMap().value("Make").toString(), "Canon");
    testing_support::ImageInfo info = testing_support::inspect(
        reinterpret_cast<const uint8_t *>(thumbnail.imageBytes.data()), size_t(thumbnail.imageBytes.size()));
    EXPECT_EQ(info.width, 300);
    EXPECT_EQ(info.height, 450);
}

TEST(ImageExToolRealEngine, AnswersBadInputWithoutCrashing)
{
    // The length is given because the last byte is zero; without it the array would end after four
    // bytes.
    QByteArray fiveBytes("\xFF\xD8\xFF\xE0\x00", 5);
    // Unreadable input makes compressImage() throw, as there is no metadata object to return,
    // while the calls below answer with an empty image.
    EXPECT_THROW(ImageExTool::compressImage(fiveBytes, 300, 0, 90), EngineTypeError);
    EXPECT_TRUE(ImageExTool::autoRotateImage(fiveBytes).isEmpty());
    EXPECT_TRUE(ImageExTool::autoRotateImage(QByteArray()).isEmpty());
    EXPECT_TRUE(ImageExTool::applyBlurShadow(1, 1, 1, 1, 1, 1, QByteArray(), 1).isEmpty());
    EXPECT_TRUE(ImageExTool::compositeImages(fiveBytes, 0, 0, fiveBytes, 100000, 100000).isEmpty());
}

} // namespace
