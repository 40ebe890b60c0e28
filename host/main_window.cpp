/*
 * Connects the window's close and drop events to the handlers the application sets. A close event
 * asks closeRequest, through which the window manager service can keep the window open and report
 * the request; the application then ends it with destroy(). Handlers run from queued calls, after
 * the event that caused them has been dealt with.
 */
#include "main_window.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScreen>

using namespace Qt::Literals::StringLiterals;

MainWindow::MainWindow() : _content(new QWidget(this))
{
    setObjectName(u"MainWindow"_s);
    setCentralWidget(_content);
    setAcceptDrops(true);
    setMinimumSize(1100, 700);
    resize(1440, 900);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (closeRequest && !closeRequest()) {
        event->ignore();
        return;
    }
    event->accept();
}

WindowManagerPlugin::WindowManagerPlugin(MainWindow &window) : QObject(&window), _window(window)
{
    _window.closeRequest = [this] {
        // Without setPreventClose(true) the window closes at once and the listener is not told.
        if (_destroying || !_preventClose)
            return true;
        // The close button only reports the request; the application decides.
        if (_onClose)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Checked again because the listener may have been cleared between queuing and
                    // running.
                    if (_onClose)
                        _onClose();
                },
                Qt::QueuedConnection);
        return false;
    };
}

void WindowManagerPlugin::show()
{
    _window.show();
}

void WindowManagerPlugin::focus()
{
    _window.raise();
    _window.activateWindow();
}

void WindowManagerPlugin::destroy()
{
    // Must be set before close(), which asks closeRequest before it returns; otherwise the close
    // would be refused and reported to the listener again.
    _destroying = true;
    _window.close();
}

FileDropPlugin::FileDropPlugin(MainWindow &window) : QObject(&window)
{
    window.installEventFilter(this);
}

bool FileDropPlugin::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        // Drag enter and drag move events both derive from QDropEvent, so one cast serves the two.
        auto *drag = static_cast<QDropEvent *>(event);
        if (drag->mimeData()->hasUrls()) {
            drag->acceptProposedAction();
            return true;
        }
    }
    if (event->type() == QEvent::Drop) {
        auto *drop = static_cast<QDropEvent *>(event);
        QStringList paths;
        for (const QUrl &url : drop->mimeData()->urls()) {
            // Web addresses are skipped; a drop of nothing else is still consumed, but the handler
            // is not called.
            if (url.isLocalFile())
                paths.append(url.toLocalFile());
        }
        drop->acceptProposedAction();
        if (_onDrop && !paths.isEmpty())
            QMetaObject::invokeMethod(
                this,
                [this, paths] {
                    if (_onDrop)
                        _onDrop(paths);
                },
                Qt::QueuedConnection);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

QRect ScreenInfoPlugin::availableGeometry() const
{
    const QScreen *screen = _window.screen();
    // A null rectangle tells the caller that the window has no screen.
    return screen ? screen->availableGeometry() : QRect();
}

PlatformServices registerGeneratedPlugins(MainWindow &window)
{
    PlatformServices services;
    services.fileDropTarget = new FileDropPlugin(window);
    services.screenInformation = new ScreenInfoPlugin(window);
    services.windowManager = new WindowManagerPlugin(window);
    return services;
}
