#pragma once
// The Import & Export Configuration panel: pick photos, choose the export
// folder and naming, export, follow the progress.

#include <QLabel>
#include <QWidget>

#include "extra/platform_services.h"

class CommonDropdown;
class CommonTextField;
class PhotoService;

class ExportConfiguration : public QWidget {
    Q_OBJECT
public:
    ExportConfiguration(PhotoService &service, FileDialogs dialogs, QWidget *parent = nullptr);

    void selectPhotos();
    void browse();
    void startExport();

    const QString &savePath() const { return _savePath; }
    const QString &namingType() const { return _namingType; }
    QString progressText() const { return _progress->isVisible() ? _progress->text() : QString(); }
    CommonDropdown *namingDropdown() const { return _naming; }
    CommonTextField *savePathField() const { return _savePathField; }

private:
    void _refresh();
    bool _chooseFolder();

    PhotoService &_service;
    FileDialogs _dialogs;
    QString _savePath;
    QString _namingType = QStringLiteral("datetime_filename");
    CommonTextField *_savePathField;
    CommonDropdown *_naming;
    QLabel *_progress;
};
