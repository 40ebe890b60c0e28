#include "view/export_configuration.h"

#include <QFrame>
#include <QVBoxLayout>

#include "common/common_panel.h"
#include "common/common_widget.h"
#include "l10n.h"
#include "service/photo_service.h"
#include "view/dialog/base_dialog.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const Logger logger{u"ExportConfiguration"_s};

QList<DropdownOption> getNamingOptions()
{
    return {{S::current().datetimeFilename(), u"datetime_filename"_s}, {S::current().filenameNo(), u"filename_no"_s}};
}

struct MetadataOption {
    QString value;
    ExportMetadata metadata;
};

const QList<MetadataOption> &metadataOptions()
{
    static const QList<MetadataOption> options = {
        {u"all"_s, ExportMetadata::all},
        {u"no-location"_s, ExportMetadata::noLocation},
        {u"none"_s, ExportMetadata::none},
    };
    return options;
}

QString metadataValue(ExportMetadata metadata)
{
    for (const MetadataOption &option : metadataOptions()) {
        if (option.metadata == metadata)
            return option.value;
    }
    return metadataOptions().first().value;
}

QList<DropdownOption> getMetadataOptions()
{
    const S &s = S::current();
    const QStringList labels = {s.metadataAll(), s.metadataNoLocation(), s.metadataNone()};
    QList<DropdownOption> options;
    for (qsizetype index = 0; index < metadataOptions().size(); ++index)
        options.append({labels[index], metadataOptions()[index].value});
    return options;
}

} // namespace

ExportConfiguration::ExportConfiguration(PhotoService &service, FileDialogs dialogs, ExportChoice &choice,
                                         QWidget *parent)
    : QWidget(parent), _service(service), _dialogs(std::move(dialogs)), _choice(choice),
      _savePathField(new CommonTextField(180)), _naming(new CommonDropdown(180)), _metadata(new CommonDropdown(180)),
      _reencode(new QCheckBox(S::current().labelReencodeQuality100())), _progress(new QLabel)
{
    const S &s = S::current();
    auto *selectPhoto = new CommonButton(
        s.selectPhoto(), [this] { selectPhotos(); }, 80);
    selectPhoto->setObjectName(u"selectPhotoButton"_s);
    auto *browseButton = new CommonButton(
        s.browse(), [this] { browse(); }, 50);
    browseButton->setObjectName(u"browseButton"_s);
    auto *exportButton = new CommonButton(
        s.executeExport(), [this] { startExport(); }, 80);
    exportButton->setObjectName(u"exportButton"_s);
    _naming->setOptions(getNamingOptions(), _choice.namingType);
    connect(_naming, &CommonDropdown::valueChosen, this, [this](const QString &value) {
        _choice.namingType = value.isEmpty() ? u"datetime_filename"_s : value;
        _naming->setValue(_choice.namingType);
    });
    // The choice lives in the service, which outlives a panel rebuilt for a language change.
    _metadata->setObjectName(u"exportMetadata"_s);
    _metadata->setOptions(getMetadataOptions(), metadataValue(_service.exportMetadata()));
    connect(_metadata, &CommonDropdown::valueChosen, this, [this](const QString &value) {
        for (const MetadataOption &option : metadataOptions()) {
            if (option.value == value)
                _service.setExportMetadata(option.metadata);
        }
        _metadata->setValue(metadataValue(_service.exportMetadata()));
    });
    _savePathField->setText(_choice.savePath);
    _reencode->setObjectName(u"reencodeBox"_s);
    _reencode->setChecked(_choice.reencode);
    connect(_reencode, &QCheckBox::toggled, this, [this](bool checked) { _choice.reencode = checked; });
    _progress->setObjectName(u"exportProgress"_s);
    _progress->setWordWrap(true);

    auto *separator = new QFrame;
    separator->setFrameShape(QFrame::HLine);
    auto *exportRow = new QHBoxLayout;
    exportRow->addStretch();
    exportRow->addWidget(exportButton);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(4);
    layout->addWidget(new CommonTwoCellRow(75, {selectPhoto}, s.targetFiles() + u':'));
    layout->addWidget(new CommonTwoCellRow(75, {_savePathField, browseButton}, s.saveLocation() + u':'));
    layout->addWidget(new CommonTwoCellRow(75, {_naming}, s.fileNaming() + u':'));
    layout->addWidget(new CommonTwoCellRow(75, {_metadata}, s.exportMetadata() + u':'));
    layout->addWidget(_reencode);
    layout->addWidget(separator);
    layout->addLayout(exportRow);
    layout->addWidget(_progress);
    layout->addStretch();
    connect(&_service, &PhotoService::exportProgressChanged, this, &ExportConfiguration::_refresh);
    connect(&_service, &PhotoService::listChanged, this, &ExportConfiguration::_refresh);
    connect(&_service, &PhotoService::exportEnded, this, &ExportConfiguration::_reportEnd);
    _refresh();
}

void ExportConfiguration::_reportEnd(const QStringList &failedFiles)
{
    PhotoService *service = &_service;
    BaseDialog *notice = nullptr;
    if (!failedFiles.isEmpty()) {
        // Some photos were not written: say so, naming them.
        notice = BaseDialog::notify(window(), S::current().messageFailed() + u"\n"_s + failedFiles.join(u", "_s), {},
                                    IconWithHoverEffect::Glyph::warning, QColor::fromRgba(theme::kWarning));
    } else {
        notice = BaseDialog::notify(window(), S::current().messageExportSuccess());
    }
    // However the notice is closed (Confirm, its close mark, a click beside
    // it), the finished export's numbers go.
    connect(notice, &QDialog::finished, service, [service] {
        if (!service->isExporting())
            service->resetExportNum();
    });
}

void ExportConfiguration::_refresh()
{
    const int total = int(_service.imageList.size());
    // Never more done than there are photos, whatever happened in between.
    const int done = std::min(_service.exportNum(), total);
    // With no photos there is nothing in progress to show.
    _progress->setVisible(done != -1 && total > 0);
    if (done == -1 || total == 0)
        return;
    const double percent = total > 0 ? done * 100.0 / total : 0;
    _progress->setText(S::current().messageExportProcessInfo(QString::number(percent, 'f', 1) + u'%',
                                                             u"%1/%2"_s.arg(done).arg(total)));
}

void ExportConfiguration::selectPhotos()
{
    if (_service.isLoading()) {
        logger.warning(u"ProcessingThumbnail is running, do it later."_s);
        return;
    }
    logger.fine(u"Select files process begin."_s);
    const std::optional<QStringList> files = _dialogs.pickPhotos(this);
    if (!files) {
        logger.fine(u"Cenceled select dialog"_s);
        return;
    }
    logger.fine(QString::number(files->size()) + u" files has been selected! "_s);
    _service.loadSelectedFiles(*files);
}

bool ExportConfiguration::_chooseFolder()
{
    const std::optional<QString> folder = _dialogs.pickFolder(this);
    if (!folder) {
        logger.fine(u"Cenceled select dialog"_s);
        return false;
    }
    _choice.savePath = *folder;
    _savePathField->setTextQuietly(_choice.savePath);
    logger.fine(u"Select save path:"_s + _choice.savePath);
    return true;
}

void ExportConfiguration::browse()
{
    _chooseFolder();
}

void ExportConfiguration::startExport()
{
    logger.fine(u"Clicked export files"_s);
    if (_choice.savePath.isEmpty() && !_chooseFolder())
        return;
    logger.fine(u"Select save path:"_s + _choice.savePath);
    // The end reaches the panel shown then through exportEnded: a language
    // change may replace this one meanwhile.
    _service.setReencode(_choice.reencode);
    _service.exportImagesAsync(_choice.savePath, _choice.namingType, {});
}
