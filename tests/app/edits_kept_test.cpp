// Every edit the photographer makes is kept: a moved or scaled logo, the
// photos and their edits when more photos are chosen, undo across Apply to
// all, and the texts of a band that never print over each other. Widget
// tests on the offscreen platform.

#include <QFile>
#include <QLineF>
#include <QLineEdit>

#include "common/common_widget.h"
#include "desktop_test_harness.h"
#include "model/frame_templates.h"
#include "service/frame_layout.h"
#include "utils/text_layout.h"
#include "view/border_settings.h"
#include "view/photo_editor.h"
#include "view/template_settings.h"

using namespace desktop_test;

namespace {

class EditsKeptTest : public DesktopTestInTestFolder {
protected:
    BorderSettings &panel() { return *home().findChild<BorderSettings *>(); }
    TemplateSettings &templates() { return *home().templateSettings(); }
    ImageDetailInfo &current() { return *service().currentItem(); }

    void typeInto(QLineEdit *field, const QString &text)
    {
        field->selectAll();
        QTest::keyClicks(field, text);
    }

    // Selects the photo at index with the arrow keys, as the photographer
    // does, and waits for its preview.
    void goTo(int index)
    {
        if (service().selectFileIndex() == index)
            return;
        // The selection announces once its preview is ready.
        QSignalSpy announced(&service(), &PhotoService::changed);
        while (service().selectFileIndex() != index)
            QTest::keyClick(&window, Qt::Key_Right);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !announced.isEmpty() && service().preview().bytes().has_value(); }, 30'000));
        ASSERT_EQ(service().currentItem(), service().imageList()[index]);
    }

    CustomMovedWidget *overlayOf(const DrawComponent *item)
    {
        for (CustomMovedWidget *overlay : home().photoEditor()->overlays()) {
            if (overlay->item().get() == item)
                return overlay;
        }
        return nullptr;
    }

    // Drags the item's overlay in the photo editor by movement preview pixels.
    void drag(const DrawComponent *item, QPointF movement)
    {
        CustomMovedWidget *overlay = overlayOf(item);
        ASSERT_NE(overlay, nullptr);
        overlay->onDragStart();
        overlay->dragBy(movement);
    }

    QWidget *button(QWidget *parent, const QString &name) { return parent->findChild<QWidget *>(name); }

    // Chooses photos with the Select Photo button and waits for their import.
    void selectPhotos(const QStringList &paths)
    {
        photoAnswer = paths;
        QSignalSpy finished(&service(), &PhotoService::importFinished);
        QTest::mouseClick(button(home().exportConfiguration(), u"selectPhotoButton"_s), Qt::LeftButton);
        if (finished.isEmpty())
            finished.wait(30'000);
    }
};

// ---------------------------------------------------------------- the logo

class MovedOrScaledLogoTest : public EditsKeptTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(MovedOrScaledLogoTest, AMovedAndScaledLogoIsKeptOnReturnAndInTheExport)
{
    const QDir folder(dir.path());
    const std::map<std::string, std::string> camera = {{"exif-ifd0-Make", GetParam()}};
    importAndWait(
        {writeCameraJpeg(folder, u"a.jpg"_s, 640, 480, camera), writeCameraJpeg(folder, u"b.jpg"_s, 640, 480, camera)});
    ASSERT_EQ(current().templateSettingInfo.logoPaintInfoList.size(), 1);
    const LogoPaintInfo defaultLogo = *current().templateSettingInfo.logoPaintInfoList[0];

    LogoPaintInfoRef logo = current().templateSettingInfo.logoPaintInfoList[0];
    service().selectItem(logo.get());
    typeInto(panel().styleEditor()->logoScaleInput()->field(), u"1.6"_s);
    drag(logo.get(), {-60, -15});
    const LogoPaintInfo edited = *logo;
    ASSERT_EQ(edited.scale, 1.6);
    ASSERT_NE(edited.position, defaultLogo.position);
    ASSERT_GT(edited.width, defaultLogo.width);

    goTo(1);
    goTo(0);
    ASSERT_EQ(current().templateSettingInfo.logoPaintInfoList.size(), 1);
    logo = current().templateSettingInfo.logoPaintInfoList[0];
    EXPECT_EQ(logo->position, edited.position);
    EXPECT_EQ(logo->scale, 1.6);
    EXPECT_EQ(logo->width, edited.width);
    EXPECT_EQ(logo->height, edited.height);
    // The preview shows it there...
    CustomMovedWidget *overlay = overlayOf(logo.get());
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->itemSize().width() > 0, true);
    // ... and the export draws it there.
    const FrameRenderJob exported = service().prepareTemplateImage(current(), true);
    ASSERT_EQ(exported.items.logos.size(), 1);
    EXPECT_EQ(exported.items.logos[0].position, edited.position);
    EXPECT_EQ(exported.items.logos[0].bytes, edited.imageBytes);
}

INSTANTIATE_TEST_SUITE_P(Makers, MovedOrScaledLogoTest, ::testing::Values("Canon", "LEICA CAMERA AG", "SONY"));

TEST_F(EditsKeptTest, AMovedDividerLineIsKeptOnReturn)
{
    importAndWait(makePhotos(2));
    const LineInfoRef line = current().templateSettingInfo.lineInfoList.value(0);
    ASSERT_TRUE(line);
    drag(line.get(), {-30, 0});
    const QPointF moved = line->position;
    goTo(1);
    goTo(0);
    ASSERT_EQ(current().templateSettingInfo.lineInfoList.size(), 1);
    EXPECT_EQ(current().templateSettingInfo.lineInfoList[0]->position, moved);
}

// ---------------------------------------------------------------- Select Photo

TEST_F(EditsKeptTest, SelectPhotoAddsToTheListAndKeepsEveryEdit)
{
    const QStringList paths = makePhotos(3);
    selectPhotos({paths[0]});
    ASSERT_TRUE(QTest::qWaitFor([&] { return service().preview().bytes().has_value(); }, 30'000));
    const ImageDetailInfoRef first = service().imageList().value(0);
    typeInto(panel().field(u"cameraModel"_s), u"edited"_s);

    // The same photo again (its path written another way, and through a
    // link), with a new one: only the new one is added.
    const QString link = dir.filePath(u"link.jpg"_s);
    ASSERT_TRUE(QFile::link(paths[0], link));
    selectPhotos({dir.path() + u"/./p0.jpg"_s, paths[1], link});
    ASSERT_EQ(service().imageList().size(), 2);
    EXPECT_EQ(service().imageList()[0], first);
    EXPECT_EQ(service().imageList()[1]->file, paths[1]);
    EXPECT_EQ(first->borderSettingInfo.cameraModel, u"edited"_s);
    // The photo added is shown; the edited one has kept its text and history.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service().currentItem() == service().imageList()[1]; }, 30'000));
    goTo(0);
    EXPECT_EQ(panel().field(u"cameraModel"_s)->text(), u"edited"_s);
    EXPECT_TRUE(home().photoEditor()->undoButton()->isEnabled());

    // Only the same photo again: nothing changes, the edit stays on screen.
    selectPhotos({paths[0]});
    EXPECT_EQ(service().imageList().size(), 2);
    EXPECT_EQ(service().currentItem(), first);
    EXPECT_EQ(panel().field(u"cameraModel"_s)->text(), u"edited"_s);
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(first->borderSettingInfo.cameraModel, u"Canon EOS R5"_s) << "undo still reaches the photo's edits";
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);

    // Dropped photos are added too, after the question.
    {
        QSignalSpy finished(&service(), &PhotoService::importFinished);
        DialogAnswer yes(u"confirmButton"_s);
        drop({paths[1], paths[2]});
        ASSERT_TRUE(QTest::qWaitFor([&] { return yes.answered(); }, 5000));
        ASSERT_TRUE(finished.wait(30'000));
    }
    ASSERT_EQ(service().imageList().size(), 3);
    EXPECT_EQ(first->borderSettingInfo.cameraModel, u"edited"_s);

    // Going to the new photo and back keeps the edit.
    goTo(2);
    goTo(0);
    EXPECT_EQ(current().borderSettingInfo.cameraModel, u"edited"_s);
    EXPECT_EQ(getTextWatermarkListByKey(current().templateSettingInfo.textWatermarkList, u"cameraModel"_s)->text,
              u"edited"_s);
}

TEST_F(EditsKeptTest, ClearListAsksBeforeDroppingEditedPhotos)
{
    QWidget *clear = button(&home(), u"clearListButton"_s);
    ASSERT_NE(clear, nullptr);
    EXPECT_TRUE(clear->isVisible());
    EXPECT_EQ(qobject_cast<QPushButton *>(clear)->text(), u"Clear list"_s);

    // No edited photo: cleared at once. (A question would hold the click
    // until it is answered: one that shows is closed and noted.)
    importAndWait(makePhotos(2));
    auto asked = std::make_shared<bool>(false);
    QTimer::singleShot(500, &window, [asked] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            *asked = true;
            dialog->close();
        }
    });
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_TRUE(service().imageList().isEmpty());
    QTest::qWait(600);
    EXPECT_FALSE(*asked);
    EXPECT_EQ(service().selectFileIndex(), -1);
    EXPECT_FALSE(service().preview().bytes().has_value());

    // An edited photo: asked first, kept on Cancel, dropped on Confirm.
    importAndWait(makePhotos(2));
    typeInto(panel().field(u"cameraModel"_s), u"edited"_s);
    {
        DialogAnswer no(u"cancelButton"_s);
        QTest::mouseClick(clear, Qt::LeftButton);
        ASSERT_TRUE(no.answered());
        EXPECT_EQ(no.message(),
                  u"Are you sure you want to clear the photo list? The edits of its photos will be lost."_s);
    }
    ASSERT_EQ(service().imageList().size(), 2);
    EXPECT_EQ(current().borderSettingInfo.cameraModel, u"edited"_s);
    {
        DialogAnswer yes(u"confirmButton"_s);
        QTest::mouseClick(clear, Qt::LeftButton);
        ASSERT_TRUE(yes.answered());
    }
    EXPECT_TRUE(service().imageList().isEmpty());
    EXPECT_EQ(service().currentItem(), nullptr);
    EXPECT_FALSE(home().photoEditor()->undoButton()->isEnabled());

    // The list fills again from nothing: its first photo is selected.
    importAndWait(makePhotos(1));
    EXPECT_EQ(service().selectFileIndex(), 0);
    EXPECT_EQ(current().borderSettingInfo.cameraModel, u"Canon EOS R5"_s);
}

TEST_F(EditsKeptTest, ClearingTheListDuringAnImportDropsItsAnswers)
{
    const QStringList paths = makePhotos(6);
    service().loadSelectedFiles(paths);
    service().clearList();
    EXPECT_FALSE(service().isLoading());
    QTest::qWait(500);
    EXPECT_TRUE(service().imageList().isEmpty());
    EXPECT_EQ(service().selectFileIndex(), -1);
    importAndWait({paths[0]});
    EXPECT_EQ(service().imageList().size(), 1);
}

// ---------------------------------------------------------------- undo after Apply to all

TEST_F(EditsKeptTest, ApplyToAllIsOneUndoStepOnEveryPhotoItChanges)
{
    importAndWait(makePhotos(4)); // P, Q, R and S, never edited
    const ImageDetailInfoRef p = service().imageList()[0];
    PhotoEditor &editor = *home().photoEditor();
    const TextWatermarkRef text = getTextWatermarkListByKey(p->templateSettingInfo.textWatermarkList, u"cameraModel"_s);
    drag(text.get(), {20, 0});
    const QPointF afterFirst = text->position;
    drag(text.get(), {0, -20});
    const QPointF afterSecond = text->position;
    ASSERT_NE(afterFirst, afterSecond);

    // R: a template change undone leaves a redo step.
    goTo(2);
    templates().chooseTemplate(u"templateGaussianBlur"_s);
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(current().templateSettingInfo.selectValue(), u"templateBottomNormal"_s);
    ASSERT_TRUE(service().editHistory().canRedo(service().imageList()[2]));

    // Q: the white border, given to all.
    goTo(1);
    templates().chooseTemplate(u"templateAroundBoder"_s);
    {
        DialogAnswer yes(u"confirmButton"_s);
        templates().applyToAll();
        ASSERT_TRUE(yes.answered());
    }

    // P: one undo gives back the second drag, then the first; redo goes forward again.
    goTo(0);
    EXPECT_EQ(current().templateSettingInfo.selectValue(), u"templateAroundBoder"_s);
    EXPECT_TRUE(editor.undoButton()->isEnabled());
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(current().templateSettingInfo.selectValue(), u"templateBottomNormal"_s);
    const auto modelPosition = [&] {
        return getTextWatermarkListByKey(p->templateSettingInfo.textWatermarkList, u"cameraModel"_s)->position;
    };
    // Positions pass through the preview's scale: equal to a fraction of a pixel.
    EXPECT_LT(QLineF(modelPosition(), afterSecond).length(), 0.01);
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_LT(QLineF(modelPosition(), afterFirst).length(), 0.01);
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(current().templateSettingInfo.selectValue(), u"templateAroundBoder"_s);
    EXPECT_FALSE(editor.redoButton()->isEnabled());

    // R: Apply to all was a new action, so the undone blur card cannot come back.
    goTo(2);
    EXPECT_FALSE(editor.redoButton()->isEnabled());
    EXPECT_FALSE(service().redoEdit());
    EXPECT_EQ(current().templateSettingInfo.selectValue(), u"templateAroundBoder"_s);

    // S, never edited: Apply to all can be undone there too.
    goTo(3);
    EXPECT_TRUE(editor.undoButton()->isEnabled());
    QTest::mouseClick(editor.undoButton(), Qt::LeftButton);
    EXPECT_EQ(current().templateSettingInfo.selectValue(), u"templateBottomNormal"_s);
    EXPECT_FALSE(editor.undoButton()->isEnabled());

    // Q, whose template it was, has only its own template change to undo.
    goTo(1);
    EXPECT_TRUE(service().undoEdit());
    EXPECT_FALSE(service().undoEdit());
    QTest::qWait(100);
}

TEST_F(EditsKeptTest, AnyNewEditDropsThePhotosRedoSteps)
{
    importAndWait(makePhotos(1));
    PhotoEditor &editor = *home().photoEditor();
    typeInto(panel().field(u"cameraModel"_s), u"typed"_s);
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(editor.redoButton()->isEnabled());
    // A move, even one that reaches the photo without a drag's start.
    const TextWatermarkRef lens =
        getTextWatermarkListByKey(current().templateSettingInfo.textWatermarkList, u"lensModel"_s);
    service().moveItem(lens.get(), lens->position + QPointF(5, 5));
    EXPECT_FALSE(editor.redoButton()->isEnabled());
    EXPECT_FALSE(service().redoEdit());
    EXPECT_EQ(current().borderSettingInfo.cameraModel, u"Canon EOS R5"_s);
}

TEST_F(EditsKeptTest, ApplyToAllLeavesThePhotosItDoesNotChangeAlone)
{
    importAndWait(makePhotos(3));
    goTo(1);
    goTo(2);
    goTo(0);
    {
        DialogAnswer yes(u"confirmButton"_s);
        templates().applyToAll();
        ASSERT_TRUE(yes.answered());
    }
    for (const ImageDetailInfoRef &photo : std::as_const(service().imageList()))
        EXPECT_FALSE(service().editHistory().canUndo(photo)) << photo->file.toStdString();
}

// ---------------------------------------------------------------- texts that print over each other

struct CrowdedBandCase {
    const char *name;
    std::map<std::string, std::string> camera; // for a generated photo
    const char *fixture;                       // or a real photo
};

class CrowdedBandTest : public EditsKeptTest, public ::testing::WithParamInterface<CrowdedBandCase> {};

const QString kLongBrand = u"EASTMAN KODAK COMPANY OF ROCHESTER NEW YORK"_s;

// The rectangle a text covers where it is drawn.
QRectF areaOf(const QString &text, const TextStyle &style, QPointF position)
{
    return QRectF(position, measureText(text, style));
}

void expectNoOverprint(const FrameRenderJob &job, const QString &templateKey)
{
    const FrameGeometry &g = job.geometry;
    const QRectF frame(0, 0, g.frameWidth, g.frameHeight);
    QList<std::pair<QString, QRectF>> areas;
    for (const WatermarkSnapshot::Text &text : job.items.texts) {
        if (!text.text.isEmpty())
            areas.append({text.text, areaOf(text.text, text.style, text.position)});
    }
    for (const WatermarkSnapshot::Image &logo : job.items.logos) {
        QImage image;
        image.loadFromData(logo.bytes);
        areas.append({u"logo"_s, QRectF(logo.position, image.size())});
    }
    ASSERT_FALSE(areas.isEmpty());
    // Side by side, texts keep a little room between them: they must not touch.
    const double gap = 0.01 * g.frameWidth;
    const auto withRoom = [gap](const QRectF &area) { return area.adjusted(-gap / 2, 0, gap / 2, 0); };
    for (qsizetype i = 0; i < areas.size(); ++i) {
        const auto &[name, area] = areas[i];
        EXPECT_TRUE(frame.contains(area))
            << templateKey.toStdString() << ": " << name.toStdString() << " leaves the frame";
        for (qsizetype j = i + 1; j < areas.size(); ++j) {
            EXPECT_FALSE(withRoom(area).intersects(withRoom(areas[j].second)))
                << templateKey.toStdString() << ": " << name.toStdString() << " overprints "
                << areas[j].first.toStdString();
        }
    }
}

TEST_P(CrowdedBandTest, TextsOfOneBandNeverPrintOverEachOther)
{
    const CrowdedBandCase &band = GetParam();
    QString path;
    if (band.fixture) {
        path = QStringLiteral(LUMORA_FIXTURES_DIR "/photos/") + QString::fromUtf8(band.fixture);
        if (!QFile::exists(path))
            GTEST_SKIP() << "fixture missing: " << path.toStdString();
    } else {
        path = writeCameraJpeg(QDir(dir.path()), u"crowded.jpg"_s, 1200, 800, band.camera);
    }
    importAndWait({path});
    for (const QString &templateKey : frameTemplateKeys()) {
        service().setTemplate(templateKey);
        if (frameTemplateFor(templateKey).spec.hasLineSwitches())
            service().setTemplateOptions({templateKey, true, true, true}); // every text of the band shown
        ASSERT_TRUE(QTest::qWaitFor([&] { return service().preview().bytes().has_value(); }, 30'000));
        // The preview's items...
        FrameRenderJob preview = service().prepareTemplateImage(current(), false);
        preview.items = WatermarkSnapshot::of(current());
        expectNoOverprint(preview, templateKey);
        // ... and the export's.
        expectNoOverprint(service().prepareTemplateImage(current(), true), templateKey);
    }
    // A text shortened to fit is still whole in its field and its record.
    for (const char *key : {"cameraModel", "lensModel"}) {
        const QString whole = current().borderSettingInfo.textOf(QString::fromUtf8(key));
        EXPECT_EQ(panel().field(QString::fromUtf8(key))->text(), whole);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, CrowdedBandTest,
    ::testing::Values(
        CrowdedBandCase{"LongBrand", {{"exif-ifd0-Make", kLongBrand.toStdString()}}, nullptr},
        CrowdedBandCase{"LongModel",
                        {{"exif-ifd0-Model", "Canon EOS 5D Mark IV Limited Anniversary Edition With Grip And Kit"}},
                        nullptr},
        CrowdedBandCase{"LongLens",
                        {{"exif-ifd2-LensModel", "RF24-105mm F4-7.1 IS STM Macro Zoom With A Very Long Description"}},
                        nullptr},
        CrowdedBandCase{"LongEverything",
                        {{"exif-ifd0-Make", kLongBrand.toStdString()},
                         {"exif-ifd0-Model", "KODAK EASYSHARE Touch Camera, M5370 Limited Anniversary Edition"},
                         {"exif-ifd2-LensModel", "A Very Long Lens Name That Goes On And On 24-70mm f/2.8"}},
                        nullptr},
        CrowdedBandCase{"KodakEasyShareM5370", {}, "Kodak Easyshare M5370.jpg"},
        CrowdedBandCase{"KonicaQM100", {}, "Konica Q-M100 (1).jpg"}),
    [](const ::testing::TestParamInfo<CrowdedBandCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- every layout on every shape of photo

struct PhotoShapeCase {
    const char *name;
    QSize size;          // a photo made in the test, with camera fields
    const char *fixture; // or a camera photo
};

class EveryLayoutTest : public EditsKeptTest, public ::testing::WithParamInterface<PhotoShapeCase> {};

TEST_P(EveryLayoutTest, FramesHaveTheTemplatesSizeAndTheirItemsStayInsideApart)
{
    const PhotoShapeCase &shape = GetParam();
    QString path;
    if (shape.fixture) {
        path = QStringLiteral(LUMORA_FIXTURES_DIR "/photos/") + QString::fromUtf8(shape.fixture);
        if (!QFile::exists(path))
            GTEST_SKIP() << "fixture missing: " << path.toStdString();
    } else {
        path = writeCameraJpeg(QDir(dir.path()), u"shape.jpg"_s, shape.size.width(), shape.size.height());
    }
    importAndWait({path});
    const int w = *current().basicEntity.width, h = *current().basicEntity.height;
    for (const FrameTemplateInfo &frameTemplate : frameTemplates()) {
        SCOPED_TRACE(frameTemplate.key().toStdString());
        service().setTemplate(frameTemplate.key());
        if (frameTemplate.spec.hasLineSwitches())
            service().setTemplateOptions({frameTemplate.key(), true, true, true});
        const FrameRenderJob job = service().prepareTemplateImage(current(), true);
        const FrameGeometry &g = job.geometry;
        // The template's size: the photo and its margins, those left of,
        // above and right of it rounded up to the photo's block grid (at
        // most 15 pixels more each), padded to the canvas's ratio.
        const FrameTemplateSpec &spec = frameTemplate.spec;
        const FrameLength::Sides sides{w, h, g.barHeight};
        const QSize content(w + spec.left.pixels(sides) + spec.right.pixels(sides),
                            h + spec.top.pixels(sides) + spec.bottom.pixels(sides));
        EXPECT_EQ(QSize(g.photoWidth, g.photoHeight), QSize(w, h));
        EXPECT_GE(g.frameWidth, content.width());
        EXPECT_GE(g.frameHeight, content.height());
        if (spec.canvas.isFree()) {
            EXPECT_LE(g.frameWidth, content.width() + 2 * 15);
            EXPECT_LE(g.frameHeight, content.height() + 15);
        } else {
            EXPECT_NEAR(double(g.frameWidth) / g.frameHeight, double(spec.canvas.width) / spec.canvas.height,
                        2.0 / std::min(g.frameWidth, g.frameHeight));
        }
        EXPECT_TRUE(QRect(0, 0, g.frameWidth, g.frameHeight).contains(QRect(g.photoX, g.photoY, w, h)));
        expectNoOverprint(job, frameTemplate.key());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, EveryLayoutTest,
    ::testing::Values(PhotoShapeCase{"Landscape", {}, "Nikon D5000.jpg"},
                      PhotoShapeCase{"Portrait", {}, "Canon EOS 7D.jpg"}, PhotoShapeCase{"Square", {1200, 1200}, nullptr},
                      PhotoShapeCase{"Panorama", {3000, 1000}, nullptr}, PhotoShapeCase{"Tiny", {160, 120}, nullptr},
                      PhotoShapeCase{"FortyFiveMegapixels", {8256, 5504}, nullptr}),
    [](const ::testing::TestParamInfo<PhotoShapeCase> &info) { return std::string(info.param.name); });

// Two layouts of the same size that differ in their background alone (the
// white band and the dark band) each get their own preview.
TEST_F(EditsKeptTest, ALayoutThatDiffersOnlyInItsBackgroundGetsItsOwnPreview)
{
    importAndWait(makePhotos(1));
    // The preview shows the band's corner in the colour wanted, in time.
    const auto showsBand = [&](const QString &templateKey, const std::function<bool(QColor)> &wanted) {
        service().setTemplate(templateKey);
        return QTest::qWaitFor(
            [&] {
                const QImage shown = QImage::fromData(service().preview().bytes().value_or(QByteArray()));
                return !shown.isNull() && shown.height() > 480 &&
                       wanted(shown.pixelColor(2, shown.height() - 2));
            },
            10'000);
    };
    const auto white = [](QColor colour) { return colour.lightness() > 240; };
    const auto black = [](QColor colour) { return colour.lightness() < 15; };
    EXPECT_TRUE(showsBand(u"templateBottomNormal"_s, white));
    EXPECT_TRUE(showsBand(u"templateDarkBand"_s, black));
    EXPECT_TRUE(showsBand(u"templateBottomNormal"_s, white));
}

// The Template Settings panel changes the template's look for the photo:
// the canvas, the band's height and the background, each an undo step and
// each shown in the preview.
TEST_F(EditsKeptTest, TheTemplatesLookIsChangedInThePanelShownAndUndone)
{
    importAndWait(makePhotos(1));
    const auto preview = [&] { return QImage::fromData(service().preview().bytes().value_or(QByteArray())); };
    const double bandShare = frameTemplateFor(current().templateSettingInfo.selectValue()).spec.bandLandscape;

    templates().setCanvas(u"1:1"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview().width() == preview().height(); }, 10'000));
    templates().setBandHeight(200);
    EXPECT_EQ(service().prepareTemplateImage(current(), false).geometry.barHeight, int(640 * bandShare * 2));
    templates().setBackground(QColor(0x20, 0x40, 0x80));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QImage shown = preview();
            return !shown.isNull() && shown.pixelColor(1, 1).blue() > 0x70 && shown.pixelColor(1, 1).red() < 0x30;
        },
        10'000));
    EXPECT_EQ(templates().canvasDropdown()->value(), u"1:1"_s);

    for (int step = 0; step < 3; ++step)
        QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(current().templateSettingInfo.tweaks, FrameTweaks{});
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview().width() == 640 && preview().height() > 480; }, 10'000));
    EXPECT_EQ(templates().canvasDropdown()->value(), u"free"_s);
}

// "Apply this look to all" gives the other photos the current photo's
// template and look; each keeps its own texts and custom texts, and one undo
// gives a photo back what it had.
TEST_F(EditsKeptTest, ApplyThisLookToAllKeepsEachPhotosTexts)
{
    importAndWait(makePhotos(2));
    goTo(1);
    typeInto(panel().field(u"cameraModel"_s), u"second body"_s);
    ASSERT_TRUE(service().addCustomText(u"text"_s));
    const ImageDetailInfoRef second = service().imageList()[1];
    const qsizetype customTexts = second->borderSettingInfo.customTextList.size();
    ASSERT_EQ(customTexts, 1);

    goTo(0);
    templates().chooseTemplate(u"templateDarkBand"_s);
    templates().setCanvas(u"4:5"_s);
    {
        DialogAnswer yes(u"confirmButton"_s);
        templates().applyLookToAll();
        ASSERT_TRUE(yes.answered());
    }
    EXPECT_EQ(second->templateSettingInfo.selectValue(), u"templateDarkBand"_s);
    ASSERT_TRUE(second->templateSettingInfo.tweaks.canvas);
    EXPECT_EQ(*second->templateSettingInfo.tweaks.canvas, (CanvasRatio{4, 5}));
    EXPECT_EQ(second->borderSettingInfo.cameraModel, u"second body"_s);
    EXPECT_EQ(second->borderSettingInfo.customTextList.size(), customTexts);

    goTo(1);
    const FrameRenderJob job = service().prepareTemplateImage(current(), true);
    bool modelShown = false;
    for (const WatermarkSnapshot::Text &text : job.items.texts)
        modelShown = modelShown || text.text == u"second body"_s;
    EXPECT_TRUE(modelShown) << "the photo's own model text in the new look";
    EXPECT_NEAR(double(job.geometry.frameWidth) / job.geometry.frameHeight, 0.8, 0.01);

    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(current().templateSettingInfo.selectValue(), u"templateBottomNormal"_s);
    EXPECT_EQ(current().templateSettingInfo.tweaks, FrameTweaks{});
    EXPECT_EQ(current().borderSettingInfo.customTextList.size(), customTexts);
}

TEST_F(EditsKeptTest, ATypedTextTooLongForItsRoomIsSetSmallerThenShortened)
{
    importAndWait(makePhotos(1));
    const TextWatermarkRef model =
        getTextWatermarkListByKey(current().templateSettingInfo.textWatermarkList, u"cameraModel"_s);
    const double fullSize = *model->textStyle.fontSize;
    typeInto(panel().field(u"cameraModel"_s), u"Canon EOS R5 Mark II"_s);
    EXPECT_EQ(model->text, u"Canon EOS R5 Mark II"_s);
    EXPECT_EQ(*model->textStyle.fontSize, fullSize);

    // Far too long: at the smallest size, ending in an ellipsis.
    typeInto(panel().field(u"cameraModel"_s), u"Canon EOS R5"_s + u" Mark II"_s.repeated(20));
    EXPECT_TRUE(model->text.endsWith(QChar(0x2026))) << model->text.toStdString();
    EXPECT_NEAR(*model->textStyle.fontSize, 0.6 * fullSize, 0.01);
    EXPECT_EQ(current().borderSettingInfo.cameraModel, u"Canon EOS R5"_s + u" Mark II"_s.repeated(20));
}

} // namespace
