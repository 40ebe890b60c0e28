#pragma once
// The Import & Export Configuration panel: pick photos, choose the export
// folder, naming and what the files keep of the metadata, export, follow the
// progress.

#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>
#include <QWidget>

#include "extra/platform_services.h"

class CommonDropdown;
class CommonTextField;
class PhotoService;

// The export folder and naming scheme the user chose. They outlive the panel:
// a language change rebuilds the panel but keeps the choice. The panel
// remembers them between runs with the service's export options (see
// ExportSettings).
struct ExportChoice {
    QString savePath;
    QString namingType = QStringLiteral("datetime_filename");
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
    // "Original" or "Long edge", with the long edge's pixels beside it.
    CommonDropdown *sizeDropdown() const { return _size; }
    QSpinBox *longEdgeBox() const { return _longEdge; }
    QSpinBox *qualityBox() const { return _quality; }

private:
    void _refresh();
    void _reportEnd(const QStringList &failedFiles, const QStringList &renamedFiles);
    bool _chooseFolder();
    // Hands the options shown to the service and remembers every choice.
    void _takeOptions();
    // Tells the user once when the settings cannot be saved.
    void _remember();

    PhotoService &_service;
    FileDialogs _dialogs;
    ExportChoice &_choice;
    CommonTextField *_savePathField;
    CommonDropdown *_naming;
    CommonDropdown *_metadata;
    QCheckBox *_reencode;
    CommonDropdown *_size;
    QSpinBox *_longEdge;
    QSpinBox *_quality;
    QLabel *_progress;
};
