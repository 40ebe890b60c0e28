#pragma once
// The host's window and the three platform services the application module
// uses: the window manager, dropped files and screen information.

#include <QMainWindow>

#include <functional>
#include <memory>

#include "extra/platform_services.h"

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow();

    QWidget *content() const { return _content; }
    // Asked when the user closes the window; false keeps it open.
    std::function<bool()> closeRequest;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *_content;
};

class WindowManagerPlugin : public QObject, public WindowManager {
    Q_OBJECT
public:
    explicit WindowManagerPlugin(MainWindow &window);
    void setPreventClose(bool prevent) override { _preventClose = prevent; }
    void show() override;
    void focus() override;
    void destroy() override;
    void setCloseListener(std::function<void()> onCloseRequest) override { _onClose = std::move(onCloseRequest); }

private:
    MainWindow &_window;
    bool _preventClose = false;
    bool _destroying = false;
    std::function<void()> _onClose;
};

class FileDropPlugin : public QObject, public FileDropTarget {
    Q_OBJECT
public:
    explicit FileDropPlugin(MainWindow &window);
    void setDropHandler(std::function<void(const QStringList &)> onDrop) override { _onDrop = std::move(onDrop); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void(const QStringList &)> _onDrop;
};

class ScreenInfoPlugin : public QObject, public ScreenInformation {
    Q_OBJECT
public:
    explicit ScreenInfoPlugin(MainWindow &window) : QObject(&window), _window(window) {}
    QRect availableGeometry() const override;

private:
    MainWindow &_window;
};

// Registers the three services with the window, in order: dropped files,
// screen information, window manager. They live as long as the window.
PlatformServices registerGeneratedPlugins(MainWindow &window);
