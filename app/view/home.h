#pragma once
// The main window's content: the panels, dropped files, the arrow keys, the
// show-frame toggle, the settings icon and the close question.

#include <QWidget>

#include "extra/platform_services.h"
#include "view/export_configuration.h"

class PhotoService;
class IconWithHoverEffect;
class PhotoEditor;
class TemplateSettings;
class BasicInfo;
class PhotoList;
class QDialog;
class QKeyEvent;

class AppHomePage : public QWidget {
    Q_OBJECT
public:
    AppHomePage(PhotoService &service, PlatformServices &platform, ExportChoice &exportChoice,
                QWidget *parent = nullptr);
    ~AppHomePage() override;

    // Keeps the JPEG paths (by ending, any case) in the order given, asks, and
    // adds them to the photo list; without any, shows the file-type notice.
    void handleDroppedFiles(const QStringList &paths);
    // Left and right arrows select the previous and next photo, wrapping.
    // True when the key was taken.
    bool handleArrowKey(int key);
    // Ctrl+Z undoes the current photo's last edit; Ctrl+Shift+Z (or Ctrl+Y)
    // redoes it. True when the key was taken.
    bool handleUndoKey(const QKeyEvent &key);
    // Asks; on Confirm shuts the engine down, destroys the window and ends
    // the process with exit code 0.
    void onWindowClose();
    // Empties the photo list; asks first when a photo has edits to lose.
    void clearList();
    void toggleShowFrame();
    void openSettings();
    // The My Gear dialog: the names shown for the photographer's cameras and lenses.
    void openMyGear();

    PhotoEditor *photoEditor() const { return _editor; }
    ExportConfiguration *exportConfiguration() const { return _export; }
    TemplateSettings *templateSettings() const { return _templates; }
    BasicInfo *basicInfo() const { return _basicInfo; }
    PhotoList *photoList() const { return _photoList; }

    // Ends the process; tests replace it.
    static inline std::function<void(int)> exitProcess;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _refresh();
    // Opens dialog (deleted when closed) over the dimmed window.
    void _openDimmed(QDialog *dialog);
    // Names the photos of the import just ended that could not be read.
    void _reportFailedImports();

    PhotoService &_service;
    PlatformServices &_platform;
    IconWithHoverEffect *_eye;
    PhotoEditor *_editor;
    ExportConfiguration *_export;
    TemplateSettings *_templates;
    BasicInfo *_basicInfo;
    PhotoList *_photoList;
};
