#pragma once
// The desktop application on the offscreen platform for widget tests: the
// host's window with the application in it, file dialogs answered by the
// test, and modal dialogs answered by pressing their buttons.

#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include "data_home.h"
#include "frame_test_helpers.h"
#include "lumora_app.h"
#include "main.h"
#include "main_window.h"
#include "view/home.h"

using namespace Qt::Literals::StringLiterals;

namespace desktop_test {

using namespace frame_test;

// Presses the named button of the next modal dialog once it shows ("outside"
// clicks beside its box), and records its message.
class DialogAnswer {
public:
    explicit DialogAnswer(QString buttonName) : _button(std::move(buttonName))
    {
        QTimer::singleShot(0, qApp, [this] { _poll(); });
    }
    bool answered() const { return _answered; }
    const QString &message() const { return _message; }

private:
    void _poll()
    {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog) {
            if (++_tries < 400)
                QTimer::singleShot(5, qApp, [this] { _poll(); });
            return;
        }
        if (auto *text = dialog->findChild<QLabel *>(u"dialogMessage"_s))
            _message = text->text();
        if (_button == u"outside"_s) {
            // A click on the barrier beside the dialog's box.
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(2, 2));
            _answered = true;
            return;
        }
        auto *button = dialog->findChild<QWidget *>(_button);
        if (!button)
            return;
        QTest::mouseClick(button, Qt::LeftButton);
        _answered = true;
    }

    QString _button;
    QString _message;
    bool _answered = false;
    int _tries = 0;
};

// Turns the mouse wheel over target's centre as a real wheel does: the event
// is spontaneous, so a widget that ignores it passes it to its parents.
inline void turnWheel(QWidget *target, int angleDelta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPoint centre = target->rect().center();
    QWheelEvent wheel(centre, target->mapToGlobal(centre), {}, {0, angleDelta}, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(target, &wheel);
}

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Every test starts as a first run: no language chosen before.
        QSettings().clear();
        AppHomePage::exitProcess = [this](int code) { exitCode = code; };
        PlatformServices services = registerGeneratedPlugins(window);
        services.fileDialogs.pickFolder = [this](QWidget *) -> std::optional<QString> {
            ++folderDialogs;
            return folderAnswer;
        };
        services.fileDialogs.pickPhotos = [this](QWidget *) -> std::optional<QStringList> { return photoAnswer; };
        // The remembered export choices live in the test's folder: each test starts without any.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path() + u"/config"_s);
        app = startLumora(window.content(), services);
        window.show();
        QTest::qWait(20);
        S::load({u"en"_s, {}});
    }
    void TearDown() override { AppHomePage::exitProcess = {}; }

    PhotoService &service() { return app->photoService(); }
    AppHomePage &home() { return *app->homePage(); }

    void drop(const QStringList &paths)
    {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls.append(QUrl::fromLocalFile(path));
        mime.setUrls(urls);
        // As a drag delivers it: entering the window, then the drop.
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &enter);
        QDropEvent event(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
    }

    QStringList makePhotos(int count)
    {
        QStringList paths;
        for (int i = 0; i < count; ++i)
            paths.append(writeCameraJpeg(QDir(dir.path()), u"p%1.jpg"_s.arg(i), 640, 480));
        return paths;
    }

    void importAndWait(const QStringList &paths)
    {
        QSignalSpy finished(&service(), &PhotoService::importFinished);
        service().loadSelectedFiles(paths);
        ASSERT_TRUE(finished.wait(30'000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return service().preview().bytes().has_value(); }, 30'000));
    }

    QTemporaryDir dir;
    MainWindow window;
    std::unique_ptr<LumoraApp> app;
    std::optional<int> exitCode;
    int folderDialogs = 0;
    std::optional<QString> folderAnswer;
    std::optional<QStringList> photoAnswer;
};

// The desktop program working in the test's own folder, with its
// application-data folders (the custom logo store's among them) there too.
class DesktopTestInTestFolder : public DesktopTest {
protected:
    void SetUp() override
    {
        _previousDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        _dataHome = std::make_unique<ScopedDataHome>(dir.path());
        DesktopTest::SetUp();
    }
    void TearDown() override
    {
        DesktopTest::TearDown();
        _dataHome.reset();
        QDir::setCurrent(_previousDir);
    }

private:
    QString _previousDir;
    std::unique_ptr<ScopedDataHome> _dataHome;
};

} // namespace desktop_test
