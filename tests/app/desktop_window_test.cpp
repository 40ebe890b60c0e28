// The desktop application driven through its real widgets, offscreen: drops,
// arrow keys, closing, the export panel, the photo editor, the number input,
// the language switch and the settings dialog.

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>

#include <sys/stat.h>

#include "common/common_panel.h"
#include "common/common_widget.h"
#include "desktop_test_harness.h"
#include "host_arguments.h"
#include "model/camera_logo_store.h"
#include "service/user_settings.h"
#include "utils/constant.h"
#include "view/basic_info.h"
#include "view/border_settings.h"
#include "view/dialog/base_dialog.h"
#include "view/dialog/basic_setting_dialog.h"
#include "view/export_configuration.h"
#include "view/home.h"
#include "view/photo_editor.h"
#include "view/photo_list.h"
#include "view/template_settings.h"

using namespace Qt::Literals::StringLiterals;
using namespace desktop_test;

namespace {

// The same five paths are dropped three times and answered in turn with Cancel, a click beside the
// box and Confirm. Three of them count: 1.jpg, 2.JPG and 3.jpe, so the ending is compared without
// regard to case; 4.png and 5.jpg.txt fall out, the latter because only its last ending matters.
// None of the paths exists, so the count goes by name alone.
TEST_F(DesktopTest, DroppingAsksToImportOnlyTheJpegs)
{
    const QStringList photos = {u"/a/1.jpg"_s, u"/a/2.JPG"_s, u"/a/3.jpe"_s, u"/a/4.png"_s, u"/a/5.jpg.txt"_s};
    {
        // The answer object is made before the drop. It polls through timers, so it finds the
        // dialog whether the drop returns at once or blocks in the dialog's own event loop. It
        // must outlive the wait below, because its timers hold a pointer to it.
        DialogAnswer answer(u"cancelButton"_s);
        drop(photos);
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.answered(); }, 5000));
        EXPECT_EQ(answer.message(), u"Are you sure you want to import 3 files?"_s);
    }
    EXPECT_TRUE(service().imageList().isEmpty());
    {
        // This clicks at (2, 2) of the dialog widget, which therefore has to reach beyond its
        // visible box. The click counts as answered as soon as it is sent, whatever the dialog
        // does with it.
        DialogAnswer answer(u"outside"_s);
        drop(photos);
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.answered(); }, 5000));
        // The short wait runs whatever the click has queued, so an import wrongly started by it
        // would show in the list checked next.
        QTest::qWait(20);
    }
    EXPECT_TRUE(service().imageList().isEmpty()) << "a click beside the dialog is no answer";
    {
        DialogAnswer answer(u"confirmButton"_s);
        drop(photos);
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.answered(); }, 5000));
    }
    // The list holds its entries as soon as the question is confirmed, before loading ends, and in
    // the order of the drop. That is why index 1 is 2.JPG.
    ASSERT_EQ(service().imageList().size(), 3);
    EXPECT_EQ(service().imageList()[1]->file, u"/a/2.JPG"_s);
    // The files cannot be read, but loading must still come to an end. Waiting for it also keeps
    // the import from running into the fixture's teardown.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !service().isLoading(); }, 10'000));
}

// "Open with Lumora" and `lumora PATH...`: the photos named, and the photos
// of folders named, are imported without a question; what cannot be read is
// left out.
TEST_F(DesktopTest, OpeningPathsImportsFilesAndFoldersWithoutAsking)
{
    // This writes p0.jpg and p1.jpg, but only p1.jpg is named below. p0.jpg lies in the same
    // folder and must not be imported, which shows that naming a file does not bring in its
    // neighbours.
    const QStringList photos = makePhotos(2);
    QDir(dir.path()).mkdir(u"folder"_s);
    writeCameraJpeg(QDir(dir.filePath(u"folder"_s)), u"b.jpg"_s, 320, 240);
    writeCameraJpeg(QDir(dir.filePath(u"folder"_s)), u"a.JPEG"_s, 320, 240);
    // The link has a photo's name but leads to a device that delivers zeros without end. Reading
    // it to its end would never finish, so it has to be left out before it is read.
    QFile::link(u"/dev/zero"_s, dir.filePath(u"folder/zero.jpg"_s));
    QSignalSpy finished(&service(), &PhotoService::importFinished);

    // One call mixes a file, a folder and a path that does not exist. The missing one must neither
    // stop the others nor leave an entry in the list.
    app->openPhotos({photos[1], dir.filePath(u"folder"_s), dir.filePath(u"missing.jpg"_s)});

    ASSERT_TRUE(finished.wait(30'000));
    QStringList imported;
    for (const ImageDetailInfoRef &photo : std::as_const(service().imageList()))
        imported.append(QFileInfo(photo->file).fileName());
    // The order is that of the arguments, and within the folder that of the names: a.JPEG comes
    // before b.jpg although b.jpg was written first.
    EXPECT_EQ(imported, (QStringList{u"p1.jpg"_s, u"a.JPEG"_s, u"b.jpg"_s}));
}

// A dropped folder is looked into, and its photos are counted for the same question that dropped
// files get. Of the three names, 1.jpg and 2.heic count and notes.txt does not, which gives 2.
TEST_F(DesktopTest, DroppingAFolderAsksToImportItsPhotos)
{
    QDir(dir.path()).mkdir(u"folder"_s);
    for (const QString &name : {u"1.jpg"_s, u"2.heic"_s, u"notes.txt"_s}) {
        QFile file(dir.filePath(u"folder/"_s + name));
        // Opening for writing is enough to create the file, which stays empty. The count in the
        // question is thus shown to need no readable picture.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    DialogAnswer answer(u"cancelButton"_s);
    drop({dir.filePath(u"folder"_s)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.answered(); }, 5000));
    EXPECT_EQ(answer.message(), u"Are you sure you want to import 2 files?"_s);
}

// While the settings dialog is open, a shade widget covers the whole window, and it is gone once
// the dialog closes.
TEST_F(DesktopTest, SystemSettingsDimTheWindowLikeThePrompts)
{
    window.resize(1200, 800);
    window.show();
    home().openSettings();
    QWidget *dialog = nullptr;
    // The lambda stores the active modal widget in dialog while it tests it, so the pointer is set
    // for the checks below as soon as the wait succeeds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = QApplication::activeModalWidget()) != nullptr; }, 5000));
    const auto *shade = window.findChild<QWidget *>(u"settingsShade"_s);
    ASSERT_TRUE(shade);
    EXPECT_TRUE(shade->isVisible());
    // The shade is a child of the window, so its geometry is in the window's own coordinates and
    // can be compared with rect(), which starts at (0, 0).
    EXPECT_EQ(shade->geometry(), window.rect());
    dialog->close();
    // Hiding the shade would not do: findChild also finds hidden widgets, so the wait ends only
    // when the shade has been deleted or taken out of the window.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.findChild<QWidget *>(u"settingsShade"_s); }, 5000));
}

// The toolkit's own file dialog keeps its light background: its texts must
// not take the light grey the dark panels use.
TEST_F(DesktopTest, FileDialogTextsStandOutFromTheirBackground)
{
    // Relative luminance as WCAG defines it: each channel is first made linear, then the three are
    // weighted by how bright the eye sees them. Black gives 0 and white gives 1.
    const auto luminance = [](const QColor &colour) {
        const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
    };
    // The WCAG contrast ratio, with the lighter colour on top so that the order of the arguments
    // does not matter. Black on white gives (1 + 0.05) / (0 + 0.05) = 21, two equal colours give
    // 1. The limit of 4.5 used below is the standard's minimum for text of normal size.
    const auto contrast = [&](const QColor &a, const QColor &b) {
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    QFileDialog dialog(&window);
    // Only the dialog built from the toolkit's widgets has child labels and fields whose palettes
    // can be read.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    const QList<QWidget *> widgets = dialog.findChildren<QWidget *>();
    int checked = 0;
    for (QWidget *widget : widgets) {
        // A widget gets its final palette from the style and style sheet when it is polished.
        // Without this call, one that has not been shown yet could still report colours from
        // before that.
        widget->ensurePolished();
        const QPalette palette = widget->palette();
        // Labels without text are passed over, since they have no letters whose contrast could
        // matter.
        if (auto *label = qobject_cast<QLabel *>(widget); label && !label->text().isEmpty()) {
            EXPECT_GE(contrast(palette.color(QPalette::WindowText), palette.color(QPalette::Window)), 4.5)
                << label->text().toStdString();
            ++checked;
        } else if (qobject_cast<QLineEdit *>(widget)) {
            EXPECT_GE(contrast(palette.color(QPalette::Text), palette.color(QPalette::Base)), 4.5);
            ++checked;
        }
    }
    // Without this count the test would pass even if the dialog had no matching widgets and the
    // loop compared nothing.
    EXPECT_GE(checked, 3) << "the dialog's labels and its file name field were looked at";
    dialog.close();
}

// When none of the dropped files is a JPEG, there is nothing to ask about: a notice names the
// accepted formats instead, and confirming it imports nothing.
TEST_F(DesktopTest, DroppingOnlyOtherFilesShowsTheFileTypeNotice)
{
    DialogAnswer answer(u"confirmButton"_s);
    drop({u"/a/1.png"_s, u"/a/2.gif"_s});
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.answered(); }, 5000));
    EXPECT_EQ(answer.message(), u"Only JPEG, JPG, and JPE file formats are supported."_s);
    EXPECT_TRUE(service().imageList().isEmpty());
}

// The selected index is -1 while the list is empty, and an arrow key leaves it so. With three
// photos the keys go round: Left from 0 gives 2, Right from 2 gives 0, and Right again gives 1.
TEST_F(DesktopTest, ArrowKeysWrapAndDoNothingWithoutPhotos)
{
    window.show();
    QTest::keyClick(&window, Qt::Key_Right);
    EXPECT_EQ(service().selectFileIndex(), -1);

    importAndWait(makePhotos(3));
    // An import into an empty list selects its first photo. The steps below, and importAndWait's
    // wait for a preview, build on that.
    ASSERT_EQ(service().selectFileIndex(), 0);
    QTest::keyClick(&window, Qt::Key_Left);
    EXPECT_EQ(service().selectFileIndex(), 2);
    QTest::keyClick(&window, Qt::Key_Right);
    EXPECT_EQ(service().selectFileIndex(), 0);
    QTest::keyClick(&window, Qt::Key_Right);
    EXPECT_EQ(service().selectFileIndex(), 1);
    // A text field does not take the arrows either.
    auto *field = home().exportConfiguration()->savePathField();
    // The focus is moved into the save path field first. The arrow sent to that field still has to
    // move the selection from 1 to 2, so the window handles the key before the field can use it
    // for its cursor.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Right);
    EXPECT_EQ(service().selectFileIndex(), 2);
    QTest::qWait(200);
}

// The selected photo's tile is in view, wholly.
bool selectedTileInView(PhotoList &list, int selected)
{
    QWidget *viewport = list.scrollArea()->viewport();
    PhotoTile *tile = list.tiles().value(selected);
    // value() gives a null pointer for an index without a tile, so a photo whose tile is not there
    // yet counts as not in view and the callers' waits go on.
    if (!tile)
        return false;
    // Mapping to the viewport takes the scroll position into account. contains() asks for the
    // whole rectangle, so a tile cut off at the edge does not count.
    const QRect shown(tile->mapTo(viewport, QPoint(0, 0)), tile->size());
    return viewport->rect().contains(shown);
}

// Forty photos make the strip far longer than the window. Each key must both select the right
// photo and scroll its tile fully into view.
TEST_F(DesktopTest, PhotoListScrollsToTheSelectedPhotoAndTakesPageKeys)
{
    window.resize(1000, 700);
    window.show();
    importAndWait(makePhotos(40));
    PhotoList &list = *home().photoList();
    ASSERT_EQ(list.tiles().size(), 40);
    for (PhotoTile *tile : list.tiles())
        ASSERT_EQ(tile->width(), list.tiles()[0]->width()) << "every tile keeps its size; the strip scrolls";
    // A maximum above 0 means that there is something to scroll. Otherwise every tile would be in
    // view at all times and the checks below would prove nothing.
    ASSERT_GT(list.scrollArea()->horizontalScrollBar()->maximum(), 0);

    list.setFocus();
    // A page is the number of whole tiles that fit the viewport: 950 pixels with tiles of 120
    // would give 7. The lower bound of 1 keeps a page step from being 0 when the viewport is
    // narrower than one tile.
    const int perPage = std::max(1, list.scrollArea()->viewport()->width() / list.tiles()[0]->width());
    struct Step {
        Qt::Key key;
        int selected;
    };
    // The steps build on one another, so their order matters. Unlike the arrow keys, the page keys
    // stop at the ends: PageDown at 39 stays at 39 and PageUp at 0 stays at 0. Two pages from the
    // start must still lie within the 40 photos for the fourth step to hold.
    for (const Step &step : {Step{Qt::Key_End, 39}, Step{Qt::Key_Home, 0}, Step{Qt::Key_PageDown, perPage},
                             Step{Qt::Key_PageDown, 2 * perPage}, Step{Qt::Key_PageUp, perPage}, Step{Qt::Key_End, 39},
                             Step{Qt::Key_PageDown, 39}, Step{Qt::Key_Home, 0}, Step{Qt::Key_PageUp, 0}}) {
        QTest::keyClick(&list, step.key);
        EXPECT_EQ(service().selectFileIndex(), step.selected) << "key " << step.key;
        // The index changes at once but the strip may take time to scroll, so the position is
        // waited for while the index is checked directly.
        EXPECT_TRUE(QTest::qWaitFor([&] { return selectedTileInView(list, step.selected); }, 5000))
            << "key " << step.key;
    }
    // Selected any other way (the arrow keys, the service) it comes into view too.
    service().setSelectFileIndex(30);
    EXPECT_TRUE(QTest::qWaitFor([&] { return selectedTileInView(list, 30); }, 5000));
    QTest::keyClick(&window, Qt::Key_Left);
    EXPECT_TRUE(QTest::qWaitFor([&] { return selectedTileInView(list, 29); }, 5000));
    QTest::qWait(200);
}

// Cancel and the close mark both leave the window open and the process running. Only Confirm ends
// it, with code 0. The fixture has replaced exitProcess by a function that stores the code, so the
// test program itself goes on.
TEST_F(DesktopTest, ClosingAsksAndOnlyConfirmEndsTheProcess)
{
    window.show();
    for (const QString &button : {u"cancelButton"_s, u"closeMark"_s}) {
        DialogAnswer answer(button);
        window.close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.answered(); }, 5000)) << button.toStdString();
        EXPECT_EQ(answer.message(), u"Are you sure you want to exit the application?"_s);
        // The window has to be still there after the answer has been dealt with, so queued events
        // get a moment to run before the checks.
        QTest::qWait(20);
        EXPECT_TRUE(window.isVisible());
        EXPECT_FALSE(exitCode.has_value());
    }
    DialogAnswer answer(u"confirmButton"_s);
    window.close();
    // Here the wait is for the exit code and not for the click, because the end of the process may
    // come some time after the answer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return exitCode.has_value(); }, 5000));
    EXPECT_EQ(*exitCode, 0);
    EXPECT_FALSE(window.isVisible());
}

// Closing in the middle of an import must first let the running work end, then stop the engine
// once, and only then end the process. A stop that came earlier would take the engine away from
// workers still using it.
TEST_F(DesktopTest, CloseConfirmedDuringAnImportWaitsForTheWorkersBeforeTheEngineStops)
{
    window.show();
    QStringList photos;
    for (int i = 0; i < 10; ++i)
        photos.append(writeCameraJpeg(QDir(dir.path()), u"big%1.jpg"_s.arg(i), 2400, 1600));
    int engineStops = 0;
    // It starts as true, so the check below also fails if the shutdown function is never called.
    bool workersRanAtStop = true;
    // The engine's shutdown is replaced by a probe that counts its calls and notes, at that very
    // moment, whether the service still has work running.
    service().setEngineShutdown([&] {
        ++engineStops;
        workersRanAtStop = service().hasRunningWork();
    });
    service().loadSelectedFiles(photos);
    // Ten photos of 2400 x 1600 keep the import busy long enough. This makes sure that it really
    // runs when the window is closed, since otherwise the test would check nothing.
    ASSERT_TRUE(service().isLoading());
    DialogAnswer answer(u"confirmButton"_s);
    window.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return exitCode.has_value(); }, 30'000));
    EXPECT_EQ(engineStops, 1) << "the view asks the service, which stops the engine once";
    EXPECT_FALSE(workersRanAtStop);
    EXPECT_TRUE(service().isShutDown());
    // Nothing more is started, and answers still queued change nothing.
    service().loadSelectedFiles({photos[0]});
    // After the shutdown a further load is ignored: the list keeps its ten entries and does not
    // get an eleventh.
    EXPECT_EQ(service().imageList().size(), photos.size());
    QTest::qWait(100);
    EXPECT_FALSE(service().hasRunningWork());
}

// The export belongs to the service and not to the panel, so it has to survive the panel's
// deletion. Its end is then announced by the panel that took the old one's place.
TEST_F(DesktopTest, LanguageChangeDuringAnExportReportsItsEndOnTheNewPanel)
{
    window.show();
    importAndWait(makePhotos(6));
    folderAnswer = dir.path();
    home().exportConfiguration()->startExport();
    // exportNum() is -1 while no export is shown and counts the finished photos from 0 once one
    // runs. Checking for 0 right after the start shows that the language changes in the middle of
    // the export.
    ASSERT_EQ(service().exportNum(), 0) << "the export runs";
    // The language change deletes the panel that started the export.
    service().setSystemLocale({u"zh"_s, u"CN"_s});
    DialogAnswer answer(u"confirmButton"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.answered(); }, 30'000));
    // S::current() is read after the switch, so the expected text is the Chinese one. A notice in
    // the language the export was started in would fail.
    EXPECT_EQ(answer.message(), S::current().messageExportSuccess());
    EXPECT_EQ(service().exportNum(), -1) << "confirming the notice resets the progress";
}

// The line is followed through three cases that could leave old numbers on it: a notice closed by
// its mark, a notice left open, and a list that gets shorter while an export still runs.
TEST_F(DesktopTest, ExportProgressLineNeverPassesAHundredPercent)
{
    window.show();
    importAndWait(makePhotos(3));
    folderAnswer = dir.path();
    ExportConfiguration &panel = *home().exportConfiguration();
    // Runs one export to its end and answers its notice with the named button. A failure is
    // reported with the button's name, because the helper cannot end the test itself.
    const auto exportAndAnswer = [&](const QString &button) {
        DialogAnswer answer(button);
        panel.startExport();
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.answered(); }, 30'000)) << button.toStdString();
    };
    // The end notice closed by its close mark: the old numbers go all the same.
    exportAndAnswer(u"closeMark"_s);
    QTest::qWait(20);
    EXPECT_EQ(panel.progressText(), QString());
    EXPECT_EQ(service().exportNum(), -1);

    // A notice left open while new photos come: the line starts over.
    {
        // The spy is created before the export starts, so the end signal cannot be missed.
        QSignalSpy ended(&service(), &PhotoService::exportEnded);
        panel.startExport();
        ASSERT_TRUE(ended.wait(30'000));
    }
    // Nobody has answered the notice yet, so the finished export's numbers must still stand on the
    // line.
    EXPECT_TRUE(panel.progressText().contains(u"3/3"_s)) << panel.progressText().toStdString();
    if (QWidget *notice = QApplication::activeModalWidget())
        notice->close();
    // Photos are added to the list: two new ones make five.
    importAndWait({writeCameraJpeg(QDir(dir.path()), u"new0.jpg"_s, 640, 480),
                   writeCameraJpeg(QDir(dir.path()), u"new1.jpg"_s, 640, 480)});
    EXPECT_EQ(panel.progressText(), QString()) << "an import resets the line";
    // An export of five photos still running when the list is cleared and
    // two photos come: never past 100 %.
    {
        // The export works on the five photos it was started with, although the list is cleared
        // and filled with two others in the meantime.
        QSignalSpy ended(&service(), &PhotoService::exportEnded);
        panel.startExport();
        service().clearList();
        service().loadSelectedFiles({writeCameraJpeg(QDir(dir.path()), u"later0.jpg"_s, 640, 480),
                                     writeCameraJpeg(QDir(dir.path()), u"later1.jpg"_s, 640, 480)});
        ASSERT_TRUE(ended.wait(30'000));
    }
    // All five photos are counted as exported, while the list now holds two. Taken as they are,
    // the numbers would give 5 / 2 = 250 %; the line must stop at 100.0% and 2/2.
    EXPECT_EQ(service().exportNum(), 5);
    EXPECT_TRUE(panel.progressText().contains(u"100.0%"_s)) << panel.progressText().toStdString();
    EXPECT_TRUE(panel.progressText().contains(u"2/2"_s)) << panel.progressText().toStdString();
    if (QWidget *notice = QApplication::activeModalWidget())
        notice->close();
    // The notice was closed directly or may not have opened yet, so the count is put back to its
    // idle value here rather than left to an answer.
    service().resetExportNum();
}

// Runs onShow whenever a prompt dialog is about to show.
class PromptShowWatcher : public QObject {
public:
    // The callback may use the test's local variables by reference, so a watcher has to be
    // declared after the things it uses; it is then destroyed before them.
    explicit PromptShowWatcher(std::function<void()> onShow) : _onShow(std::move(onShow))
    {
        // A filter on the application object sees the events of every object in the program,
        // before the object itself gets them. QObject takes the filter away when the watcher is
        // destroyed.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only dialogs of type BaseDialog count, so the main window and tooltips do not trigger
        // the callback.
        if (event->type() == QEvent::Show && qobject_cast<BaseDialog *>(watched))
            _onShow();
        // Returning false lets the event go on to the dialog, which could not show itself properly
        // otherwise.
        return false;
    }

private:
    std::function<void()> _onShow;
};

// When the end notice opens, the line behind it must already read 4/4. If the notice came before
// the panel's last update, the user would see 3/4 behind it for as long as the notice stays open.
TEST_F(DesktopTest, ExportProgressLineEndsAtAHundredPercentWhenTheEndNoticeOpens)
{
    window.show();
    importAndWait(makePhotos(4));
    folderAnswer = dir.path();
    ExportConfiguration &panel = *home().exportConfiguration();
    // The notice shows the window behind it as it is when the notice opens.
    QStringList shownAtNotice;
    // The text is read during the Show event, so it is what the panel says at the moment of
    // opening and not what it says after later updates.
    PromptShowWatcher watcher([&] { shownAtNotice.append(panel.progressText()); });
    DialogAnswer notice(u"confirmButton"_s);
    panel.startExport();
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice.answered(); }, 30'000));
    EXPECT_EQ(notice.message(), u"Export completed!"_s);
    // Joining the entries checks the number of notices too: a second one would add " | " and
    // another line to the text.
    EXPECT_EQ(shownAtNotice.join(u" | "_s).toStdString(), "100.0% completed, exporting image 4/4 ...");
}

// The end notice names each photo that was not written, with its reason:
// the first five, and how many more.
TEST_F(DesktopTest, TheEndNoticeSaysWhichPhotosWereRefusedAndWhy)
{
    window.show();
    // One refused photo stays below the notice's limit of five names, and seven go beyond it, so
    // both forms of the message are checked.
    for (const int refused : {1, 7}) {
        SCOPED_TRACE(refused);
        // One photo more than is to be refused: the first one stays as it was imported and must be
        // exported without being named.
        const QStringList photos = makePhotos(refused + 1);
        importAndWait(photos);
        for (const QString &photo : photos.mid(1)) {
            // Changed on the disk after the import: refused when it is framed.
            QFile changed(photo);
            // Appending a few bytes makes the file differ from what was imported, while its start
            // is still a readable photo.
            ASSERT_TRUE(changed.open(QIODevice::Append));
            changed.write("more");
        }
        const QString out = QDir(dir.path()).filePath(u"out%1"_s.arg(refused));
        QDir().mkpath(out);
        folderAnswer = out;
        DialogAnswer notice(u"confirmButton"_s);
        home().exportConfiguration()->startExport();
        ASSERT_TRUE(QTest::qWaitFor([&] { return notice.answered(); }, 30'000));
        const QString message = notice.message();
        EXPECT_TRUE(message.startsWith(S::current().messageFailed())) << message.toStdString();
        // One refused photo gives one reason. Seven give five, and the two left over appear as
        // (+2), which must not show up in the round with one.
        EXPECT_EQ(message.count(u": changed since import"_s), std::min(refused, 5)) << message.toStdString();
        EXPECT_EQ(message.contains(u"(+2)"_s), refused == 7) << message.toStdString();
        EXPECT_FALSE(message.contains(QFileInfo(photos[0]).fileName())) << message.toStdString();
        if (refused == 1)
            EXPECT_TRUE(message.contains(QFileInfo(photos[1]).fileName() + u": "_s)) << message.toStdString();
        // The list is emptied because imports add to it. Otherwise the refused photos of the first
        // round would be exported again and counted in the second.
        service().clearList();
    }
}

// Of two dialogs wanted at the same time only one may be visible: the question stays, and the
// notice opens after it is answered.
TEST_F(DesktopTest, ANoticeWaitsForTheOpenQuestionInsteadOfStackingOverIt)
{
    window.show();
    int visibleAtOnce = 0;
    QPointer<BaseDialog> notice;
    // The timers are set before the question because ask() does not return until it is answered.
    // Both run inside its event loop: the first calls for the notice after 50 ms, the second looks
    // and answers 50 ms later. The local variables they refer to are alive all that time.
    QTimer::singleShot(50, qApp, [&] {
        // The export's notice comes while the close question is open.
        notice = BaseDialog::notify(&window, u"second"_s);
        QTimer::singleShot(50, qApp, [&] {
            // The comparison gives 0 or 1 for each top-level widget, so the sum is the number of
            // visible prompts. Two would mean that the notice had opened over the question.
            for (QWidget *widget : QApplication::topLevelWidgets())
                visibleAtOnce += qobject_cast<BaseDialog *>(widget) && widget->isVisible();
            // The active modal widget is still the question, and cancelling it makes ask() return
            // false below.
            QTest::mouseClick(QApplication::activeModalWidget()->findChild<QWidget *>(u"cancelButton"_s),
                              Qt::LeftButton);
        });
    });
    EXPECT_FALSE(BaseDialog::ask(&window, S::current().messageConfirmExit()));
    EXPECT_EQ(visibleAtOnce, 1) << "the notice waited";
    // The pointer is guarded: it turns null if the notice is deleted, so the lambda does not touch
    // a dialog that is gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice && notice->isVisible(); }, 5000)) << "and came after";
    notice->close();
}

// A file that cannot be decoded keeps its place in the list with its name and its reason. The
// notice about it comes once, and selecting the photo later does not bring it back.
TEST_F(DesktopTest, AFailedImportMarksItsTileShowsItsReasonAndIsReportedOnce)
{
    window.show();
    QStringList photos = makePhotos(2);
    const QString broken = dir.filePath(u"broken.jpg"_s);
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The first two bytes are a JPEG's start marker, so the file begins like a photo and fails
        // only when the rest of it is read.
        file.write("\xFF\xD8 not really a photo");
    }
    // The broken file goes between the two good ones. This shows that the failure marks only its
    // own tile and does not stop the photo after it. It cannot be first, since importAndWait waits
    // for the preview of the first photo.
    photos.insert(1, broken);
    // The notice may open while importAndWait is still waiting, so the object that answers it has
    // to be there before the import.
    DialogAnswer notice(u"confirmButton"_s);
    importAndWait(photos);
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice.answered(); }, 10'000));
    EXPECT_EQ(notice.message(), u"Process Failed!\nbroken.jpg"_s);

    PhotoList &list = *home().photoList();
    ASSERT_EQ(list.tiles().size(), 3);
    EXPECT_FALSE(list.tiles()[0]->isFailed());
    EXPECT_TRUE(list.tiles()[1]->isFailed());
    EXPECT_EQ(list.tiles()[1]->placeholder(), u"broken.jpg"_s) << "its name, not Loading for ever";

    // Clicking the tile selects the failed photo. Its preview then carries an error instead of
    // picture bytes.
    QTest::mouseClick(list.tiles()[1], Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service().preview().error().isEmpty(); }, 10'000));
    const QStringList shown = home().basicInfo()->shownLines();
    // The reason takes the place of all the usual information lines: there is a single entry,
    // which holds line breaks of its own.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(u"Process Failed!\nbroken.jpg:\n"_s)) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].size() > u"Process Failed!\nbroken.jpg:\n"_s.size()) << "with the reason";
    EXPECT_FALSE(service().preview().bytes().has_value()) << "no preview of another photo";
    EXPECT_TRUE(home().photoEditor()->previewSize().isEmpty());
    QTest::qWait(50);
    // By now the failure has been shown again in the panel, and 50 ms have passed without a second
    // dialog.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "told once";
}

// The panel must show the size of the file on the disk, not that of a picture the program made
// from it.
TEST_F(DesktopTest, FileSizeInBasicInformationIsTheFilesOwnSize)
{
    const QString path = writeNoisyJpeg(QDir(dir.path()), u"noisy.jpg"_s, 700);
    importAndWait({path});
    // The expected text is built from the file's size with the same conversion the program offers,
    // so the test does not depend on how many bytes the encoder happens to write.
    const QString expected = u"File Size: "_s + convertBytesToXB(QFileInfo(path).size(), TrafficLight::mb) + u" MB"_s;
    // All lines that hold the label are joined, so a second file size line would make the
    // comparison fail as well.
    const auto fileSizeLines = [&] { return home().basicInfo()->shownLines().filter(u"File Size:"_s).join(u" | "_s); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fileSizeLines().isEmpty(); }, 10'000));
    EXPECT_EQ(fileSizeLines().toStdString(), expected.toStdString());
    // Nothing measured later replaces it.
    QTest::qWait(1000);
    EXPECT_EQ(fileSizeLines().toStdString(), expected.toStdString());
}

// The first export asks for a folder and the second uses the one already chosen. In between, the
// progress line is recorded step by step.
TEST_F(DesktopTest, ExportAsksForAFolderOnceAndShowsItsProgress)
{
    importAndWait(makePhotos(3));
    folderAnswer = dir.filePath(u"out"_s);
    QDir(dir.path()).mkdir(u"out"_s);
    ExportConfiguration &panel = *home().exportConfiguration();
    QStringList progress;
    // The service's changed signal also comes for other reasons, so empty texts and repeats of the
    // last text are not recorded. What remains is the sequence a user would see.
    QObject::connect(&service(), &PhotoService::changed, &panel, [&] {
        const QString text = panel.progressText();
        if (!text.isEmpty() && (progress.isEmpty() || progress.last() != text))
            progress.append(text);
    });
    {
        DialogAnswer notice(u"confirmButton"_s);
        panel.startExport();
        ASSERT_TRUE(QTest::qWaitFor([&] { return notice.answered(); }, 30'000));
        EXPECT_EQ(notice.message(), u"Export completed!"_s);
    }
    EXPECT_EQ(folderDialogs, 1);
    // One of three photos gives 33.3%, two give 66.7% and three give 100.0%. No line for 0/3
    // appears, and none may be skipped or come twice.
    EXPECT_EQ(progress,
              (QStringList{u"33.3% completed, exporting image 1/3 ..."_s, u"66.7% completed, exporting image 2/3 ..."_s,
                           u"100.0% completed, exporting image 3/3 ..."_s}));
    EXPECT_EQ(service().exportNum(), -1) << "confirming the notice hides the progress";
    EXPECT_EQ(QDir(dir.filePath(u"out"_s)).entryList(QDir::Files).size(), 3);

    // Typing another path changes nothing; the second export asks nothing.
    panel.savePathField()->setText(u"/nowhere"_s);
    DialogAnswer notice(u"confirmButton"_s);
    panel.startExport();
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice.answered(); }, 30'000));
    EXPECT_EQ(folderDialogs, 1);
    EXPECT_EQ(panel.savePath(), dir.filePath(u"out"_s));
}

// Issue 26, item 5: browse to A and export, type B into Save Location and
// leave the field (Tab, Enter), export again: the field must not show B while
// the files go to A. The field is read-only; Browse is the way to change it.
TEST_F(DesktopTest, TheWindowShowsOneFolderAndWritesToAnother)
{
    importAndWait(makePhotos(1));
    QDir(dir.path()).mkdir(u"a"_s);
    QDir(dir.path()).mkdir(u"b"_s);
    // The fixture answers the folder dialog with this path, so browse() chooses a without opening
    // a real dialog.
    folderAnswer = dir.filePath(u"a"_s);
    window.show();
    ExportConfiguration &panel = *home().exportConfiguration();
    panel.browse();
    CommonTextField *field = panel.savePathField();
    ASSERT_EQ(field->text(), dir.filePath(u"a"_s));

    // Tab moves the focus away and Return confirms the text, two different ways in which an edited
    // field could take over what was typed. Both must leave the field with the path the export
    // uses.
    for (const Qt::Key leave : {Qt::Key_Tab, Qt::Key_Return}) {
        field->setFocus();
        field->selectAll();
        // The field's text is selected first, so a field that accepted typing would now show
        // exactly b.
        QTest::keyClicks(field, dir.filePath(u"b"_s));
        QTest::keyClick(field, leave);
        EXPECT_EQ(field->text(), panel.savePath()) << "the field shows the folder the export uses";
    }
    DialogAnswer notice(u"confirmButton"_s);
    panel.startExport();
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice.answered(); }, 30'000));
    // The disk decides: one photo was exported, so a holds one file and b none.
    EXPECT_EQ(QDir(dir.filePath(u"a"_s)).entryList(QDir::Files).size(), 1);
    EXPECT_TRUE(QDir(dir.filePath(u"b"_s)).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(field->text(), dir.filePath(u"a"_s));

    // Browse still changes the folder, and the field follows it.
    folderAnswer = dir.filePath(u"b"_s);
    panel.browse();
    EXPECT_EQ(panel.savePath(), dir.filePath(u"b"_s));
    EXPECT_EQ(field->text(), dir.filePath(u"b"_s));
}

// The chosen folder does not exist, so the photo cannot be written. The export still ends with a
// notice, which names the photo that failed.
TEST_F(DesktopTest, AFailedExportIsShownWithTheFailureMessage)
{
    importAndWait(makePhotos(1));
    folderAnswer = dir.filePath(u"missing-folder"_s);
    DialogAnswer notice(u"confirmButton"_s);
    home().exportConfiguration()->startExport();
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice.answered(); }, 30'000));
    EXPECT_TRUE(notice.message().startsWith(u"Process Failed!"_s)) << notice.message().toStdString();
    EXPECT_TRUE(notice.message().contains(u"p0.jpg"_s));
}

TEST_F(DesktopTest, SelectPhotoImportsWithoutAskingUnlessAnImportRuns)
{
    // The import's answers come through the event loop: it runs until then.
    service().loadSelectedFiles({writeCameraJpeg(QDir(dir.path()), u"first.jpg"_s, 640, 480)});
    // No event loop has run since the load began, so the import is certain to be open when the
    // photos are chosen below.
    ASSERT_TRUE(service().isLoading());
    photoAnswer = makePhotos(2);
    // Two photos are offered while the import runs, and they are turned away: the list stays at 1.
    // After the import has ended the same choice is accepted and gives 1 + 2 = 3.
    home().exportConfiguration()->selectPhotos();
    EXPECT_EQ(service().imageList().size(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !service().isLoading(); }, 10'000));
    home().exportConfiguration()->selectPhotos();
    EXPECT_EQ(service().imageList().size(), 3) << "the chosen photos are added";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !service().isLoading(); }, 10'000));
}

// The rule is a plain function of position, movement, item size and preview size, so it is tested
// without a window.
TEST(PhotoEditorRulesTest, DragClampingKeepsItemsOnThePreview)
{
    struct Case {
        QPointF position, movement;
        QSizeF item, preview;
        QPointF expected;
    };
    // An item that fits stays wholly inside: 790 + 50 = 840 is cut to 1000 - 200 = 800, and 790 -
    // 900 to 0. An item wider than the preview keeps 50 pixels in view: 300 wide on 200, it may go
    // from -250 to 150. Vertically, 100 - 20 gives 80. With an empty preview the position stays at
    // (5, 5) and the movement is dropped.
    const Case cases[] = {
        {{790, 10}, {50, 0}, {200, 20}, {1000, 800}, {800, 10}},
        {{790, 10}, {-900, 0}, {200, 20}, {1000, 800}, {0, 10}},
        {{0, 0}, {-1000, 0}, {300, 20}, {200, 100}, {-250, 0}},
        {{0, 0}, {1000, 0}, {300, 20}, {200, 100}, {150, 0}},
        {{0, 0}, {0, 2000}, {20, 20}, {200, 100}, {0, 80}},
        {{5, 5}, {1, 1}, {20, 20}, {}, {5, 5}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(clampedItemPosition(c.position, c.movement, c.item, c.preview), c.expected);
}

// A negative delta enlarges and a positive one shrinks. One step from 1 gives 1.1 or 0.9. Near the
// limits the step is cut short: 3.9 ends at 4.0 and 0.21 at 0.2.
TEST(PhotoEditorRulesTest, ZoomStepsStayWithinTheLimits)
{
    EXPECT_DOUBLE_EQ(ZoomableImageWidget::nextScale(1, -120), 1.1);
    EXPECT_DOUBLE_EQ(ZoomableImageWidget::nextScale(3.9, -120), 4.0);
    EXPECT_DOUBLE_EQ(ZoomableImageWidget::nextScale(0.21, 120), 0.2);
    EXPECT_DOUBLE_EQ(ZoomableImageWidget::nextScale(1, 120), 0.9);
}

// Zooming needs the Control key with the wheel, while dragging an item changes its position in the
// photo's own settings.
TEST_F(DesktopTest, EditorZoomsWithControlWheelAndDragsItems)
{
    window.show();
    importAndWait(makePhotos(1));
    PhotoEditor &editor = *home().photoEditor();
    EXPECT_EQ(editor.zoomLabel(), QString()) << "no zoom yet";
    QWidget *viewport = editor.viewport()->viewport();
    const QPoint centre = viewport->rect().center();
    // One notch of a wheel is 120 units. A positive angle means turning it away from the user and
    // enlarges, so the view hands nextScale the opposite sign. The event goes to the viewport, the
    // widget that receives mouse input in a scroll area.
    QWheelEvent up(centre, viewport->mapToGlobal(centre), {}, {0, 120}, Qt::NoButton, Qt::ControlModifier,
                   Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &up);
    EXPECT_EQ(editor.zoomLabel(), u"110%"_s);
    // The same turn without Control must leave the zoom alone.
    QWheelEvent plain(centre, viewport->mapToGlobal(centre), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &plain);
    EXPECT_EQ(editor.zoomLabel(), u"110%"_s);
    editor.fit();
    EXPECT_EQ(editor.zoomLabel(), u"100%"_s);

    ASSERT_FALSE(editor.overlays().isEmpty());
    CustomMovedWidget *overlay = editor.overlays().first();
    // A movement far beyond the edge brings the item to (0, 0) from wherever it was. The next drag
    // of (30, 40) therefore has a known start and must end exactly there.
    overlay->dragBy({-10000, -10000});
    EXPECT_EQ(overlay->item()->position, QPointF(0, 0));
    overlay->dragBy({30, 40});
    EXPECT_EQ(overlay->item()->position, QPointF(30, 40));

    // Without texts and logo no item can be selected or dragged.
    service().updateShowTemplateTextAndLogo(false);
    // The overlays are removed and not just hidden, so nothing is left that could be clicked.
    EXPECT_TRUE(editor.overlays().isEmpty());
}

// Counts the resizes of a widget: a view whose layout and scroll bars feed
// each other resizes its viewport over and over without any input.
class ResizeCounter : public QObject {
public:
    // The filter is set on the one watched widget only, so resizes of its parents and children are
    // not counted.
    explicit ResizeCounter(QWidget *watched) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            ++count;
        // The events are only counted. They still reach the widget, whose layout must work as
        // usual for the test to mean anything.
        return false;
    }
};

// At some sizes a scroll bar can take the room that made it unnecessary, vanish, and be needed
// again. The test goes through many zoom levels, three window sizes and both frame states, and
// asks that the view comes to rest each time.
TEST_F(DesktopTest, ZoomScrollBarLayoutLoopSettlesAtEveryZoomLevel)
{
    window.resize(1440, 900);
    window.show();
    // Larger than the viewport, so that the fit scales it down.
    importAndWait({writeCameraJpeg(QDir(dir.path()), u"large.jpg"_s, 3000, 2000)});
    PhotoEditor &editor = *home().photoEditor();
    ZoomableImageWidget &view = *editor.viewport();
    ResizeCounter resizes(view.viewport());
    // Every level a few Control + wheel turns reach: up a times, down b times.
    QList<double> levels;
    // Sixteen counts up and four counts down make 64 levels. Each starts at 1 and goes through
    // nextScale step by step, so it carries the same limits and rounding as real turns of the
    // wheel.
    for (int up = 0; up <= 15; ++up) {
        for (int down = 0; down <= 3; ++down) {
            double level = 1;
            for (int i = 0; i < up; ++i)
                level = ZoomableImageWidget::nextScale(level, -120);
            for (int i = 0; i < down; ++i)
                level = ZoomableImageWidget::nextScale(level, 120);
            levels.append(level);
        }
    }
    for (const QSize size : {QSize(1440, 900), QSize(1280, 800), QSize(1100, 760)}) {
        window.resize(size);
        for (const bool frameShown : {true, false}) {
            // The state is toggled only when it differs from the wanted one. After the first
            // window size the frame is hidden, so the next size has to switch it on again before
            // it starts.
            if (service().isShowTemplate() != frameShown) {
                home().toggleShowFrame();
                ASSERT_TRUE(QTest::qWaitFor([&] { return service().preview().bytes().has_value(); }, 30'000));
                QTest::qWait(50);
            }
            for (const double level : std::as_const(levels)) {
                view.setScale(level);
                QTest::qWait(2);
                // The change of scale may itself resize the viewport, so the count starts again 2
                // ms later. In the 10 ms that follow one late resize is allowed, while a layout
                // that keeps going round would give many.
                resizes.count = 0;
                QTest::qWait(10);
                ASSERT_LE(resizes.count, 1) << "window " << size.width() << "x" << size.height() << ", frame shown "
                                            << frameShown << ", zoom " << level;
            }
        }
    }
}

// Both a pan and a click begin with a press on empty space. Only the release tells them apart, so
// the selection must not be cleared at the press.
TEST_F(DesktopTest, PanningTheEditorKeepsTheSelectionAndAClickClearsIt)
{
    window.resize(1440, 900);
    window.show();
    importAndWait(makePhotos(1));
    PhotoEditor &editor = *home().photoEditor();
    editor.viewport()->setScale(3); // room to pan
    QTest::qWait(20);
    ImageDetailInfo &photo = *service().currentItem();
    const TextWatermarkRef text = photo.templateSettingInfo.textWatermarkList.first();
    // The text is selected in the photo's settings directly and the listeners are told afterwards,
    // so the editor draws the selection without a click that could disturb the test.
    photo.templateSettingInfo.selectDrawComponent(text);
    service().notifyListeners();
    ASSERT_TRUE(text->isSelected);

    QWidget *viewport = editor.viewport()->viewport();
    const QPoint start(8, 8); // the margin beside the preview: empty space
    // Nothing may lie at the start point, or at most an item on level 0. An item above that would
    // take the press for itself, and the test would drag it instead of panning.
    ASSERT_EQ(editor.viewport()->itemAt(start) ? editor.viewport()->itemAt(start)->zValue() : 0, 0);
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    QTest::mouseMove(viewport, start + QPoint(60, 40));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, start + QPoint(60, 40));
    EXPECT_TRUE(text->isSelected) << "a pan keeps the selection";

    // The press and the release are at the same point, which makes it a click.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, start);
    EXPECT_FALSE(text->isSelected) << "a click on empty space clears it";
}

// The frame's width is counted in pixels of the screen and must not grow or shrink with the
// picture, whether that comes from the fit or from the zoom.
TEST_F(DesktopTest, SelectionFrameIsTwoScreenPixelsAtAnyZoom)
{
    window.resize(1440, 900);
    window.show();
    // Larger than the viewport: the fit shows it at a fraction of its size.
    importAndWait({writeCameraJpeg(QDir(dir.path()), u"large.jpg"_s, 3000, 2000)});
    PhotoEditor &editor = *home().photoEditor();
    CustomMovedWidget *overlay = editor.overlays().first();
    ImageDetailInfo &photo = *service().currentItem();
    photo.templateSettingInfo.selectDrawComponent(overlay->item());
    service().notifyListeners();
    QTest::qWait(300); // the frame fades in
    for (const double zoom : {1.0, 0.5, 2.0}) {
        editor.viewport()->setScale(zoom);
        QTest::qWait(20);
        ZoomableImageWidget &view = *editor.viewport();
        // When enlarged, the item could lie outside the viewport. Centring on it brings its frame
        // into the part that is grabbed.
        view.centerOn(overlay);
        QTest::qWait(20);
        const QImage shot = view.viewport()->grab().toImage();
        // Across the frame's left edge, halfway down: the red pixels.
        const QRect box = view.mapFromScene(overlay->sceneBoundingRect()).boundingRect();
        // Halfway down, the left edge is a plain vertical line, away from the corners where two
        // edges meet.
        const int y = box.center().y();
        int red = 0;
        // The scan runs from 4 pixels left of the box to 6 pixels right of it and is kept inside
        // the picture. That is wide enough for a frame too thick to be noticed and too narrow to
        // reach the right edge of a normal item.
        for (int x = std::max(0, box.left() - 4); x <= std::min(shot.width() - 1, box.left() + 6); ++x) {
            // Strong red with little green and blue is taken for the frame, so white, grey and
            // black pixels beside it are not counted.
            const QColor pixel = shot.pixelColor(x, y);
            red += pixel.red() > 200 && pixel.green() < 90 && pixel.blue() < 90;
        }
        // A frame that scaled with the view would be twice as wide at 2.0 as at 1.0 and half as
        // wide at 0.5.
        EXPECT_EQ(red, 2) << "zoom " << zoom;
    }
}

TEST(CommonInputNumberWidgetTest, ArrowsStepWithinTheLimits)
{
    struct Case {
        QString start;
        bool up;
        QString expected;
    };
    const Case cases[] = {
        {u"2.99"_s, true, u"3.0"_s}, {u"3.0"_s, true, u"3.0"_s}, {u"0.21"_s, false, u"0.2"_s},
        {u"0.2"_s, false, u"0.2"_s}, {u"1"_s, true, u"1.02"_s},  {u"abc"_s, true, u"abc"_s},
    };
    for (const Case &c : cases) {
        CommonInputNumberWidget input(0.2, 3, 0.02, PreserveInputFormatter::unsignedTwoDecimals());
        QSignalSpy changed(&input, &CommonInputNumberWidget::changed);
        input.field()->setText(c.start);
        c.up ? input.increase() : input.decrease();
        EXPECT_EQ(input.field()->text(), c.expected) << c.start.toStdString();
        // A step is reported once even at a limit, where the text stays the same. Without a number
        // to step from there is no report.
        EXPECT_EQ(changed.count(), c.start == u"abc"_s ? 0 : 1);
    }
}

// What the field shows and what it reports may differ: the typed text stays as typed so that the
// user can go on, and the reported number is kept within the limits.
TEST(CommonInputNumberWidgetTest, TypedNumbersAreHandedOnLimited)
{
    CommonInputNumberWidget signedInput(-2, 20, 0.1, PreserveInputFormatter::signedTwoDecimals());
    QSignalSpy changed(&signedInput, &CommonInputNumberWidget::changed);
    QTest::keyClicks(signedInput.field(), u"25"_s);
    EXPECT_EQ(signedInput.field()->text(), u"25"_s);
    // 25 stands in the field, but the last report is the upper limit of 20, given as text with a
    // decimal point.
    EXPECT_EQ(changed.last().first().toString(), u"20.0"_s);

    signedInput.field()->clear();
    QTest::keyClicks(signedInput.field(), u"-"_s);
    EXPECT_EQ(signedInput.field()->text(), QString()) << "a lone minus is refused";
    QTest::keyClicks(signedInput.field(), u"3"_s);
    signedInput.field()->setCursorPosition(0);
    // The minus is refused in an empty field, yet accepted before a digit, since "-3" is a number.
    // The report is then raised from -3 to the lower limit, -2.0.
    QTest::keyClicks(signedInput.field(), u"-"_s);
    EXPECT_EQ(signedInput.field()->text(), u"-3"_s);
    EXPECT_EQ(changed.last().first().toString(), u"-2.0"_s);

    CommonInputNumberWidget unsignedInput(0, 20, 0.1, PreserveInputFormatter::unsignedTwoDecimals());
    // The keys are judged one by one: the minus is refused, 1.23 goes through, and the 4 would be
    // a third decimal. The refused keys leave the others in place.
    QTest::keyClicks(unsignedInput.field(), u"-1.234"_s);
    EXPECT_EQ(unsignedInput.field()->text(), u"1.23"_s);
    unsignedInput.field()->clear();
    // After a leading 0 another digit is refused, while the point typed next is accepted. "0." is
    // no finished number, but it has to be allowed on the way to one such as 0.5.
    QTest::keyClicks(unsignedInput.field(), u"01"_s);
    EXPECT_EQ(unsignedInput.field()->text(), u"0"_s);
    QTest::keyClicks(unsignedInput.field(), u"."_s);
    EXPECT_EQ(unsignedInput.field()->text(), u"0."_s);
}

// Whole numbers get ".0", and others keep their decimals without zeros added at the end.
TEST(CommonInputNumberWidgetTest, NumbersShowWithADecimalPoint)
{
    EXPECT_EQ(numberText(1), u"1.0"_s);
    EXPECT_EQ(numberText(0.2), u"0.2"_s);
    EXPECT_EQ(numberText(1.02), u"1.02"_s);
    EXPECT_EQ(numberText(-2), u"-2.0"_s);
}

// The mode decides which buttons exist at all: 1 has both, 2 only Confirm, and 3 none. The names
// are looked up in the same order as they stand in the table, so the lists can be compared
// directly.
TEST(BaseDialogTest, ButtonModes)
{
    const std::pair<int, QStringList> cases[] = {
        {1, {u"confirmButton"_s, u"cancelButton"_s}}, {2, {u"confirmButton"_s}}, {3, {}}};
    for (const auto &[mode, buttons] : cases) {
        BaseDialog dialog(new QLabel(u"m"_s), {}, u"Prompt"_s, mode);
        QStringList found;
        for (const QString &name : {u"confirmButton"_s, u"cancelButton"_s}) {
            if (dialog.findChild<QWidget *>(name))
                found.append(name);
        }
        EXPECT_EQ(found, buttons) << mode;
    }
}

// A switch builds the panels anew, so everything after it is fetched again through home(); a
// pointer kept from before could lead to a deleted panel. The choices made earlier have to move
// over to the new panels.
TEST_F(DesktopTest, TheLanguageSwitchRebuildsTheWholeWindow)
{
    importAndWait(makePhotos(1));
    folderAnswer = dir.path();
    home().exportConfiguration()->browse();
    // The dropdown's signal is sent by hand in place of a user's choice, so the panel reacts
    // without a popup being opened.
    emit home().exportConfiguration()->namingDropdown()->valueChosen(u"filename_no"_s);
    EXPECT_EQ(window.windowTitle(), u"Photography Assistant"_s);
    BasicSettingDialog dialog(service(), &window);
    // choose() only marks a language in the dialog, and confirm() applies it. The dialog need not
    // be shown for either.
    dialog.choose(u"zh-CN"_s);
    dialog.confirm();
    EXPECT_EQ(service().locale(), (AppLocale{u"zh"_s, u"CN"_s}));
    EXPECT_EQ(window.windowTitle(), u"摄影助手"_s);
    QStringList titles;
    // The titles are collected from all panels in the window. An English title among them would
    // mean that an old panel was left in place.
    for (CommonPanel *panel : home().findChildren<CommonPanel *>())
        titles.append(panel->titleLabel()->text());
    EXPECT_TRUE(titles.contains(u"照片列表"_s)) << titles.join(u", "_s).toStdString();
    EXPECT_TRUE(titles.contains(u"基础属性"_s));
    EXPECT_FALSE(titles.contains(u"Photo List"_s));
    EXPECT_TRUE(home().basicInfo()->shownLines().first().startsWith(u"文件名:"_s));

    // The export folder and naming chosen before the switch stay chosen.
    EXPECT_EQ(home().exportConfiguration()->savePath(), dir.path());
    EXPECT_EQ(home().exportConfiguration()->namingType(), u"filename_no"_s);
    EXPECT_EQ(home().exportConfiguration()->savePathField()->text(), dir.path());

    // This goes from one Chinese to the other. The two share the language code and differ only in
    // the country, so a comparison of the language alone would miss the change.
    BasicSettingDialog back(service(), &window);
    back.choose(u"zh-TW"_s);
    back.confirm();
    EXPECT_EQ(window.windowTitle(), u"攝影助手"_s);
}

// The box is followed from its state to the export's options and then through two language
// changes, in which its text changes and its tick does not.
TEST_F(DesktopTest, TheReencodeSettingIsOffByDefaultAndSurvivesTheLanguageSwitch)
{
    importAndWait(makePhotos(1));
    folderAnswer = dir.path();
    // This pointer is good only until the language changes, because the box goes with its panel.
    // The box of the new panel is fetched separately below.
    QCheckBox *box = home().exportConfiguration()->reencodeBox();
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(box->text(), u"Re-encode at quality 100"_s);
    box->click();
    {
        DialogAnswer answer(u"closeMark"_s);
        home().exportConfiguration()->startExport();
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.answered(); }, 30'000));
    }
    EXPECT_TRUE(service().exportOptions().reencode) << "the export re-encodes";

    BasicSettingDialog dialog(service(), &window);
    dialog.choose(u"zh-CN"_s);
    dialog.confirm();
    QCheckBox *rebuilt = home().exportConfiguration()->reencodeBox();
    EXPECT_TRUE(rebuilt->isChecked());
    EXPECT_EQ(rebuilt->text(), u"以质量 100 重新编码"_s);
    BasicSettingDialog back(service(), &window);
    back.choose(u"zh-TW"_s);
    back.confirm();
    EXPECT_EQ(home().exportConfiguration()->reencodeBox()->text(), u"以品質 100 重新編碼"_s);
}

// Some texts come from fixed keys and not from the usual labels: the flash value, the logo named
// Others, the log line and the file picker's filter. Each is checked in all three languages,
// English last, so that the way back is covered too.
TEST_F(DesktopTest, ChineseShowsTheFlashValuesOthersTheLogLineAndThePhotoFilterInChinese)
{
    window.resize(1440, 900);
    // No maker (the logo is Others) and no flash.
    const QString path = dir.filePath(u"plain.jpg"_s);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The photo carries a camera model and nothing else. Without a maker the logo falls back
        // to Others, and without flash data the flash is shown as off.
        file.write(toByteArray(testing_support::makeJpeg(640, 480, {{"exif-ifd0-Model", "X100"}})));
    }
    importAndWait({path});
    struct Case {
        QString language;
        QString flash, others, log, photos;
    };
    const Case cases[] = {
        {u"zh-CN"_s, u"闪光灯: 关闭"_s, u"其他"_s, u"日志: "_s, u"照片"_s},
        {u"zh-TW"_s, u"閃光燈: 關閉"_s, u"其他"_s, u"日誌: "_s, u"照片"_s},
        {u"en"_s, u"Flash: close"_s, u"Others"_s, u"Log: "_s, u"Photos"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language.toStdString());
        {
            // The dialog that switches the language is closed off in its own block, so it is gone
            // before the next dialog and the picker are made.
            BasicSettingDialog choice(service(), &window);
            choice.choose(c.language);
            choice.confirm();
        }
        EXPECT_TRUE(home().basicInfo()->shownLines().contains(c.flash))
            << home().basicInfo()->shownLines().join(u" | "_s).toStdString();
        auto *border = home().findChild<BorderSettings *>();
        ASSERT_NE(border, nullptr);
        EXPECT_EQ(border->logoDropdown()->currentText().toStdString(), c.others.toStdString());
        // Only the shown text is translated. The value has to stay the same in every language,
        // since it is what the choice is recognised by.
        EXPECT_EQ(border->logoDropdown()->value(), u"Others"_s) << "the value stays the key";

        BasicSettingDialog settings(service(), &window);
        auto *logLine = settings.findChild<QLabel *>(u"logFileLabel"_s);
        ASSERT_NE(logLine, nullptr);
        EXPECT_TRUE(logLine->text().startsWith(c.log)) << logLine->text().toStdString();

        // The file picker: its filter named in the language, and whole in its box.
        QString filterShown, filterName;
        int filterRoom = 0, filterWidth = 0;
        // pickPhotos() does not return until its dialog is closed. The checks on the picker are
        // therefore queued first and run inside the dialog's event loop; the variables above carry
        // the results out.
        QTimer::singleShot(0, qApp, [&] {
            ASSERT_TRUE(
                QTest::qWaitFor([] { return qobject_cast<QFileDialog *>(QApplication::activeModalWidget()); }, 5000));
            auto *picker = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QTest::qWait(20);
            // This is the toolkit's own name for the filter box in its file dialog. If the box is
            // not found, the shown filter stays empty and the comparison below fails.
            if (auto *types = picker->findChild<QComboBox *>(u"fileTypeCombo"_s)) {
                filterShown = types->currentText();
                filterRoom = types->width();
                // The extra 30 pixels stand for the arrow and the box's borders, which take room
                // from the text.
                filterWidth = types->fontMetrics().horizontalAdvance(filterShown) + 30;
            }
            // The box shows the bare name, while this is the full filter with its patterns, such
            // as "Photos (*.jpg ...".
            filterName = picker->nameFilters().value(0);
            // Rejecting the picker lets pickPhotos() return, and without a choice it gives no
            // value.
            picker->reject();
        });
        EXPECT_FALSE(FileDialogs::native().pickPhotos(&window).has_value());
        EXPECT_EQ(filterShown.toStdString(), c.photos.toStdString());
        EXPECT_LE(filterWidth, filterRoom) << "the filter's text is cut off";
        EXPECT_TRUE(filterName.startsWith(c.photos + u" (*.jpg"_s)) << filterName.toStdString();
    }
}

// The dialog offers three languages, so every locale has to be brought to one of them: Hong Kong
// gets the traditional script of zh-TW, and French, which is not offered, gets English.
TEST_F(DesktopTest, SettingsDialogPreselectsTheCurrentLanguage)
{
    struct Case {
        AppLocale locale;
        QString preselected;
    };
    const Case cases[] = {
        {{u"zh"_s, u"CN"_s}, u"zh-CN"_s}, {{u"zh"_s, u"TW"_s}, u"zh-TW"_s}, {{u"zh"_s, u"HK"_s}, u"zh-TW"_s},
        {{u"fr"_s, u"FR"_s}, u"en"_s},    {{u"en"_s, u"US"_s}, u"en"_s},
    };
    for (const Case &c : cases) {
        service().setSystemLocale(c.locale);
        BasicSettingDialog dialog(service(), &window);
        EXPECT_EQ(dialog.selectValue(), c.preselected) << c.locale.name().toStdString();
        EXPECT_EQ(dialog.languageDropdown()->value(), c.preselected);
    }
    // Cancel leaves the language alone.
    service().setSystemLocale({u"en"_s, {}});
    BasicSettingDialog dialog(service(), &window);
    // The choice is made and then dropped, so the service must still have the plain English it was
    // given just before.
    dialog.choose(u"zh-TW"_s);
    dialog.reject();
    EXPECT_EQ(service().locale(), (AppLocale{u"en"_s, {}}));
}

// The settings dialog names the file that is really attached as the log, in the form of path the
// platform uses.
TEST_F(DesktopTest, SettingsDialogSaysWhereTheLogFileIs)
{
    const QString path = attachedLogFile();
    // Without this check an empty path would pass the last comparison, because every text contains
    // an empty one.
    ASSERT_FALSE(path.isEmpty()) << "the program attaches its log file at start";
    EXPECT_TRUE(path.startsWith(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
    BasicSettingDialog dialog(service(), &window);
    auto *line = dialog.findChild<QLabel *>(u"logFileLabel"_s);
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->text().contains(QDir::toNativeSeparators(path))) << line->text().toStdString();
}

TEST_F(DesktopTest, TitleRowIconsSitAtTheEndsAndATemplateChoiceWithoutAPhotoChangesNothing)
{
    window.resize(1440, 900);
    window.show();
    QTest::qWait(20);
    // The gear at the right end of Basic Information's title row, the eye at
    // the left end of Border Settings'.
    for (const auto &[name, atRight] : {std::pair(u"settingsIcon"_s, true), std::pair(u"showFrameIcon"_s, false)}) {
        auto *icon = home().findChild<QWidget *>(name);
        ASSERT_NE(icon, nullptr);
        QWidget *row = icon->parentWidget();
        // The geometry is relative to the row, so the distance to the right end is the row's width
        // less the icon's right edge. Up to 12 pixels are allowed on either side.
        const QRect place = icon->geometry();
        if (atRight)
            EXPECT_LE(row->width() - place.right(), 12) << name.toStdString();
        else
            EXPECT_LE(place.left(), 12) << name.toStdString();
    }
    // Every template's name fits its dropdown, arrow included.
    CommonDropdown *templates = home().templateSettings()->templateDropdown();
    for (int i = 0; i < templates->count(); ++i)
        EXPECT_LE(templates->fontMetrics().horizontalAdvance(templates->itemText(i)) + 30, templates->width())
            << templates->itemText(i).toStdString();
    // Without a photo a chosen template goes back: nothing changed.
    const int shown = templates->currentIndex();
    templates->setFocus();
    // The Down key would choose the next template. As there is no photo to apply it to, the
    // dropdown must return to the entry it showed, so that it does not claim a choice that was not
    // made.
    QTest::keyClick(templates, Qt::Key_Down);
    EXPECT_EQ(templates->currentIndex(), shown);
}

// With the frame hidden, the preview holds the file's own bytes, and switching back brings the
// framed picture again.
TEST_F(DesktopTest, TheShowFrameToggleShowsThePhotoAsItIs)
{
    const QStringList photos = makePhotos(1);
    importAndWait(photos);
    home().toggleShowFrame();
    EXPECT_FALSE(service().isShowTemplate());
    // The file is read off the user-interface thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service().preview().isPending(service().getSelectItem()); }, 30'000));
    QFile file(photos[0]);
    file.open(QIODevice::ReadOnly);
    // The comparison is byte for byte, so a preview that had been decoded and encoded again would
    // fail even if it looked the same.
    EXPECT_EQ(service().preview().bytes(), file.readAll());
    home().toggleShowFrame();
    // The photo is 480 rows high and the frame adds 57 below it, 537 in all. While there is no
    // preview yet, the empty bytes give no picture of that height and the wait goes on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return decode(service().preview().bytes().value_or(QByteArray())).height() == 480 + 57; }, 30'000));
}

// The picture the editor shows under the frame's items, at the size of the
// frame it covers (it is decoded at the size the view shows).
QImage shownPreview(PhotoEditor &editor)
{
    // Without a picture an empty image is returned, which the size checks of the callers then
    // reject.
    if (!editor.previewPicture())
        return {};
    // The picture may have been decoded smaller or larger than the frame it covers. Scaling it to
    // the preview's size makes equal coordinates mean the same point in two pictures.
    return editor.previewPicture()->pixmap().toImage().scaled(editor.previewSize().toSize(), Qt::IgnoreAspectRatio,
                                                              Qt::SmoothTransformation);
}

// Mean difference of the colour channels at a grid of points of two images of one size.
double meanDifference(const QImage &a, const QImage &b)
{
    // A point every 37 pixels is enough: a 640 x 480 picture gives 18 x 13 = 234 of them. Both
    // images must have the same size, because the loops run over the first one only.
    double sum = 0;
    int count = 0;
    for (int y = 5; y < a.height(); y += 37) {
        for (int x = 5; x < a.width(); x += 37) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
            ++count;
        }
    }
    // The sum covers three channels per point, hence the division by 3. Without a single point the
    // result is 255, the greatest difference there is, so an empty picture never passes for a
    // match.
    return count ? sum / (3.0 * count) : 255;
}

// All eight EXIF orientations are tried. The framed preview serves as the model: the photo shown
// without the frame has to be turned and mirrored in the same way.
TEST_F(DesktopTest, WithTheFrameHiddenTurnedPhotosShowUpright)
{
    window.resize(1440, 900);
    struct Case {
        int orientation;
        bool heif; // the orientation in the HEIF's EXIF only
    };
    const Case cases[] = {{1, false}, {2, false}, {3, false}, {4, false}, {5, false},
                          {6, false}, {7, false}, {8, false}, {6, true},  {8, true}};
    // Stored 640 x 480: orientations 5 to 8 turn it a quarter, to 480 x 640.
    for (const auto [orientation, heif] : cases) {
        SCOPED_TRACE(orientation);
        SCOPED_TRACE(heif ? "HEIF" : "JPEG");
        const QString path = dir.filePath(u"turned-%1.%2"_s.arg(orientation).arg(heif ? u"heic"_s : u"jpg"_s));
        {
            // For a HEIF the inner JPEG is made without an orientation, and the value is handed
            // only to the conversion. So there is just one place from which the turn can come.
            const testing_support::Bytes jpeg =
                testing_support::makeJpeg(640, 480, {{"exif-ifd0-Make", "NIKON CORPORATION"}}, heif ? 0 : orientation);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(toByteArray(heif ? testing_support::heifFromJpeg(jpeg, orientation) : jpeg));
        }
        // The case before this one left the frame hidden. It has to be on again before the import,
        // because the framed picture is taken first.
        if (!service().isShowTemplate())
            home().toggleShowFrame();
        importAndWait({path});
        PhotoEditor &editor = *home().photoEditor();
        // The frame's photo, turned upright by the engine, lies at its top-left corner.
        const QSize upright = orientation >= 5 ? QSize(480, 640) : QSize(640, 480);
        const QImage framed = shownPreview(editor);
        // The frame adds rows below the photo and nothing at its sides, so the widths have to
        // agree. Quarter turns show here already: 480 instead of 640.
        ASSERT_EQ(framed.width(), upright.width());

        home().toggleShowFrame();
        ASSERT_FALSE(service().isShowTemplate());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !service().preview().isPending(service().getSelectItem()); }, 30'000));
        const QImage photo = shownPreview(editor);
        EXPECT_EQ(photo.size(), upright);
        EXPECT_EQ(editor.previewSize(), QSizeF(upright));
        // meanDifference needs two images of one size, so it is called only if the size check has
        // passed.
        if (photo.size() == upright) {
            // Only the photo's part of the framed picture is compared, without the rows of the
            // frame. A mean difference below 6 of 255 allows for scaling and encoding, while a
            // picture turned or mirrored the wrong way differs far more.
            EXPECT_LT(meanDifference(photo, framed.copy(QRect(QPoint(0, 0), upright))), 6.0)
                << "the photo shown as the frame shows it";
        }
    }
}

} // namespace

namespace {

// The swatch's colour dialog, once open.
QColorDialog *openedPicker(ColorPickerWidget &swatch)
{
    // The dialog is found by its object name among the swatch's children, and the colour dialog
    // inside it. If it did not open, the result is null.
    swatch.openPicker();
    auto *dialog = swatch.findChild<QDialog *>(u"ColorPickerDialog"_s);
    return dialog ? dialog->findChild<QColorDialog *>() : nullptr;
}

// The swatch and its listeners follow each change while the dialog is still open, without waiting
// for Confirm.
TEST(ColorPickerWidgetTest, EveryChangeInTheDialogIsReportedAtOnce)
{
    QWidget host;
    // The host owns the swatch and deletes it at the end of the test.
    auto *swatch = new ColorPickerWidget(Qt::black, &host);
    host.show();
    QSignalSpy changed(swatch, &ColorPickerWidget::colorChanged);
    QColorDialog *picker = openedPicker(*swatch);
    ASSERT_TRUE(picker);
    picker->setCurrentColor(QColor(255, 0, 0));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.last().first().value<QColor>(), QColor(255, 0, 0));
    EXPECT_EQ(swatch->color(), QColor(255, 0, 0));
    // Pure red has hue 0, full saturation and a lightness halfway between its largest and smallest
    // channel: (100% + 0%) / 2 = 50%.
    EXPECT_EQ(swatch->findChild<QLabel *>(u"hslValues"_s)->text(), u"HSL: 0°, 100%, 50%"_s);
}

// Wherever the swatch sits, the dialog lies inside the screen's free area.
TEST(ColorPickerWidgetTest, ColorDialogOpensInsideTheScreen)
{
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    // The host is 60 x 40 pixels and is put into three corners. At the right and bottom edges a
    // dialog opened beside or below the swatch would leave the screen unless it is moved back.
    for (const QPoint corner : {free.topLeft(), free.bottomRight() - QPoint(60, 40), free.topRight() - QPoint(60, 0)}) {
        QWidget host;
        host.setGeometry(QRect(corner, QSize(60, 40)));
        auto *swatch = new ColorPickerWidget(Qt::black, &host);
        host.show();
        ASSERT_TRUE(openedPicker(*swatch));
        auto *dialog = swatch->findChild<QDialog *>(u"ColorPickerDialog"_s);
        // frameGeometry() includes the title bar and borders, which have to stay reachable as
        // well.
        EXPECT_TRUE(free.contains(dialog->frameGeometry()))
            << "window at " << corner.x() << "," << corner.y() << ": dialog at " << dialog->x() << "," << dialog->y()
            << " " << dialog->width() << "x" << dialog->height();
    }
}

// Confirm keeps the colour chosen; Cancel, Escape and closing bring back the
// colour the dialog opened with.
TEST(ColorPickerWidgetTest, ColorDialogHasConfirmAndCancel)
{
    struct Case {
        const char *how;
        QColor kept;
    };
    const QColor chosen(0, 128, 255);
    // The swatch starts out black, so black is the colour that must come back in the three cases
    // that do not confirm.
    for (const Case &c : {Case{"confirmButton", chosen}, Case{"cancelButton", Qt::black}, Case{"escape", Qt::black},
                          Case{"close", Qt::black}}) {
        QWidget host;
        auto *swatch = new ColorPickerWidget(Qt::black, &host);
        host.show();
        QColorDialog *picker = openedPicker(*swatch);
        ASSERT_TRUE(picker);
        // The spy is made after the dialog has opened, so it holds only the changes that come from
        // choosing and closing.
        QSignalSpy changed(swatch, &ColorPickerWidget::colorChanged);
        picker->setCurrentColor(chosen);
        // The dialog may be deleted when it closes. The guarded pointer then turns null, and the
        // last check can tell that apart from a dialog still on the screen.
        QPointer<QDialog> dialog = swatch->findChild<QDialog *>(u"ColorPickerDialog"_s);
        const QString how = QString::fromLatin1(c.how);
        // Escape goes to the colour dialog inside. As a dialog of its own it could close by itself
        // and leave the outer box standing empty, which the last check rules out.
        if (how == u"escape"_s)
            QTest::keyClick(picker, Qt::Key_Escape); // where the keyboard focus is while choosing
        else if (how == u"close"_s)
            dialog->close();
        else
            QTest::mouseClick(dialog->findChild<QWidget *>(how), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(swatch->color(), c.kept) << c.how;
        // The listeners have already been told of the chosen colour, so giving it up needs a
        // second report with black. Restoring only the swatch would leave them with the wrong
        // colour.
        EXPECT_EQ(changed.last().first().value<QColor>(), c.kept) << c.how << ": the last change reported";
        EXPECT_TRUE(!dialog || !dialog->isVisible()) << c.how << ": the whole dialog closes, no empty box stays";
    }
}

// The export panel offers what the files keep of the photos' metadata: all
// (the default), all but the location, or none. The choice is the service's,
// so it outlives the panel a language change rebuilds.
TEST_F(DesktopTest, TheExportPanelOffersWhatTheFilesKeepOfTheMetadata)
{
    // The panel starts with "all", and so do the service's options. The dropdown's values are
    // fixed keys, while its labels follow the language.
    CommonDropdown *dropdown = home().exportConfiguration()->metadataDropdown();
    ASSERT_TRUE(dropdown);
    EXPECT_EQ(dropdown->value(), u"all"_s);
    EXPECT_EQ(service().exportOptions().metadata, ExportMetadata::all);
    QStringList labels;
    for (int index = 0; index < dropdown->count(); ++index)
        labels.append(dropdown->itemText(index));
    EXPECT_EQ(labels, (QStringList{u"All"_s, u"All but location"_s, u"None"_s}));

    // The choice reaches the service at once, without an export. After the language change the new
    // dropdown takes its value from there and shows it under its Chinese label.
    emit dropdown->valueChosen(u"no-location"_s);
    EXPECT_EQ(service().exportOptions().metadata, ExportMetadata::noLocation);
    BasicSettingDialog dialog(service(), &window);
    dialog.choose(u"zh-CN"_s);
    dialog.confirm();
    CommonDropdown *rebuilt = home().exportConfiguration()->metadataDropdown();
    EXPECT_EQ(rebuilt->value(), u"no-location"_s);
    EXPECT_EQ(rebuilt->currentText(), u"除位置外全部"_s);
    emit rebuilt->valueChosen(u"none"_s);
    EXPECT_EQ(service().exportOptions().metadata, ExportMetadata::none);

    BasicSettingDialog back(service(), &window);
    back.choose(u"en"_s);
    back.confirm();
    service().setExportOptions({});
}

// The export choices outlive the program: the folder, the naming scheme and
// the export options set in the panel are back in the next run's panel and
// service; a damaged settings file gives the defaults.
// Issue 26, item 9: with settings that cannot be saved, a choice was lost
// without a word. The window tells the user once (not at every change), and
// a settings file that is a FIFO does not stop the window from appearing.
TEST_F(DesktopTest, SettingsLostWithoutAWord)
{
    // Tests run as root, where permission bits do not stop a write: the
    // settings folder's parent is a regular file instead.
    const QString blocker = dir.filePath(u"not-a-folder"_s);
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The path applies to settings opened from now on, so it takes effect although the application
    // is already running.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocker);
    // That the user has been told is remembered beyond a single test, so it is cleared here.
    // Otherwise an earlier failure could keep this notice from appearing.
    UserSettings::forgetSaveFailure();
    ExportConfiguration *panel = home().exportConfiguration();
    {
        DialogAnswer notice(u"confirmButton"_s);
        // A single choice is enough to bring the notice, because choices are saved as they are
        // made and not when the program closes.
        emit panel->metadataDropdown()->valueChosen(u"none"_s);
        ASSERT_TRUE(QTest::qWaitFor([&] { return notice.answered(); }, 5000));
        EXPECT_EQ(notice.message(), u"Settings cannot be saved: your choices will be forgotten when Lumora closes."_s);
    }
    EXPECT_EQ(service().exportOptions().metadata, ExportMetadata::none) << "the choice holds for this run";
    // This second choice cannot be saved either. The 100 ms that follow would be enough for
    // another notice to open.
    emit panel->namingDropdown()->valueChosen(u"filename_no"_s);
    QTest::qWait(100);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "told once";

    // A FIFO at the settings file: the next start shows its window, with the defaults.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath(u"fifo-config"_s));
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"fifo-config/Lumora"_s));
    // Opening a FIFO for reading blocks until somebody opens it for writing, which nobody does
    // here. A start that simply read the settings file would hang at this point.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(u"fifo-config/Lumora/Lumora.conf"_s)).constData(), 0600), 0);
    QWidget container;
    // This is a second application in a container of its own, built from the settings as a new
    // start would find them. That the next line is reached at all shows that the FIFO did not hold
    // it up.
    const LumoraApp rerun(&container, PlatformServices{});
    EXPECT_EQ(rerun.photoService().exportOptions(), ExportOptions{});
    UserSettings::forgetSaveFailure();
}

// Issue 26, item 7: started in a folder with a logo store of 10,000 entries
// an earlier version kept there, the window appeared after 37 s (the store
// was adopted one flushed file at a time). Adopting it and starting take
// well under that.
TEST_F(DesktopTest, AStoreOfTenThousandLogosDoesNotHoldTheWindowBack)
{
    const QString old = dir.filePath(u"old"_s);
    ASSERT_TRUE(QDir().mkpath(old + u"/config/images"_s));
    {
        QFile file(old + u"/config/logo_data.json"_s);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The store is written by hand as one JSON list with the entries L1000 to L10999, each
        // with an image file of its own beside it.
        file.write("[");
        for (int i = 0; i < 10'000; ++i) {
            const QString name = u"L%1.png"_s.arg(1000 + i);
            // The first arg() fills every %1, that is the id, the label and the value, and the
            // second one fills %2 with the file name. A comma goes before every entry but the
            // first.
            file.write((i ? u","_s : u""_s)
                           .append(u"{\"id\":%1,\"assetPath\":\"config/images/%2\",\"width\":0,\"height\":0,"
                                   u"\"label\":\"L%1\",\"value\":\"L%1\",\"isCustom\":true}"_s.arg(1000 + i)
                                       .arg(name))
                           .toUtf8());
            QFile image(old + u"/config/images/"_s + name);
            ASSERT_TRUE(image.open(QIODevice::WriteOnly));
            image.write("not drawn here");
        }
        file.write("]");
    }
    // This is where the program keeps its store now. It is removed first so that there is
    // something to adopt, and so that its existence afterwards proves the adoption.
    const QString storeFile = CameraLogoStore::resolveStoredPath(Constants::cstomLogoDataFile());
    QFile::remove(storeFile);
    const QString previousDir = QDir::currentPath();
    // The old store is looked for from the current folder, so the start has to happen there. The
    // folder is put back before the checks.
    QDir::setCurrent(old);
    QElapsedTimer clock;
    clock.start();
    {
        QWidget container;
        const std::unique_ptr<LumoraApp> rerun = startLumora(&container, PlatformServices{});
        QCoreApplication::processEvents();
    }
    const qint64 startMs = clock.elapsed();
    QDir::setCurrent(previousDir);
    EXPECT_TRUE(QFile::exists(storeFile)) << "adopted";
    // Generous for a loaded machine; the fault took 37 s.
    EXPECT_LT(startMs, 5000);
    // The adopted store would still be there for later tests. Its folder is deleted and the logos
    // are loaded again, so the ten thousand entries do not stay in memory either.
    QDir(QFileInfo(storeFile).path()).removeRecursively();
    BorderSettingInfo::loadCameraLogo();
}

TEST_F(DesktopTest, TheExportChoicesAreRememberedBetweenRuns)
{
    ExportConfiguration *panel = home().exportConfiguration();
    // The defaults are checked first, since a choice that equals its default would not show
    // whether it was saved. Every choice below differs from them.
    EXPECT_EQ(panel->sizeDropdown()->value(), u"original"_s) << "the original size by default";
    EXPECT_FALSE(panel->longEdgeBox()->isEnabled());
    EXPECT_EQ(panel->qualityBox()->value(), 100);
    folderAnswer = dir.filePath(u"framed"_s);
    panel->browse();
    emit panel->namingDropdown()->valueChosen(u"filename_no"_s);
    emit panel->metadataDropdown()->valueChosen(u"none"_s);
    panel->reencodeBox()->click();
    // Choosing the size by the long edge is what makes its number box usable; before that the
    // number would have no effect.
    emit panel->sizeDropdown()->valueChosen(u"longEdge"_s);
    EXPECT_TRUE(panel->longEdgeBox()->isEnabled());
    panel->longEdgeBox()->setValue(1600);
    panel->qualityBox()->setValue(80);
    // In order: the metadata kept, the re-encoding, the long edge in pixels and the quality.
    const ExportOptions chosen{ExportMetadata::none, true, 1600, 80};
    EXPECT_EQ(service().exportOptions(), chosen);

    // Starts a fresh application on the same settings. The pair holds the container first and the
    // application second, and members are destroyed in reverse, so the application goes before the
    // widget it lives in.
    const auto nextRun = [] {
        auto container = std::make_unique<QWidget>();
        auto rerun = std::make_unique<LumoraApp>(container.get(), PlatformServices{});
        return std::pair{std::move(container), std::move(rerun)};
    };
    {
        const auto [container, rerun] = nextRun();
        ExportConfiguration *shown = rerun->homePage()->exportConfiguration();
        // The first application is still running, but the new one has a service and a panel of its
        // own. The values can have reached it only through the saved settings.
        EXPECT_EQ(rerun->photoService().exportOptions(), chosen);
        EXPECT_EQ(shown->savePath(), dir.filePath(u"framed"_s));
        EXPECT_EQ(shown->savePathField()->text(), dir.filePath(u"framed"_s));
        EXPECT_EQ(shown->namingType(), u"filename_no"_s);
        EXPECT_EQ(shown->metadataDropdown()->value(), u"none"_s);
        EXPECT_TRUE(shown->reencodeBox()->isChecked());
        EXPECT_EQ(shown->sizeDropdown()->value(), u"longEdge"_s);
        EXPECT_EQ(shown->longEdgeBox()->value(), 1600);
        EXPECT_EQ(shown->qualityBox()->value(), 80);
    }

    QFile damaged(dir.filePath(u"config/Lumora/Lumora.conf"_s));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Each line is wrong in its own way: a key without a value, a control character, numbers far
    // outside their ranges, a word in place of a truth value, and an empty text. Each has to fall
    // back to its own default, and "yes" does not count as true.
    damaged.write("[export]\nfolder\nnaming=\x01\nlongEdge=99999999\nquality=-3\nreencode=yes\nmetadata=\n");
    damaged.close();
    {
        const auto [container, rerun] = nextRun();
        ExportConfiguration *shown = rerun->homePage()->exportConfiguration();
        EXPECT_EQ(rerun->photoService().exportOptions(), ExportOptions{});
        EXPECT_EQ(shown->namingType(), u"datetime_filename"_s);
        EXPECT_EQ(shown->sizeDropdown()->value(), u"original"_s);
        EXPECT_EQ(shown->qualityBox()->value(), 100);
        EXPECT_FALSE(shown->reencodeBox()->isChecked());
    }
    // The language texts are shared by the whole program and the new applications may have loaded
    // others, so English is put back.
    S::load({u"en"_s, {}});
}

// Options are options: --help and --version print and exit without a
// window, --verbose is never taken for a photo, and "--" ends the options.
TEST(HostArgumentsTest, OptionsAreNeverTakenForPaths)
{
    // A path beside --help is still collected. An unknown option is listed apart and does not
    // become a path. "--" itself vanishes and turns what follows into paths, even "-h", and a
    // single "-" counts as a path too.
    const struct {
        QStringList arguments;
        bool help, version, verbose;
        QStringList paths, unknown;
    } cases[] = {
        {{u"--verbose"_s, u"x.jpg"_s}, false, false, true, {u"x.jpg"_s}, {}},
        {{u"--help"_s}, true, false, false, {}, {}},
        {{u"-h"_s, u"a"_s}, true, false, false, {u"a"_s}, {}},
        {{u"--version"_s}, false, true, false, {}, {}},
        {{u"--bogus"_s, u"a.jpg"_s}, false, false, false, {u"a.jpg"_s}, {u"--bogus"_s}},
        {{u"--"_s, u"--verbose"_s, u"-h"_s}, false, false, false, {u"--verbose"_s, u"-h"_s}, {}},
        {{u"folder"_s, u"-"_s}, false, false, false, {u"folder"_s, u"-"_s}, {}},
    };
    for (const auto &test : cases) {
        const HostArguments parsed = parseHostArguments(test.arguments);
        const std::string name = test.arguments.join(u' ').toStdString();
        EXPECT_EQ(parsed.help, test.help) << name;
        EXPECT_EQ(parsed.version, test.version) << name;
        EXPECT_EQ(parsed.verbose, test.verbose) << name;
        EXPECT_EQ(parsed.paths, test.paths) << name;
        EXPECT_EQ(parsed.unknownOptions, test.unknown) << name;
    }

    // These cases start the real program and check what a shell would see: the exit status, the
    // exact output and a line among the errors. Help wins although --verbose comes before it, and
    // an unknown option ends with status 2.
    const struct {
        QStringList arguments;
        int status;
        QString output;
        QString error; // a line the error stream holds
    } runs[] = {
        {{u"--help"_s}, 0, hostHelpText(), {}},
        {{u"--verbose"_s, u"--help"_s}, 0, hostHelpText(), {}},
        {{u"--version"_s}, 0, u"lumora " LUMORA_VERSION "\n"_s, {}},
        // An unknown option's control characters never reach the terminal as they are.
        {{u"--x\x1b[2J\x07"_s}, 2, {}, u"lumora: unknown option --x\\x1b[2J\\x07\n"_s},
    };
    for (const auto &run : runs) {
        QProcess program;
        program.start(QStringLiteral(LUMORA_PROGRAM), run.arguments);
        // A program that opened its window would go on running, so not ending within 20 seconds is
        // taken to mean just that.
        ASSERT_TRUE(program.waitForFinished(20'000)) << "the window opened";
        EXPECT_EQ(program.exitCode(), run.status);
        EXPECT_EQ(QString::fromUtf8(program.readAllStandardOutput()), run.output);
        const QString error = QString::fromUtf8(program.readAllStandardError());
        EXPECT_TRUE(error.contains(run.error)) << error.toStdString();
        // The escape and bell characters must not appear in the error text as they are. The
        // expected line above holds them spelled out as \x1b and \x07.
        EXPECT_FALSE(error.contains(QChar(u'\x1b')) || error.contains(QChar(u'\x07'))) << error.toStdString();
    }
}

} // namespace
