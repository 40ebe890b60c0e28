// A bounded scripted run of the desktop program, offscreen, with a fixed
// random seed: thousands of random but valid user actions (select, type,
// drag, pan, wheel, add and delete custom texts, change template and
// language, undo and redo, export), after each of which the panels must show
// what the model holds. About a minute by default; LUMORA_SOAK_SECONDS and
// LUMORA_SOAK_ACTIONS ask for a longer run, LUMORA_SOAK_SEED for another seed.

#include <QScrollArea>

#include <random>

#include "common/common_widget.h"
#include "desktop_test_harness.h"
#include "view/basic_info.h"
#include "view/border_settings.h"
#include "view/dialog/base_dialog.h"
#include "view/export_configuration.h"
#include "view/photo_editor.h"
#include "view/photo_list.h"
#include "view/template_settings.h"

using namespace desktop_test;

namespace {

int environmentNumber(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// Presses a button of the next modal dialog when one opens during an action;
// gives up quietly when none does. Lives as long as the run, so that no timer
// outlives it.
class ModalAnswerer : public QObject {
public:
    void arm(const QString &button, const QString &radio = {})
    {
        _button = button;
        _radio = radio;
        _pending = true;
        _tries = 0;
        QTimer::singleShot(0, this, [this] { _poll(); });
    }
    void disarm() { _pending = false; }

private:
    void _poll()
    {
        if (!_pending)
            return;
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog) {
            if (++_tries < 200)
                QTimer::singleShot(5, this, [this] { _poll(); });
            else
                _pending = false;
            return;
        }
        _pending = false;
        if (!_radio.isEmpty()) {
            if (QWidget *radio = dialog->findChild<QWidget *>(_radio))
                QTest::mouseClick(radio, Qt::LeftButton);
        }
        if (QWidget *button = dialog->findChild<QWidget *>(_button))
            QTest::mouseClick(button, Qt::LeftButton);
        else
            dialog->close();
    }

    QString _button;
    QString _radio;
    bool _pending = false;
    int _tries = 0;
};

class DesktopSoakTest : public DesktopTestInTestFolder {
protected:
    BorderSettings &panel() { return *home().findChild<BorderSettings *>(); }

    // Closes the notices left open (export ends, the custom text limit, ...).
    static void dismissNotices()
    {
        for (int round = 0; round < 5; ++round) {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            modal->close();
            QCoreApplication::processEvents();
        }
    }

    // What the panels show agrees with the model.
    void expectPanelsShowTheModel(int action)
    {
        const ImageDetailInfoRef current = service().currentItem();
        if (service().selectFileIndex() >= 0) {
            ASSERT_EQ(current, service().imageList().value(service().selectFileIndex())) << action;
        }
        ASSERT_EQ(home().photoEditor()->undoButton()->isEnabled(), service().editHistory().canUndo(current)) << action;
        ASSERT_EQ(home().photoEditor()->redoButton()->isEnabled(), service().editHistory().canRedo(current)) << action;
        const QString progress = home().exportConfiguration()->progressText();
        ASSERT_FALSE(progress.contains(u"100.1%"_s) || progress.contains(u"1"_s + u"50.0%"_s)) << action;
        if (!current || !panel().isShowingPhoto())
            return;
        BorderSettingInfo &border = current->borderSettingInfo;
        for (const QString &key : {u"cameraModel"_s, u"lensModel"_s, u"isoSpeed"_s, u"fNumber"_s})
            ASSERT_EQ(panel().field(key)->text(), *border.textFor(key)) << action << " " << key.toStdString();
        for (const CustomTextRef &custom : std::as_const(border.customTextList)) {
            CommonTextField *field = panel().customTextField(custom->id);
            ASSERT_NE(field, nullptr) << action;
            ASSERT_EQ(field->text(), custom->text) << action;
        }
        ASSERT_EQ(home().templateSettings()->templateDropdown()->value(), current->templateSettingInfo.selectValue())
            << action;
    }
};

TEST_F(DesktopSoakTest, ThousandsOfRandomActionsKeepThePanelsAndTheModelInStep)
{
    const int seconds = environmentNumber("LUMORA_SOAK_SECONDS", 60);
    const int maxActions = environmentNumber("LUMORA_SOAK_ACTIONS", 3000);
    const int seed = environmentNumber("LUMORA_SOAK_SEED", 20260101);
    std::mt19937 random(seed);
    const auto pick = [&random](int bound) { return int(random() % unsigned(bound)); };

    window.resize(1280, 800);
    window.show();
    // Small photos: the run is about the program's state, not the renders.
    QStringList photos;
    for (int i = 0; i < 4; ++i)
        photos.append(writeCameraJpeg(QDir(dir.path()), u"s%1.jpg"_s.arg(i), 240 + 40 * i, 180));
    {
        QFile broken(dir.filePath(u"broken.jpg"_s));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a photo");
        photos.append(broken.fileName());
    }
    importAndWait(photos);
    QDir(dir.path()).mkdir(u"out"_s);
    folderAnswer = dir.filePath(u"out"_s);
    ModalAnswerer answer;
    const QStringList templates = {u"templateBottomNormal"_s, u"templateAroundBoder"_s, u"templateGaussianBlur"_s};
    const QList<AppLocale> locales = {{u"en"_s, {}}, {u"zh"_s, u"CN"_s}, {u"zh"_s, u"TW"_s}};
    const QStringList fieldKeys = {u"cameraModel"_s, u"lensModel"_s, u"isoSpeed"_s, u"fNumber"_s};

    QElapsedTimer clock;
    clock.start();
    int action = 0;
    for (; action < maxActions && clock.elapsed() < seconds * 1000; ++action) {
        dismissNotices();
        SCOPED_TRACE("seed " + std::to_string(seed) + ", action " + std::to_string(action));
        PhotoEditor &editor = *home().photoEditor();
        QWidget *viewport = editor.viewport()->viewport();
        const int kind = pick(16);
        const qint64 startedMs = clock.elapsed();
        switch (kind) {
        case 0: { // select by a tile or an arrow key
            const QList<PhotoTile *> tiles = home().photoList()->tiles();
            if (!tiles.isEmpty() && pick(2))
                QTest::mouseClick(tiles[pick(int(tiles.size()))], Qt::LeftButton);
            else
                QTest::keyClick(&window, pick(2) ? Qt::Key_Left : Qt::Key_Right);
            break;
        }
        case 1:
        case 2: { // type into a frame text
            if (!panel().isShowingPhoto())
                break;
            QLineEdit *field = panel().field(fieldKeys[pick(int(fieldKeys.size()))]);
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, u"t%1"_s.arg(pick(1000)));
            break;
        }
        case 3: { // drag an item
            const QList<CustomMovedWidget *> overlays = editor.overlays();
            if (overlays.isEmpty())
                break;
            CustomMovedWidget *overlay = overlays[pick(int(overlays.size()))];
            overlay->onDragStart();
            overlay->dragBy(QPointF(pick(200) - 100, pick(120) - 60));
            break;
        }
        case 4: { // pan, or click on empty space
            const QPoint start(6, 6);
            QTest::mousePress(viewport, Qt::LeftButton, {}, start);
            const QPoint end = pick(2) ? start + QPoint(pick(80), pick(80)) : start;
            QTest::mouseMove(viewport, end);
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);
            break;
        }
        case 5: { // the wheel: zoom over the editor, or over the panels' dropdowns
            if (pick(2))
                turnWheel(viewport, pick(2) ? 120 : -120, Qt::ControlModifier);
            else if (panel().isShowingPhoto())
                turnWheel(pick(2) ? static_cast<QWidget *>(panel().logoDropdown())
                                  : home().templateSettings()->templateDropdown(),
                          pick(2) ? 120 : -120);
            break;
        }
        case 6: // add a custom text
            answer.arm(u"confirmButton"_s, pick(2) ? u"addressRadio"_s : QString());
            panel().addCustomText();
            break;
        case 7: { // delete a custom text
            const ImageDetailInfoRef current = service().currentItem();
            if (!current || current->borderSettingInfo.customTextList.isEmpty())
                break;
            const qint64 id = current->borderSettingInfo.customTextList.first()->id;
            answer.arm(pick(3) ? u"confirmButton"_s : u"cancelButton"_s);
            panel().deleteCustomText(id);
            break;
        }
        case 8: // change the template (may ask first)
            answer.arm(pick(3) ? u"confirmButton"_s : u"cancelButton"_s);
            home().templateSettings()->chooseTemplate(templates[pick(int(templates.size()))]);
            break;
        case 9: // change the language: every panel is rebuilt
            if (pick(4) == 0)
                service().setSystemLocale(locales[pick(int(locales.size()))]);
            break;
        case 10:
        case 11: // undo and redo, by key or by button
            if (pick(2))
                QTest::keyClick(&window, Qt::Key_Z,
                                pick(2) ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
            else
                QTest::mouseClick(pick(2) ? static_cast<QWidget *>(editor.undoButton()) : editor.redoButton(),
                                  Qt::LeftButton);
            break;
        case 12: // export
            if (pick(6) == 0 && !service().isExporting())
                home().exportConfiguration()->startExport();
            break;
        case 13: // show or hide the frame, or fit
            if (pick(3) == 0)
                home().toggleShowFrame();
            else
                editor.fit();
            break;
        case 14: { // select an item by a click on it
            const QList<CustomMovedWidget *> overlays = editor.overlays();
            if (overlays.isEmpty())
                break;
            CustomMovedWidget *overlay = overlays[pick(int(overlays.size()))];
            const QPoint at = editor.viewport()->mapFromScene(overlay->sceneBoundingRect().center());
            if (viewport->rect().contains(at))
                QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
            break;
        }
        default: // let work finish now and then
            QTest::qWait(pick(10));
            break;
        }
        answer.disarm();
        // A selection shows once its preview has come: check the settled state.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !service().hasRunningWork(); }, 30'000)) << action;
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        expectPanelsShowTheModel(action);
        if (qEnvironmentVariableIsSet("LUMORA_SOAK_TRACE"))
            std::cerr << "action " << action << " kind " << kind << " ms " << clock.elapsed() - startedMs << '\n';
        if (HasFatalFailure())
            return;
    }
    std::cout << "soak: " << action << " actions in " << clock.elapsed() / 1000.0 << " s, seed " << seed << '\n';
    EXPECT_GE(action, std::min(maxActions, 200)) << "the run did something";
    // The run ends with the program idle and still consistent.
    dismissNotices();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service().hasRunningWork() && !service().isExporting(); }, 60'000));
    QTest::qWait(100);
    dismissNotices();
    expectPanelsShowTheModel(action);
}

} // namespace
