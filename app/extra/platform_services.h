#pragma once
// What the application module needs from the desktop platform. The host
// program provides each service with a small class of its own; tests provide
// their own.

#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

// The main window's manager: show, focus, intercept the close request, destroy.
class WindowManager {
public:
    virtual ~WindowManager() = default;
    // While on, the window's close button only reports a close request.
    virtual void setPreventClose(bool prevent) = 0;
    virtual void show() = 0;
    virtual void focus() = 0;
    virtual void destroy() = 0;
    virtual void setCloseListener(std::function<void()> onCloseRequest) = 0;
};

// Files dropped on the window, as paths in the order dropped.
class FileDropTarget {
public:
    virtual ~FileDropTarget() = default;
    virtual void setDropHandler(std::function<void(const QStringList &paths)> onDrop) = 0;
};

class ScreenInformation {
public:
    virtual ~ScreenInformation() = default;
    virtual QRect availableGeometry() const = 0;
};

// The file and folder pickers; tests replace them with answers of their own.
struct FileDialogs {
    // Several photo files (jpg, jpeg, jpe); none when cancelled.
    std::function<std::optional<QStringList>(QWidget *parent)> pickPhotos;
    // A folder; none when cancelled.
    std::function<std::optional<QString>(QWidget *parent)> pickFolder;
    // One PNG image; none when cancelled.
    std::function<std::optional<QString>(QWidget *parent)> pickPng;

    // The platform's native dialogs.
    static FileDialogs native();
};

// The services registered by the host, reachable by every screen.
struct PlatformServices {
    WindowManager *windowManager = nullptr;
    FileDropTarget *fileDropTarget = nullptr;
    ScreenInformation *screenInformation = nullptr;
    FileDialogs fileDialogs = FileDialogs::native();
};
