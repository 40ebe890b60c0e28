// The window answers at once: previews are decoded on a worker at the size
// the view shows, a photo seen before comes back without a new render, the
// selection shows before the preview, 100% shows the frame's own pixels, and
// the photo strip keeps its tiles' size while an import fills it.

#include <QGraphicsPixmapItem>
#include <QScrollBar>

#include "common/common_widget.h"
#include "desktop_test_harness.h"
#include "service/photo_service.h"
#include "view/photo_editor.h"
#include "view/photo_list.h"

using namespace desktop_test;

namespace {

class WindowResponsivenessTest : public DesktopTest {
protected:
    PhotoEditor &editor() { return *home().photoEditor(); }

    // The editor shows the selected photo's own framed preview.
    bool previewShown()
    {
        const PhotoPreview &preview = service().preview();
        return editor().previewPicture() && preview.photo() == service().getSelectItem() &&
               !preview.isPending(service().getSelectItem());
    }
};

TEST_F(WindowResponsivenessTest, PreviewArrivesFromAWorkerAtTheViewsSizeNotAtFullSize)
{
    window.resize(1200, 800);
    QTest::qWait(50);
    importAndWait({writeCameraJpeg(QDir(dir.path()), u"big.jpg"_s, 4000, 3000)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return previewShown(); }, 30'000));
    // The items lie on the frame's full-size pixels ...
    const QSize full = decode(service().preview().bytes().value_or(QByteArray())).size();
    EXPECT_EQ(editor().previewSize(), QSizeF(full));
    // ... but what was decoded and turned into a pixmap fits the view.
    const QSize shown = editor().previewPicture()->pixmap().size();
    const QSize view = editor().viewport()->maximumViewportSize() * editor().devicePixelRatioF();
    EXPECT_LE(shown.width(), view.width());
    EXPECT_LE(shown.height(), view.height());
    EXPECT_LT(shown.width(), full.width() / 2);
    // The same picture as the full-size frame shows, shrunk.
    const QImage fullScaled = decode(service().preview().bytes().value_or(QByteArray()))
                                  .scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                  .convertToFormat(QImage::Format_RGB32);
    const QImage picture = editor().previewPicture()->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    double difference = 0;
    int samples = 0;
    for (int y = 2; y < shown.height() - 2; y += 13) {
        for (int x = 2; x < shown.width() - 2; x += 13) {
            const QRgb a = fullScaled.pixel(x, y), b = picture.pixel(x, y);
            difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            ++samples;
        }
    }
    EXPECT_LT(difference / (3.0 * samples), 4.0);
    // Drawn over the frame's whole extent.
    const QRectF covered = editor().previewPicture()->sceneBoundingRect();
    EXPECT_NEAR(covered.width(), full.width(), 1);
    EXPECT_NEAR(covered.height(), full.height(), 1);
}

TEST_F(WindowResponsivenessTest, ReturningToASeenPhotoNeedsNoNewRender)
{
    importAndWait(makePhotos(3));
    service().setSelectFileIndex(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return previewShown(); }, 30'000));
    const int renders = service().preview().renderCount();
    const qint64 firstPicture = service().preview().viewImage().cacheKey();

    // Back to the first photo and again to the second: both shown at once.
    for (const int index : {0, 1}) {
        service().setSelectFileIndex(index);
        EXPECT_TRUE(previewShown()) << "photo " << index << " is shown without waiting";
    }
    EXPECT_EQ(service().preview().renderCount(), renders);
    EXPECT_EQ(service().preview().viewImage().cacheKey(), firstPicture);

    // A frame that changed is rendered anew.
    service().setTemplate(u"templateAroundBoder"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return previewShown(); }, 30'000));
    EXPECT_EQ(service().preview().renderCount(), renders + 1);
}

TEST_F(WindowResponsivenessTest, AClickShowsTheSelectionBeforeThePreviewIsReady)
{
    importAndWait(makePhotos(3));
    PhotoList &list = *home().photoList();
    PhotoTile *tile = list.tiles().value(2);
    ASSERT_TRUE(tile);
    // The click is handled; no answer of a worker has been taken yet.
    QTest::mouseClick(tile, Qt::LeftButton);
    EXPECT_TRUE(tile->isSelectedTile());
    EXPECT_FALSE(list.tiles()[0]->isSelectedTile());
    EXPECT_EQ(service().selectFileIndex(), 2);
    EXPECT_TRUE(service().preview().isPending(service().getSelectItem()));
    // Meanwhile the photo's thumbnail stands in for its preview.
    EXPECT_TRUE(editor().isShowingPlaceholder());
    ASSERT_TRUE(QTest::qWaitFor([&] { return previewShown(); }, 30'000));
    EXPECT_FALSE(editor().isShowingPlaceholder());
}

TEST_F(WindowResponsivenessTest, ActualPixelsViewMapsOneFramePixelToOneDevicePixel)
{
    window.resize(1200, 800);
    // Random pixels: any resampling changes them.
    importAndWait({writeNoisyJpeg(QDir(dir.path()), u"noise.jpg"_s, 1600)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return previewShown(); }, 30'000));
    ZoomableImageWidget &view = *editor().viewport();
    auto *label = editor().findChild<QLabel *>(u"actualPixelsLabel"_s);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), u"100%"_s);
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_TRUE(view.isShowingActualPixels());
    EXPECT_DOUBLE_EQ(view.transform().m11() * view.devicePixelRatioF(), 1.0);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return editor().detailPicture() && editor().detailPicture()->isVisible(); }, 10'000));
    QTest::qWait(50);

    const QImage frame = decode(service().preview().bytes().value_or(QByteArray())).convertToFormat(QImage::Format_RGB32);
    const QImage screen = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect inner = view.viewport()->rect().adjusted(50, 50, -50, -50);
    int compared = 0;
    int differing = 0;
    for (int y = inner.top(); y < inner.bottom(); y += 7) {
        for (int x = inner.left(); x < inner.right(); x += 7) {
            const QPointF scene = view.mapToScene(QPoint(x, y));
            const QPoint pixel(int(std::floor(scene.x() - PhotoEditor::kCanvasPadding)),
                               int(std::floor(scene.y() - PhotoEditor::kCanvasPadding)));
            if (!frame.rect().contains(pixel))
                continue;
            ++compared;
            const QColor a = frame.pixelColor(pixel);
            const QColor b = screen.pixelColor(QPoint(x, y) * int(screen.devicePixelRatio()));
            if (std::abs(a.red() - b.red()) > 2 || std::abs(a.green() - b.green()) > 2 ||
                std::abs(a.blue() - b.blue()) > 2)
                ++differing;
        }
    }
    ASSERT_GT(compared, 1000);
    EXPECT_EQ(differing, 0) << "of " << compared << " pixels compared";

    // A zoom step leaves it; Fit shows the whole frame again.
    editor().fit();
    EXPECT_FALSE(view.isShowingActualPixels());
    EXPECT_EQ(editor().zoomLabel(), u"100%"_s);
}

TEST_F(WindowResponsivenessTest, PlaceholdersKeepTheirTileSizeWhileAnImportFillsTheStrip)
{
    window.resize(1000, 700);
    QStringList paths;
    const QString one = writeCameraJpeg(QDir(dir.path()), u"one.jpg"_s, 64, 48);
    for (int i = 0; i < 200; ++i) {
        const QString copy = dir.filePath(u"p%1.jpg"_s.arg(i));
        QFile::copy(one, copy);
        paths.append(copy);
    }
    QSignalSpy finished(&service(), &PhotoService::importFinished);
    service().loadSelectedFiles(paths);
    PhotoList &list = *home().photoList();
    // The strip makes its tiles once the import first announces itself, and
    // lays them out; most of them still wait for their thumbnails then.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return list.tiles().size() == 200 && list.tiles().last()->width() > 0; }, 30'000));
    int placeholders = 0;
    for (PhotoTile *tile : list.tiles()) {
        ASSERT_EQ(tile->width(), 120) << "tile " << tile->index();
        placeholders += service().photoAt(tile->index())->thumbnail.imageBytes ? 0 : 1;
    }
    EXPECT_GT(placeholders, 0) << "measured while the import runs";
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.scrollArea()->horizontalScrollBar()->maximum() > 0; }, 5000))
        << "the strip scrolls";
    ASSERT_TRUE(finished.wait(60'000));
    for (PhotoTile *tile : list.tiles())
        ASSERT_EQ(tile->width(), 120) << "tile " << tile->index();
}

} // namespace
