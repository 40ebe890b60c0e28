/*
 * Holds the photo list, the selection and the locale, and joins the parts that do the work:
 * import, export, address lookup, undo history and preview. Files enter through
 * loadSelectedFiles(); once the first new photo has its answer it is selected, and
 * createTemplateImageWithSelectItem() lays its frame out here and leaves the rendering to the
 * preview's worker. The selection is kept twice, as _selectFileIndex and as _currentItem: previews
 * go by the index, edits by the pointer, so both must name the same photo. Changes of gear or
 * display forms reach listed photos at once and photos still being read when their answers arrive.
 * After shutdown() imports and previews are refused.
 */
#include "service/photo_service.h"

#include <QElapsedTimer>
#include <QLocale>

#include <exception>

#include "extra/native.h"
#include "model/display_change.h"
#include "model/my_gear.h"
#include "service/frame_job.h"
#include "service/listed_photo_paths.h"
#include "utils/image_utils.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

// Hands the heap's free pages back to the system once a batch of work has
// ended: the decoded photos of an import or an export leave freed pages that
// glibc would otherwise keep for the life of the process.
void returnFreedMemory()
{
#ifdef __GLIBC__
    // The argument is the slack to leave at the top of the heap; zero gives back as much as glibc
    // can.
    malloc_trim(0);
#endif
}

} // namespace

PhotoService::PhotoService(QObject *parent) : QObject(parent), _locale(AppLocale::fromQLocale(QLocale::system()))
{
    // Kept in a member because shutdown() calls it as its last step, once no worker is left; an
    // empty one is skipped there.
    _shutdownEngine = &ImageExTool::shutdownEngine;
    connect(&_import, &PhotoImport::photoImported, this, &PhotoService::_takeImportedPhoto);
    // The list signal follows the progress, not each photo: an import of 23 photos raises it five
    // times, at 5, 10, 15, 20 and 23.
    connect(&_import, &PhotoImport::progressed, this, [this] {
        emit listChanged();
        emit changed();
    });
    connect(&_import, &PhotoImport::finished, this, [this] {
        returnFreedMemory();
        emit importFinished();
    });
    connect(&_export, &PhotoExport::progressChanged, this, [this](int exportNum, int total) {
        emit exportProgressChanged(exportNum, total);
        emit changed();
    });
    connect(&_export, &PhotoExport::ended, this,
            [this](const QStringList &failedFiles, const QStringList &renamedFiles) {
                returnFreedMemory();
                emit exportEnded(failedFiles, renamedFiles);
            });
    connect(&_places, &PlaceLookup::answered, this,
            [this](qint64 customTextId, const QString &place, const QString &) { _takePlace(customTextId, place); });
}

// Announces the state without changing it, so that listeners read everything again. historyChanged
// is not among these signals.
void PhotoService::notifyListeners()
{
    emit listChanged();
    emit selectionChanged();
    emit photoChanged(_currentItem);
    emit itemsRestyled();
    emit previewChanged();
    emit localeChanged();
    emit changed();
}

void PhotoService::_announceEdit()
{
    emit photoChanged(_currentItem);
    emit changed();
}

ImageDetailInfoRef PhotoService::getSelectItem() const
{
    if (_selectFileIndex < 0 || _imageList.isEmpty())
        return nullptr;
    // value() gives a null record for an index past the end of the list, where the subscript
    // operator must not be used.
    return _imageList.value(_selectFileIndex);
}

ShowInfoListRef PhotoService::getSelectItemBasicData() const
{
    const ImageDetailInfoRef item = getSelectItem();
    // Callers get an empty list instead of null and can walk it unchecked. It is a new one on each
    // call, so anything written to it is lost.
    if (!item || !item->basicEntity.showInfoList)
        return std::make_shared<ShowInfoList>();
    return item->basicEntity.showInfoList;
}

ImageDetailInfoRef PhotoService::getItem(qsizetype index) const
{
    if (_imageList.isEmpty() || index < 0 || index > _imageList.size() - 1)
        return nullptr;
    return _imageList[index];
}

// Guards edits that need a current photo. Having none is a normal state, for instance from
// loadSelectedFiles() until the first new photo has been read, so the refusal is logged and the
// caller returns early.
bool PhotoService::_requireCurrentItem(const char *operation) const
{
    if (_currentItem)
        return true;
    _logger.warning(QString::fromLatin1(operation) + u" refused: no photo is selected"_s);
    return false;
}

void PhotoService::initBorderSettingInfo()
{
    if (!_requireCurrentItem("initBorderSettingInfo"))
        return;
    // The same two steps an import answer goes through: the chosen logo is dropped, then the texts
    // are derived from the metadata again.
    _currentItem->borderSettingInfo.setSelectLogo(BorderSettingInfo::kNoLogo);
    _currentItem->borderSettingInfo.initData(getSelectItemBasicData());
}

CammeraLogoRef PhotoService::setBorderSettingInfoLogo(const QString &value)
{
    if (!_requireCurrentItem("setBorderSettingInfoLogo"))
        return nullptr;
    return _currentItem->borderSettingInfo.setSelectLogo(value);
}

void PhotoService::setSelectTemplateValue(const QString &value)
{
    // Setting the same template again does nothing. A real change is only stored: unlike the
    // option setters below, this method emits no signal, and none of them renders.
    if (!_currentItem || _currentItem->templateSettingInfo.selectValue() == value)
        return;
    _currentItem->templateSettingInfo.setSelectTemplateValue(value);
}

void PhotoService::updateGaussOptionIsDisplayLensParameters(bool value)
{
    if (_currentItem)
        _currentItem->templateSettingInfo.gaussOptionIsDisplayLensParameters = value;
    // Sent even when no photo is current and nothing was stored; photoChanged then carries a null
    // record, which its slots must accept.
    _announceEdit();
}

void PhotoService::updateGaussOptionIsShootDateTime(bool value)
{
    if (_currentItem)
        _currentItem->templateSettingInfo.gaussOptionIsShootDateTime = value;
    _announceEdit();
}

void PhotoService::updateShowTemplateTextAndLogo(bool value)
{
    if (_currentItem)
        _currentItem->templateSettingInfo.showTemplateTextAndLogo = value;
    _announceEdit();
}

void PhotoService::reloadLogoOptions()
{
    if (!_requireCurrentItem("reloadLogoOptions"))
        return;
    // A static call tied to no photo. It comes first so that the current photo is set up again
    // after the logos are loaded; that also resets its chosen logo to none.
    BorderSettingInfo::loadCameraLogo();
    initBorderSettingInfo();
    _announceEdit();
}

void PhotoService::setTemplateForAllImages(const TemplateOptions &options)
{
    for (const ImageDetailInfoRef &photo : std::as_const(_imageList)) {
        // Compares records by identity, not by content. With no current photo, every photo on the
        // list gets the options. Nothing is announced or rendered here.
        if (photo != _currentItem)
            giveTemplate(*photo, options);
    }
}

QList<DropdownOption> PhotoService::getLanguageOptions() const
{
    const S &s = S::current();
    return {
        {s.languageEnglish(), u"en"_s},
        {s.languageSimplifiedChinese(), u"zh-CN"_s},
        {s.languageChineseTw(), u"zh-TW"_s},
    };
}

AppLocale PhotoService::getLocale() const
{
    for (const DropdownOption &option : getLanguageOptions()) {
        // Only the part before the first hyphen counts, so any zh locale matches and is returned
        // with its region untouched, while a de locale matches nothing and falls through to plain
        // English.
        if (option.value.split(u'-').first() == _locale.languageCode)
            return _locale;
    }
    return {u"en"_s, {}};
}

void PhotoService::setSystemLocale(const AppLocale &newLocale)
{
    // Stored as given, even for a language that is not offered; getLocale() applies the fallback
    // each time it is read.
    _locale = newLocale;
    emit localeChanged();
    emit changed();
}

// ---------------------------------------------------------------- rendering

FrameRenderJob PhotoService::prepareTemplateImage(ImageDetailInfo &item, bool isExport)
{
    // A preview is laid out with the options the export holds, so a change to those shows in later
    // previews too.
    return isExport ? _export.exportJob(item) : layOutFrame(item, false, _export.options());
}

QByteArray PhotoService::createTemplateImage(const ImageDetailInfoRef &item, bool isExport, bool refreshWatermark)
{
    // item must not be null. The layout runs even when no image is wanted, because it gets the
    // item by reference and may update it. Rendering, when asked for, blocks the calling thread.
    const FrameRenderJob job = prepareTemplateImage(*item, isExport);
    if (refreshWatermark)
        return {};
    return renderFrame(job).toByteArray();
}

// ---------------------------------------------------------------- selection and preview

void PhotoService::setSelectFileIndex(int index, std::function<void(ImageDetailInfoRef)> done)
{
    // An index out of range leaves the selection as it was, but done still gets its answer, a null
    // record.
    if (_imageList.isEmpty() || index < 0 || index >= _imageList.size()) {
        if (done)
            done(nullptr);
        return;
    }
    // Index and pointer are both set before anything below runs: initBorderSettingInfo() writes to
    // _currentItem the texts it reads through the index.
    _selectFileIndex = index;
    _currentItem = _imageList[index];
    emit historyChanged();
    initBorderSettingInfo();
    emit selectionChanged();
    emit changed();
    // done gets the photo that is current when it runs, which may not be the one chosen here: the
    // preview also calls back for requests that a newer one has superseded.
    createTemplateImageWithSelectItem(false, [this, done = std::move(done)] {
        if (done)
            done(_currentItem);
    });
}

void PhotoService::createTemplateImageWithSelectItem(bool refreshWatermark, std::function<void()> done)
{
    // Every path but the refusal after shutdown ends here, either at once or through the preview,
    // which calls it on this thread when its answer has arrived.
    const auto finish = [this, done] {
        emit previewChanged();
        emit changed();
        if (done)
            done();
    };
    const ImageDetailInfoRef item = getSelectItem();
    if (!item) {
        _preview->clear();
        finish();
        return;
    }
    // The refusal skips finish, so done is not called and no signal goes out. With no photo
    // selected the branch above has already answered.
    if (_shutDown) {
        _logger.warning(u"Preview refused: the service is shut down"_s);
        return;
    }
    if (!item->loadError.isEmpty()) {
        // A photo that could not be read has no preview, only its reason.
        _preview->showError(item, item->loadError);
        finish();
        return;
    }
    // With the frame hidden there are no items to refresh, so refreshWatermark plays no part here.
    if (!_isShowTemplate) {
        _preview->showFile(item, finish);
        return;
    }
    FrameRenderJob job;
    try {
        // Runs on the calling thread; only the rendering goes to a worker. It stands before the
        // shortcut below so that a refresh still lays the item out, though its job is then dropped
        // and the picture stays.
        job = prepareTemplateImage(*item, false);
    } catch (const std::exception &error) {
        // Layout failures (an engine error on a logo among them) leave the
        // photo without a preview, never a stale one.
        const QString reason = QString::fromUtf8(error.what());
        _logger.warning(u"No preview for "_s + item->file + u": "_s + reason);
        _preview->showError(item, reason);
        finish();
        return;
    }
    // After a failure there is no preview to lay the items over: render anew.
    if (refreshWatermark && _preview->error().isEmpty()) {
        finish();
        return;
    }
    _preview->showFramed(item, job, finish);
}

// Replaces the current photo's standard texts, whatever they held, with those of its border
// settings, then asks for a new preview. The border settings must therefore be up to date before
// the call.
void PhotoService::resetWatermarkData(PhotoService &service)
{
    if (!service._requireCurrentItem("resetWatermarkData"))
        return;
    BorderSettingInfo &border = service._currentItem->borderSettingInfo;
    // Standard items are keyed by the name of their text; custom texts keep theirs.
    for (const TextWatermarkRef &text : service._currentItem->templateSettingInfo.textWatermarkList) {
        // The right-hand text is composed by its own getter, so its key is tested first. textFor()
        // returns null for a key it has no standard text for, and that text is left alone.
        if (text->key == FrameTextKey::rightInfo)
            text->text = border.getRightInfo();
        else if (const QString *standard = border.textFor(text->key))
            text->text = *standard;
    }
    service.createTemplateImageWithSelectItem();
}

// ---------------------------------------------------------------- import

void PhotoService::loadSelectedFiles(const QStringList &paths)
{
    if (_shutDown) {
        _logger.warning(u"Import refused: the service is shut down"_s);
        return;
    }
    ListedPhotoPaths listed;
    for (const ImageDetailInfoRef &photo : std::as_const(_imageList))
        listed.add(photo->file);
    QList<ImageDetailInfoRef> added;
    for (const QString &path : paths) {
        if (listed.contains(path))
            continue;
        // Each accepted path is added as well, which catches duplicates within the same selection:
        // with a.jpg on the list, choosing a.jpg, b.jpg and b.jpg adds b.jpg once.
        listed.add(path);
        // The entity has to start empty: setGear() takes an empty fileName to mean that the photo
        // is still being read.
        added.append(std::make_shared<ImageDetailInfo>(path, PhotoBasicEntity(), ImageThumbnail()));
    }
    _logger.fine(u"Select %1 files, %2 new to the list."_s.arg(paths.size()).arg(added.size()));
    if (added.isEmpty()) {
        // Nothing to wait for: the import has ended (unless another runs).
        if (!_import.isRunning())
            emit importFinished();
        return;
    }
    _imageList.append(added);
    // The numbers of an export of the previous list mean nothing now.
    if (!isExporting())
        _export.resetProgress();
    // The first photo added is shown once it is ready; until then no photo is
    // current, so no edit goes to a photo that is no longer shown.
    _currentItem = nullptr;
    resetSelectFileIndex();
    _preview->clear(); // a preview of an old photo still on its way is dropped
    emit historyChanged();
    // Must be asked before importPhotos(), which makes the import a running one.
    if (!_import.isRunning())
        _importFirst = added.first();
    _import.importPhotos(added, ImageUtils::ThumbnailKind::shown);
    emit listChanged();
    emit selectionChanged();
    emit previewChanged();
    emit changed();
}

void PhotoService::replaceList(const QList<ImageDetailInfoRef> &photos)
{
    // Swaps the list and nothing else: the selection, the edit history, the preview and a running
    // import stay as they are.
    _imageList = photos;
    emit listChanged();
    emit changed();
}

void PhotoService::clearList()
{
    _import.abandon(); // answers still on their way are for records that are gone
    _importFirst = nullptr;
    // The keys are plain pointers that keep no record alive. An entry left behind could match a
    // new record that happens to get the same address.
    _gearOfPhotosInFlight.clear();
    _imageList.clear();
    _currentItem = nullptr;
    resetSelectFileIndex();
    // A preview still on its way is dropped, and the kept ones go with their photos.
    _preview->clear();
    _preview->clearCache();
    _editHistory.clear();
    if (!isExporting())
        _export.resetProgress();
    _logger.fine(u"Photo list cleared"_s);
    emit historyChanged();
    emit listChanged();
    emit selectionChanged();
    emit previewChanged();
    emit changed();
}

bool PhotoService::hasEditedPhotos() const
{
    // Redo counts too: a photo whose edits were all undone can still get them back, so clearing
    // the list would lose something.
    return std::any_of(_imageList.cbegin(), _imageList.cend(), [this](const ImageDetailInfoRef &photo) {
        return _editHistory.canUndo(photo) || _editHistory.canRedo(photo);
    });
}

// Brings a record up to the settings of now before it can be selected, because selecting it lays
// out and renders its frame. A photo that failed to load skips both corrections but may still be
// selected, which shows its error.
void PhotoService::_takeImportedPhoto(const ImageDetailInfoRef &photo)
{
    // Read with the forms of before a change made while it was on its way.
    if (photo->loadError.isEmpty() && applyMetadataDisplay(*photo, metadataDisplay()))
        emit photoChanged(photo);
    // Read with a gear that has been replaced since.
    if (const auto readWith = _gearOfPhotosInFlight.constFind(photo.get()); readWith != _gearOfPhotosInFlight.cend()) {
        // Copied out before the erase: the entry may hold the last reference to the old gear,
        // which _regear() still reads. Null means the photo was read without any gear.
        const std::shared_ptr<const MyGear> before = *readWith;
        _gearOfPhotosInFlight.erase(readWith);
        if (photo->loadError.isEmpty())
            _regear(photo, before.get(), gear().get());
    }
    // The first photo added is shown as soon as it can be.
    if (photo != _importFirst)
        return;
    _importFirst = nullptr;
    // Looked up by record because the list may have changed since the import began; a photo no
    // longer on it is not selected.
    if (const qsizetype index = _imageList.indexOf(photo); index >= 0)
        setSelectFileIndex(int(index));
}

// ---------------------------------------------------------------- the photographer's gear

void PhotoService::setGear(std::shared_ptr<const MyGear> gear)
{
    PhotoReading reading = _import.reading();
    const std::shared_ptr<const MyGear> before = reading.gear;
    if (gear && gear->isEmpty())
        gear = nullptr; // nothing to apply to each photo read
    reading.gear = gear;
    _import.setReading(reading);
    QList<ImageDetailInfoRef> renamed;
    for (const ImageDetailInfoRef &photo : std::as_const(_imageList)) {
        if (!photo->loadError.isEmpty())
            continue;
        // Only the first change during a read is noted. If the gear goes from A to B to C
        // meanwhile, the entry stays A, the gear the photo was really read with, and
        // _takeImportedPhoto() corrects it from A straight to C.
        if (photo->basicEntity.fileName.isEmpty()) {
            // Still being read, with the gear its import started with.
            if (_import.isRunning() && !_gearOfPhotosInFlight.contains(photo.get()))
                _gearOfPhotosInFlight.insert(photo.get(), before);
            continue;
        }
        if (_regear(photo, before.get(), gear.get()))
            renamed.append(photo);
    }
    _logger.fine(u"Gear set: %1 cameras, %2 lenses; %3 photos renamed"_s.arg(gear ? gear->cameras().size() : 0)
                     .arg(gear ? gear->lenses().size() : 0)
                     .arg(renamed.size()));
    // A second pass, so that signals go out only when the whole list has the new gear, and a slot
    // that alters the list does not disturb the loop above.
    for (const ImageDetailInfoRef &photo : std::as_const(renamed)) {
        if (photo == _currentItem)
            resetWatermarkData(*this);
        emit photoChanged(photo);
    }
    if (!renamed.isEmpty())
        emit changed();
}

bool PhotoService::_regear(const ImageDetailInfoRef &photo, const MyGear *before, const MyGear *now)
{
    // False means nothing changed, and the derived texts are left as they are. On a change they
    // are rebuilt in the border settings only; the texts placed on the frame follow when the
    // caller runs resetWatermarkData().
    if (!MyGear::regear(photo->basicEntity, before, now))
        return false;
    photo->borderSettingInfo.initData(photo->basicEntity.showInfoList);
    return true;
}

// ---------------------------------------------------------------- how texts are shown

void PhotoService::setMetadataDisplay(const MetadataDisplay &display)
{
    if (display == metadataDisplay())
        return;
    // The whole reading is copied and put back so that the gear in it survives a change of the
    // display forms.
    PhotoReading reading = _import.reading();
    reading.display = display;
    _import.setReading(reading);
    QList<ImageDetailInfoRef> changedPhotos;
    for (const ImageDetailInfoRef &photo : std::as_const(_imageList)) {
        // A photo still being read has its entity replaced by its answer later;
        // _takeImportedPhoto() applies the forms to it again then.
        if (photo->loadError.isEmpty() && applyMetadataDisplay(*photo, display))
            changedPhotos.append(photo);
    }
    for (const ImageDetailInfoRef &photo : std::as_const(changedPhotos)) {
        if (photo == _currentItem)
            resetWatermarkData(*this);
        emit photoChanged(photo);
    }
    if (!changedPhotos.isEmpty())
        emit changed();
}

// ---------------------------------------------------------------- export

void PhotoService::exportImagesAsync(const QString &folder, const QString &namingScheme,
                                     std::function<void()> onComplete, ExportFailureHandler onFailure)
{
    // After shutdown the export refuses by itself.
    _export.exportPhotos(_imageList, folder, namingScheme, std::move(onComplete), std::move(onFailure));
}

QStringList PhotoService::exportPaths(const QString &folder, const QString &namingScheme, const QDate &exportDate) const
{
    return PhotoExport::exportPaths(_imageList, folder, namingScheme, exportDate);
}

void PhotoService::resetExportNum()
{
    _export.resetProgress();
}

// ---------------------------------------------------------------- undo and redo

void PhotoService::recordEdit(const QString &coalesceKey)
{
    _editHistory.record(_currentItem, coalesceKey);
    emit historyChanged();
}

bool PhotoService::_stepHistory(bool forward)
{
    // A copy of the reference, so that the steps below stay with this record even if a slot
    // changes the selection.
    const ImageDetailInfoRef photo = _currentItem;
    if (!photo)
        return false;
    // Must be read before the step, which may overwrite the template; the comparison below decides
    // between a new frame and a refresh.
    const QString templateBefore = photo->templateSettingInfo.selectValue();
    if (!(forward ? _editHistory.redo(photo) : _editHistory.undo(photo)))
        return false;
    emit historyChanged();
    _announceEdit();
    // A template change needs a new frame; anything else only its items.
    const bool templateChanged = photo->templateSettingInfo.selectValue() != templateBefore;
    createTemplateImageWithSelectItem(!templateChanged);
    return true;
}

bool PhotoService::undoEdit()
{
    return _stepHistory(false);
}

bool PhotoService::redoEdit()
{
    return _stepHistory(true);
}

// ---------------------------------------------------------------- address lookup

void PhotoService::lookUpAddress(const ImageDetailInfoRef &photo, qint64 customTextId)
{
    if (photo)
        _places.lookUp(*photo, customTextId);
}

void PhotoService::_takePlace(qint64 customTextId, const QString &place)
{
    // The text is found by its id in the list as it is now, since photos may have come or gone
    // during the lookup. An empty place is passed on too, but is not announced.
    const ImageDetailInfoRef photo = PlaceLookup::writePlace(_imageList, customTextId, place);
    if (!photo || place.isEmpty())
        return;
    // The reset rewrites standard texts only, so the place just written to a custom text survives
    // it.
    if (photo == _currentItem)
        resetWatermarkData(*this);
    emit photoChanged(photo);
    emit changed();
}

// ---------------------------------------------------------------- shutdown

bool PhotoService::shutdown(int timeoutMs)
{
    if (_shutDown)
        return true;
    // Set before the steps below, so that an import or preview asked for by a slot they trigger is
    // already refused.
    _shutDown = true;
    _preview->clear(); // a preview still on its way is dropped
    _places.shutdown();
    QElapsedTimer clock;
    clock.start();
    // The three waits share one budget: of 3000 ms, an import that takes 1200 leaves 1800 for the
    // export and the render pool together. The floor of zero matters, as -1 makes QThreadPool wait
    // without limit.
    const auto timeLeft = [&] { return int(std::max<qint64>(0, timeoutMs - clock.elapsed())); };
    bool idle = _import.shutdown(timeLeft());
    // The call stands left of the && so that it runs even when an earlier wait timed out; the
    // other way round the export would not be told to stop.
    idle = _export.shutdown(timeLeft()) && idle;
    // Drops previews that have not started; those already running are waited for.
    _renderPool.clear();
    idle = _renderPool.waitForDone(timeLeft()) && idle;
    if (!idle) {
        // The engine stays up under workers still inside it; the process ends anyway.
        _logger.warning(u"Workers still run after %1 ms; the engine is left running"_s.arg(timeoutMs));
        return false;
    }
    if (_shutdownEngine) {
        // A failure here is logged but does not change the result, which tells only whether the
        // workers have ended.
        try {
            _shutdownEngine();
        } catch (const std::exception &error) {
            _logger.warning(u"Engine shutdown failed: "_s + QString::fromUtf8(error.what()));
        }
    }
    _logger.fine(u"Photo service shut down"_s);
    return idle;
}
