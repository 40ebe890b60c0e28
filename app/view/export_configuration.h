#pragma once
// The Import & Export Configuration panel: pick photos, choose the export
// folder, naming and what the files keep of the metadata, export, follow the
// progress.

#include <QCheckBox>
#include <QLabel>
#include <QWidget>

#include "extra/platform_services.h"

class CommonDropdown;
class CommonTextField;
class PhotoService;

// The export folder and naming scheme the user chose. They outlive the panel:
// a language change rebuilds the panel but keeps the choice.
struct ExportChoice {
    QString savePath;
    QString namingType = QStringLiteral("datetime_filename");
    // Decode and encode every frame at quality 100 instead of keeping the
    // photo's own JPEG data where the frame allows it.
    bool reencode = false;
};

class ExportConfiguration : public QWidget {
    Q_OBJECT
public:
    ExportConfiguration(PhotoService &service, FileDialogs dialogs, ExportChoice &choice, QWidget *parent = nullptr);

    void selectPhotos();
    void browse();
    void startExport();

    const QString &savePath() const { return _choice.savePath; }
    const QString &namingType() const { return _choice.namingType; }
    QString progressText() const { return _progress->isVisible() ? _progress->text() : QString(); }
    CommonDropdown *namingDropdown() const { return _naming; }
    // What the exported files keep of the photos' metadata.
    CommonDropdown *metadataDropdown() const { return _metadata; }
    CommonTextField *savePathField() const { return _savePathField; }
    QCheckBox *reencodeBox() const { return _reencode; }

private:
    void _refresh();
    void _reportEnd(const QStringList &failedFiles);
    bool _chooseFolder();

    PhotoService &_service;
    FileDialogs _dialogs;
    ExportChoice &_choice;
    CommonTextField *_savePathField;
    CommonDropdown *_naming;
    CommonDropdown *_metadata;
    QCheckBox *_reencode;
    QLabel *_progress;
};
