/*
 * Builds the export panel, where the user picks photos, a folder and the export options, starts
 * the export and follows its progress. The folder and the naming live in the caller's ExportChoice
 * and the other options in the photo service; the widgets only mirror them. A change is written to
 * its owner first and then saved by _remember(), which reads both owners. The export itself runs
 * in the service, whose signals lead back to _refresh() for the numbers and to _reportEnd() for
 * the result.
 */
#include "view/export_configuration.h"

#include <QFrame>
#include <QVBoxLayout>

#include <algorithm>

#include "common/common_panel.h"
#include "common/common_widget.h"
#include "l10n.h"
#include "service/export_settings.h"
#include "service/photo_service.h"
#include "view/dialog/base_dialog.h"
#include "view/settings_notice.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const Logger logger{u"ExportConfiguration"_s};

// Each option pairs a label in the current language with a fixed value. The value goes into
// _choice.namingType and on to the export, so a change of language does not affect it.
QList<DropdownOption> getNamingOptions()
{
    return {{S::current().datetimeFilename(), u"datetime_filename"_s}, {S::current().filenameNo(), u"filename_no"_s}};
}

QList<DropdownOption> getMetadataOptions()
{
    // The values come from exportMetadataName(), and _takeOptions() turns them back with
    // exportMetadataNamed(); the two must stay a pair.
    const S &s = S::current();
    return {{s.metadataAll(), exportMetadataName(ExportMetadata::all)},
            {s.metadataNoLocation(), exportMetadataName(ExportMetadata::noLocation)},
            {s.metadataNone(), exportMetadataName(ExportMetadata::none)}};
}

// These two values stay within the panel: _takeOptions() turns the choice into a number of pixels
// or ExportOptions::kOriginalSize.
const QString kOriginalSize = u"original"_s;
const QString kLongEdgeSize = u"longEdge"_s;
// What the long-edge field offers until the user types another size: a
// common size for websites.
constexpr int kSuggestedLongEdge = 2048;

QList<DropdownOption> getSizeOptions()
{
    const S &s = S::current();
    return {{s.exportSizeOriginal(), kOriginalSize}, {s.exportSizeLongEdge(), kLongEdgeSize}};
}

} // namespace

// service and choice are kept as references, so both must outlive the panel. Changes to _choice
// reach the caller's object directly.
ExportConfiguration::ExportConfiguration(PhotoService &service, FileDialogs dialogs, ExportChoice &choice,
                                         QWidget *parent)
    : QWidget(parent), _service(service), _dialogs(std::move(dialogs)), _choice(choice),
      _savePathField(new CommonTextField(180)), _naming(new CommonDropdown(180)), _metadata(new CommonDropdown(180)),
      _reencode(new QCheckBox(S::current().labelReencodeQuality100())), _size(new CommonDropdown(100)),
      _longEdge(new QSpinBox), _quality(new QSpinBox), _progress(new QLabel)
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
        // An empty choice falls back to naming by date and time, so the export always gets a
        // naming type from this dropdown.
        _choice.namingType = value.isEmpty() ? u"datetime_filename"_s : value;
        _naming->setValue(_choice.namingType);
        _remember();
    });
    // The options live in the service, which outlives a panel rebuilt for a language change.
    const ExportOptions &options = _service.exportOptions();
    _metadata->setObjectName(u"exportMetadata"_s);
    _metadata->setOptions(getMetadataOptions(), exportMetadataName(options.metadata));
    connect(_metadata, &CommonDropdown::valueChosen, this, [this](const QString &value) {
        // The dropdown must hold the new value before _takeOptions() runs, because that reads the
        // value back from the widget.
        _metadata->setValue(value);
        _takeOptions();
    });
    // The export writes to the folder chosen with Browse; the field only
    // shows it, so that it can never show a folder the export will not use.
    _savePathField->setObjectName(u"savePathField"_s);
    _savePathField->setReadOnly(true);
    _savePathField->setText(_choice.savePath);
    _reencode->setObjectName(u"reencodeBox"_s);
    _reencode->setChecked(options.reencode);
    connect(_reencode, &QCheckBox::toggled, this, [this] { _takeOptions(); });
    const bool longEdgeChosen = options.longEdge != ExportOptions::kOriginalSize;
    _size->setObjectName(u"exportSize"_s);
    _size->setOptions(getSizeOptions(), longEdgeChosen ? kLongEdgeSize : kOriginalSize);
    _longEdge->setObjectName(u"exportLongEdge"_s);
    // The range is set before the value: a new QSpinBox allows only 0 to 99 and would cut 2048
    // down to 99.
    _longEdge->setRange(ExportOptions::kMinLongEdge, ExportOptions::kMaxLongEdge);
    // While the original size is chosen, the disabled field already holds the suggested size,
    // ready for a switch to the long edge.
    _longEdge->setValue(longEdgeChosen ? options.longEdge : kSuggestedLongEdge);
    _longEdge->setSuffix(u" px"_s);
    _longEdge->setFixedSize(76, 22);
    _longEdge->setEnabled(longEdgeChosen);
    _quality->setObjectName(u"exportQuality"_s);
    _quality->setRange(ExportOptions::kMinQuality, ExportOptions::kMaxQuality);
    _quality->setValue(options.quality);
    _quality->setFixedSize(60, 22);
    connect(_size, &CommonDropdown::valueChosen, this, [this](const QString &value) {
        _size->setValue(value);
        _takeOptions();
    });
    // Typing a number changes the options once the field is left (or Enter), not at every digit.
    _longEdge->setKeyboardTracking(false);
    _quality->setKeyboardTracking(false);
    // Connected only after the fields have their first values. Otherwise filling them would call
    // _takeOptions() while the panel is half built and overwrite the service's options with unset
    // ones.
    connect(_longEdge, &QSpinBox::valueChanged, this, [this] { _takeOptions(); });
    connect(_quality, &QSpinBox::valueChanged, this, [this] { _takeOptions(); });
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
    layout->addWidget(new CommonTwoCellRow(75, {_size, _longEdge}, s.exportSize() + u':'));
    layout->addWidget(new CommonTwoCellRow(75, {_quality}, s.exportQuality() + u':'));
    layout->addWidget(separator);
    layout->addLayout(exportRow);
    layout->addWidget(_progress);
    layout->addStretch();
    // The panel is the receiver of these connections, so they end with it, and a panel built later
    // makes its own.
    connect(&_service, &PhotoService::exportProgressChanged, this, &ExportConfiguration::_refresh);
    connect(&_service, &PhotoService::listChanged, this, &ExportConfiguration::_refresh);
    connect(&_service, &PhotoService::exportEnded, this, &ExportConfiguration::_reportEnd);
    _refresh();
}

void ExportConfiguration::_reportEnd(const QStringList &failedFiles, const QStringList &renamedFiles)
{
    // The notice may outlive this panel, so the handler at the end captures the service and not
    // the panel.
    PhotoService *service = &_service;
    BaseDialog *notice = nullptr;
    // The first few lines of a list; the log has them all.
    const auto firstOf = [](const QStringList &lines) {
        constexpr int kListed = 5;
        QString listed = lines.mid(0, kListed).join(u"\n"_s);
        // With 7 lines the first 5 are shown, followed by "… (+2)".
        if (lines.size() > kListed)
            listed += u"\n… (+%1)"_s.arg(lines.size() - kListed);
        return listed;
    };
    // Photos written under a new name, because a file the user had there is
    // kept, are named with the name each got.
    QString notes = renamedFiles.isEmpty()
                                ? QString()
                                : u"\n\n"_s + S::current().messageExportKeptFiles() + u"\n"_s + firstOf(renamedFiles);
    // A place name drawn into a frame says where, whatever the file keeps.
    const bool placeDrawn =
        _service.exportOptions().metadata == ExportMetadata::noLocation &&
        std::any_of(_service.imageList().begin(), _service.imageList().end(), [](const ImageDetailInfoRef &photo) {
            // Looks for an address text that is not blank on any photo in the list. One such text
            // is enough, and a blank one draws no place to warn about.
            return std::any_of(photo->borderSettingInfo.customTextList.begin(),
                               photo->borderSettingInfo.customTextList.end(), [](const CustomTextRef &text) {
                                   return text->type == CustomText::kTypeAddress && !text->text.trimmed().isEmpty();
                               });
        });
    if (placeDrawn)
        notes += u"\n\n"_s + S::current().messagePlaceDrawnWithoutLocation();
    // The notes about renamed files and drawn places are added to both outcomes, since they can
    // apply to the photos that were written even when others failed.
    if (!failedFiles.isEmpty()) {
        // Some photos were not written: say so, naming each with its reason.
        notice = BaseDialog::notify(window(), S::current().messageFailed() + u"\n"_s + firstOf(failedFiles) + notes,
                                    {}, IconWithHoverEffect::Glyph::warning, QColor::fromRgba(theme::kWarning));
    } else {
        notice = BaseDialog::notify(window(), S::current().messageExportSuccess() + notes);
    }
    // However the notice is closed (Confirm, its close mark, a click beside
    // it), the finished export's numbers go.
    connect(notice, &QDialog::finished, service, [service] {
        // Another export may have started while the notice was open; its progress must not be set
        // back by closing the old notice.
        if (!service->isExporting())
            service->resetExportNum();
    });
}

// Runs on progress and on changes of the list, because the numbers shown depend on both.
void ExportConfiguration::_refresh()
{
    const int total = int(_service.imageList().size());
    // Never more done than there are photos, whatever happened in between.
    const int done = std::min(_service.exportNum(), total);
    // With no photos there is nothing in progress to show.
    _progress->setVisible(done != -1 && total > 0);
    // Returning here also keeps an empty list away from the division below.
    if (done == -1 || total == 0)
        return;
    const double percent = total > 0 ? done * 100.0 / total : 0;
    // One photo of three gives "33.3%" and "1/3".
    _progress->setText(S::current().messageExportProcessInfo(QString::number(percent, 'f', 1) + u'%',
                                                             u"%1/%2"_s.arg(done).arg(total)));
}

void ExportConfiguration::selectPhotos()
{
    // While earlier files are still being loaded, the click is only logged and the picker does not
    // open.
    if (_service.isLoading()) {
        logger.warning(u"ProcessingThumbnail is running, do it later."_s);
        return;
    }
    logger.fine(u"Select files process begin."_s);
    const std::optional<QStringList> files = _dialogs.pickPhotos(this);
    // No value means the picker was cancelled, and the photos in the list stay as they are.
    if (!files) {
        logger.fine(u"Cenceled select dialog"_s);
        return;
    }
    logger.fine(QString::number(files->size()) + u" files has been selected! "_s);
    _service.loadSelectedFiles(*files);
}

// Returns whether a folder was chosen. startExport() depends on the answer; browse() ignores it,
// since after a cancel the old folder simply stays.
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
    _remember();
    return true;
}

// Collects the options from the widgets afresh, so one method serves the metadata, quality, size
// and re-encoding controls alike.
void ExportConfiguration::_takeOptions()
{
    ExportOptions options;
    // A name that stands for no known choice is treated as keeping all metadata.
    options.metadata = exportMetadataNamed(_metadata->value()).value_or(ExportMetadata::all);
    options.reencode = _reencode->isChecked();
    const bool longEdgeChosen = _size->value() == kLongEdgeSize;
    // The field keeps its number while it is disabled, so going to the original size and back
    // restores the size the user had typed.
    options.longEdge = longEdgeChosen ? _longEdge->value() : ExportOptions::kOriginalSize;
    options.quality = _quality->value();
    _longEdge->setEnabled(longEdgeChosen);
    // Must come before _remember(), which takes the options to save from the service and would
    // otherwise save the previous ones.
    _service.setExportOptions(options);
    _remember();
}

void ExportConfiguration::_remember()
{
    // Folder, naming and options are saved together as one record, whichever of them changed. When
    // that fails the user is told, and the choice still applies to this session.
    if (!ExportSettings{_choice.savePath, _choice.namingType, _service.exportOptions()}.save())
        tellSettingsNotSaved(this);
}

void ExportConfiguration::browse()
{
    _chooseFolder();
}

void ExportConfiguration::startExport()
{
    logger.fine(u"Clicked export files"_s);
    // The folder picker opens only when no folder is known yet. Cancelling it ends the attempt
    // before anything is exported; choosing one also remembers it for next time.
    if (_choice.savePath.isEmpty() && !_chooseFolder())
        return;
    logger.fine(u"Select save path:"_s + _choice.savePath);
    // The end reaches the panel shown then through exportEnded: a language
    // change may replace this one meanwhile.
    _service.exportImagesAsync(_choice.savePath, _choice.namingType, {});
}
