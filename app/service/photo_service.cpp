#include "service/photo_service.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QThread>
#include <QtConcurrent>

#include <climits>
#include <exception>
#include <set>

#include "service/frame_geometry.h"
#include "extra/native.h"
#include "service/frame_layout.h"
#include "service/gps_service.h"
#include "utils/file_access.h"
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
    malloc_trim(0);
#endif
}

} // namespace

void IntNotifier::setValue(int value)
{
    if (value == _value)
        return;
    _value = value;
    emit valueChanged(value);
}

PhotoService::PhotoService(QObject *parent) : QObject(parent), locale(AppLocale::fromQLocale(QLocale::system()))
{
    shutdownEngine = &ImageExTool::shutdownEngine;
}

void PhotoService::notifyListeners()
{
    emit changed();
}

ImageDetailInfoRef PhotoService::getSelectItem() const
{
    if (selectFileIndex < 0 || imageList.isEmpty())
        return nullptr;
    return imageList.value(selectFileIndex);
}

ShowInfoListRef PhotoService::getSelectItemBasicData() const
{
    const ImageDetailInfoRef item = getSelectItem();
    if (!item || !item->basicEntity.showInfoList)
        return std::make_shared<ShowInfoList>();
    return item->basicEntity.showInfoList;
}

ImageDetailInfoRef PhotoService::getItem(qsizetype index) const
{
    if (imageList.isEmpty() || index < 0 || index > imageList.size() - 1)
        return nullptr;
    return imageList[index];
}

bool PhotoService::_requireCurrentItem(const char *operation) const
{
    if (currentItem)
        return true;
    logger.warning(QString::fromLatin1(operation) + u" refused: no photo is selected"_s);
    return false;
}

void PhotoService::initBorderSettingInfo()
{
    if (!_requireCurrentItem("initBorderSettingInfo"))
        return;
    currentItem->borderSettingInfo.setSelectLogo(BorderSettingInfo::kNoLogo);
    currentItem->borderSettingInfo.initData(getSelectItemBasicData());
}

CammeraLogoRef PhotoService::setBorderSettingInfoLogo(const QString &value)
{
    if (!_requireCurrentItem("setBorderSettingInfoLogo"))
        return nullptr;
    return currentItem->borderSettingInfo.setSelectLogo(value);
}

void PhotoService::setSelectTemplateValue(const QString &value)
{
    if (!currentItem || currentItem->templateSettingInfo.selectValue() == value)
        return;
    currentItem->templateSettingInfo.setSelectTemplateValue(value);
}

void PhotoService::updateGaussOptionIsDisplayLensParameters(bool value)
{
    if (currentItem)
        currentItem->templateSettingInfo.gaussOptionIsDisplayLensParameters = value;
    notifyListeners();
}

void PhotoService::updateGaussOptionIsShootDateTime(bool value)
{
    if (currentItem)
        currentItem->templateSettingInfo.gaussOptionIsShootDateTime = value;
    notifyListeners();
}

void PhotoService::updateShowTemplateTextAndLogo(bool value)
{
    if (currentItem)
        currentItem->templateSettingInfo.showTemplateTextAndLogo = value;
    notifyListeners();
}

void PhotoService::reloadLogoOptions()
{
    if (!_requireCurrentItem("reloadLogoOptions"))
        return;
    BorderSettingInfo::loadCameraLogo();
    initBorderSettingInfo();
    notifyListeners();
}

void PhotoService::setTemplateForAllImages(const TemplateOptions &options)
{
    for (const ImageDetailInfoRef &photo : std::as_const(imageList)) {
        if (photo == currentItem)
            continue;
        photo->borderSettingInfo.customTextList = {};
        photo->templateSettingInfo.reset();
        photo->templateSettingInfo.setOptions(options);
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
        if (option.value.split(u'-').first() == locale.languageCode)
            return locale;
    }
    return {u"en"_s, {}};
}

void PhotoService::setSystemLocale(const AppLocale &newLocale)
{
    locale = newLocale;
    notifyListeners();
}

// ---------------------------------------------------------------- rendering

FrameRenderJob PhotoService::prepareTemplateImage(ImageDetailInfo &item, bool isExport)
{
    if (!item.loadError.isEmpty())
        throw FrameRenderError(item.loadError.toStdString());
    const PhotoBasicEntity &entity = item.basicEntity;
    if (!entity.width || !entity.height || *entity.width <= 0 || *entity.height <= 0)
        throw FrameRenderError("the photo has no readable size, so it cannot be framed");
    TemplateSettingInfo &settings = item.templateSettingInfo;
    const QString templateKey = settings.selectTemplateOption ? settings.selectTemplateOption->value : QString();
    const FrameGeometry g = computeFrameGeometry(*entity.width, *entity.height, frameTemplateOf(templateKey));
    const CammeraLogoRef logo = item.borderSettingInfo.getSelectLogoItem();
    if (g.frameTemplate == FrameTemplate::blur) {
        createImageWithTextForBlurBackgroud(g.frameWidth, g.blurBand, g.frameHeight, item);
    } else {
        initTemplateTextAndLogo(item, logo, g.frameWidth, g.frameHeight, g.barHeight, item.borderSettingInfo);
    }
    FrameRenderJob job;
    job.filePath = item.file;
    job.expectedStamp = item.importedStamp;
    job.geometry = g;
    job.drawItems = isExport && settings.showTemplateTextAndLogo;
    if (isExport)
        job.metadata = exportMetadata;
    if (job.drawItems)
        job.items = WatermarkSnapshot::of(item);
    return job;
}

QByteArray PhotoService::createTemplateImage(const ImageDetailInfoRef &item, bool isExport, bool refreshWatermark)
{
    const FrameRenderJob job = prepareTemplateImage(*item, isExport);
    if (refreshWatermark)
        return {};
    return renderFrame(job).toByteArray();
}

namespace {

// "a.jpg" with "-2" gives "a-2.jpg"; a name without an extension gets it at the end.
QString withSuffixBeforeExtension(const QString &name, const QString &suffix)
{
    const qsizetype slash = name.lastIndexOf(u'/');
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= slash + 1)
        return name + suffix;
    return name.left(dot) + suffix + name.mid(dot);
}

struct RenderOutcome {
    ImageBytes bytes; // the engine's own buffer: an export writes it without a copy
    QString error;
};

// What an exception says, for a photo that fails with it.
QString reasonOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &exception) {
        return QString::fromUtf8(exception.what());
    } catch (...) {
        return u"an unexpected error"_s;
    }
}

// Runs on a render thread. Never throws: a continuation whose task threw
// would never run, and the photo would never be answered.
RenderOutcome renderOutcome(const FrameRenderJob &job)
{
    try {
        return {renderFrame(job), {}};
    } catch (...) {
        return {{}, reasonOf(std::current_exception())};
    }
}

} // namespace

// ---------------------------------------------------------------- workers

template <typename Work, typename Done> void PhotoService::_runInPool(QThreadPool &pool, Work work, Done done)
{
    // The worker posts its result itself: a continuation attached to a future
    // that has already ended can be missed, and a missed answer would leave an
    // import or an export waiting for ever. Events for a destroyed service
    // are dropped with it.
    pool.start([this, work = std::move(work), done = std::move(done)] {
        auto result = work();
        QMetaObject::invokeMethod(
            this, [done, result = std::move(result)] { done(result); }, Qt::QueuedConnection);
    });
}

// ---------------------------------------------------------------- selection and preview

void PhotoService::setSelectFileIndex(int index, std::function<void(ImageDetailInfoRef)> done)
{
    if (imageList.isEmpty() || index < 0 || index >= imageList.size()) {
        if (done)
            done(nullptr);
        return;
    }
    selectFileIndex = index;
    currentItem = imageList[index];
    emit historyChanged();
    initBorderSettingInfo();
    createTemplateImageWithSelectItem(false, [this, done = std::move(done)] {
        if (done)
            done(currentItem);
    });
    // The selection shows at once; the preview follows when it is ready.
    if (_preview->isPending(currentItem))
        notifyListeners();
}

void PhotoService::createTemplateImageWithSelectItem(bool refreshWatermark, std::function<void()> done)
{
    const auto finish = [this, done] {
        notifyListeners();
        if (done)
            done();
    };
    const ImageDetailInfoRef item = getSelectItem();
    if (!item) {
        _preview->clear();
        finish();
        return;
    }
    if (_shutDown) {
        logger.warning(u"Preview refused: the service is shut down"_s);
        return;
    }
    if (!item->loadError.isEmpty()) {
        // A photo that could not be read has no preview, only its reason.
        _preview->showError(item, item->loadError);
        finish();
        return;
    }
    if (!isShowTemplate) {
        _preview->showFile(item, finish);
        return;
    }
    FrameRenderJob job;
    try {
        job = prepareTemplateImage(*item, false);
    } catch (const std::exception &error) {
        // Layout failures (an engine error on a logo among them) leave the
        // photo without a preview, never a stale one.
        const QString reason = QString::fromUtf8(error.what());
        logger.warning(u"No preview for "_s + item->file + u": "_s + reason);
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

void PhotoService::resetWatermarkData(PhotoService &service)
{
    if (!service._requireCurrentItem("resetWatermarkData"))
        return;
    BorderSettingInfo &border = service.currentItem->borderSettingInfo;
    // Standard items are keyed by the name of their text; custom texts keep theirs.
    for (const TextWatermarkRef &text : service.currentItem->templateSettingInfo.textWatermarkList) {
        if (text->key == u"rightInfo"_s)
            text->text = border.getRightInfo();
        else if (const QString *standard = border.textFor(text->key))
            text->text = *standard;
    }
    service.createTemplateImageWithSelectItem();
}

// ---------------------------------------------------------------- import

int PhotoService::importPoolSize(int processors)
{
    return std::max(2, processors / 3);
}

void PhotoService::loadSelectedFiles(const QStringList &paths)
{
    if (_shutDown) {
        logger.warning(u"Import refused: the service is shut down"_s);
        return;
    }
    QList<ImageDetailInfoRef> photos;
    for (const QString &path : paths)
        photos.append(std::make_shared<ImageDetailInfo>(path, PhotoBasicEntity(), ImageThumbnail()));
    imageList = photos;
    // The numbers of an export of the previous photos mean nothing now.
    if (!isExporting())
        exportNum = -1;
    editHistory.clear();
    // No photo of the old list stays current: an edit before the new list's
    // first photo is selected would change a record nobody shows any more.
    currentItem = nullptr;
    // A preview of an old photo still on its way is dropped, and the kept
    // ones go with their photos.
    _preview->clear();
    _preview->clearCache();
    emit historyChanged();
    resetSelectFileIndex();
    compressImageForThumbnail();
    logger.fine(u"Select %1 files init process done."_s.arg(paths.size()));
}

void PhotoService::compressImageForThumbnail()
{
    // Answers of an earlier batch refer to records that are gone.
    const int batch = ++_importBatch;
    if (imageList.isEmpty())
        return;
    isLoading = true;
    _importStartMs = QDateTime::currentMSecsSinceEpoch();
    const int poolSize = std::min(importPoolSize(QThread::idealThreadCount()), _importWorkerLimit.value_or(INT_MAX));
    _importPool.setMaxThreadCount(poolSize);
    logger.fine(u"compressImageForThumbnail() begin pool size："_s + QString::number(poolSize));
    _importFinishedCount = 0;
    for (int index = 0; index < imageList.size(); ++index) {
        // The worker gets copies; the records stay with this thread.
        const QString file = imageList[index]->file;
        const PhotoBasicEntity entity = imageList[index]->basicEntity;
        const auto thumbnail = makeThumbnails ? ImageUtils::ThumbnailKind::shown : ImageUtils::ThumbnailKind::none;
        _runInPool(
            _importPool,
            [file, entity, thumbnail] { return ImageUtils::processImageThumbnailBytes(file, entity, thumbnail); },
            [this, batch, index](const ThumbnailResult &result) { _takeImportAnswer(batch, index, result); });
    }
    logger.fine(u"%1 images were added to the pool"_s.arg(imageList.size()));
}

void PhotoService::_takeImportAnswer(int batch, int index, const ThumbnailResult &answer)
{
    if (batch != _importBatch || index >= imageList.size())
        return;
    ++_importFinishedCount;
    ImageDetailInfo &photo = *imageList[index];
    if (answer.error.isEmpty()) {
        photo.thumbnail.imageBytes = answer.thumbnail;
        photo.basicEntity = answer.entity;
        photo.importedStamp = answer.stamp;
    } else {
        photo.loadError = answer.error;
        logger.warning(u"Cannot import "_s + photo.file + u": "_s + answer.error);
    }
    if (index == 0 && selectFileIndex == -1 && autoSelectFirstPhoto) {
        setSelectFileIndex(0);
    } else {
        photo.borderSettingInfo.setSelectLogo(BorderSettingInfo::kNoLogo);
        photo.borderSettingInfo.initData(photo.basicEntity.showInfoList);
    }
    if (_importFinishedCount % 5 == 0)
        notifyListeners();
    logger.fine(u"Worker of index %1 done"_s.arg(index));
    if (_importFinishedCount == imageList.size()) {
        isLoading = false;
        returnFreedMemory();
        notifyListeners();
        const double seconds = (QDateTime::currentMSecsSinceEpoch() - _importStartMs) / 1000.0;
        logger.fine(u"%1 images processed, total time: %2 s"_s.arg(imageList.size()).arg(seconds, 0, 'f', 2));
        emit importFinished();
    }
}

// ---------------------------------------------------------------- export

QString PhotoService::exportPath(const QString &folder, const QString &namingScheme, const QDate &exportDate,
                                 const QString &fileName, int number)
{
    if (namingScheme == u"datetime_filename"_s)
        return folder + u'/' + exportDate.toString(u"yyyy-MM-dd"_s) + u'-' + fileName;
    if (namingScheme == u"filename_no"_s)
        return folder + u'/' + withSuffixBeforeExtension(fileName, u'-' + QString::number(number));
    return {};
}

QString PhotoService::exportFileName(const ImageDetailInfo &photo)
{
    const QString name =
        photo.basicEntity.fileName.isEmpty() ? QFileInfo(photo.file).fileName() : photo.basicEntity.fileName;
    // A framed photo is a JPEG file whatever it was read from.
    const QFileInfo info(name);
    const QString suffix = info.suffix().toLower();
    if (suffix == u"heic"_s || suffix == u"heif"_s)
        return name.left(name.size() - info.suffix().size()) + u"jpg"_s;
    return name;
}

namespace {

// The photos of a list as files: their paths (letter case aside) and which
// files they are, so that an export's name never lands on one of them,
// whatever folder path, link or letter case leads there.
class ListedPhotoFiles {
public:
    explicit ListedPhotoFiles(const QList<ImageDetailInfoRef> &photos)
    {
        for (const ImageDetailInfoRef &photo : photos) {
            _paths.insert(QFileInfo(photo->file).absoluteFilePath().toCaseFolded());
            for (const LastLink link : {LastLink::followed, LastLink::notFollowed}) {
                if (const std::optional<FileIdentity> identity = fileIdentity(photo->file, link))
                    _identities.insert(*identity);
            }
            if (photo->importedStamp)
                _identities.insert({photo->importedStamp->device, photo->importedStamp->inode});
        }
    }

    // Whether writing path would replace one of the photos: a name is
    // replaced itself, never the target of a link there.
    bool contains(const QString &path) const
    {
        if (_paths.contains(QFileInfo(path).absoluteFilePath().toCaseFolded()))
            return true;
        const std::optional<FileIdentity> identity = fileIdentity(path, LastLink::notFollowed);
        return identity && _identities.contains(*identity);
    }

private:
    QSet<QString> _paths;
    std::set<FileIdentity> _identities;
};

} // namespace

QStringList PhotoService::exportPaths(const QString &folder, const QString &namingScheme, const QDate &exportDate) const
{
    const ListedPhotoFiles photos(imageList);
    QStringList paths;
    QSet<QString> taken;
    const auto isTaken = [&](const QString &path) {
        return taken.contains(path.toCaseFolded()) || photos.contains(path);
    };
    for (int index = 0; index < imageList.size(); ++index) {
        const QString wanted =
            exportPath(folder, namingScheme, exportDate, exportFileName(*imageList[index]), index + 1);
        QString path = wanted;
        for (int copy = 2; !path.isEmpty() && isTaken(path); ++copy)
            path = withSuffixBeforeExtension(wanted, u'-' + QString::number(copy));
        taken.insert(path.toCaseFolded());
        paths.append(path);
    }
    return paths;
}

QString PhotoService::exportWriteProblem(const QString &path)
{
    const QString reason = unwritablePathReason(path);
    return reason.isEmpty() ? QString() : u"cannot write "_s + path + u": "_s + reason;
}

namespace {

struct ExportOutcome {
    QString error; // empty when the file was written
};

// Runs on a render thread: renders and writes one photo whole, or nothing.
// Never throws (see renderOutcome).
ExportOutcome renderAndWrite(const FrameRenderJob &job, const QString &path)
{
    if (path.isEmpty())
        return {u"no output file name (unknown naming scheme)"_s};
    // Checked before the render, which would be lost.
    if (const QString problem = PhotoService::exportWriteProblem(path); !problem.isEmpty())
        return {problem};
    const RenderOutcome rendered = renderOutcome(job);
    if (!rendered.error.isEmpty())
        return {rendered.error};
    try {
        if (const QString error = writeWholeFile(path, rendered.bytes); !error.isEmpty())
            return {u"cannot write "_s + path + u": "_s + error};
    } catch (...) {
        return {u"cannot write "_s + path + u": "_s + reasonOf(std::current_exception())};
    }
    return {};
}

} // namespace

// One run of an export: the photos as they were listed when it started, and
// how far it has come.
struct PhotoService::ExportBatch {
    QList<ImageDetailInfoRef> photos;
    QStringList paths; // one per photo, no two alike
    qint64 startMs = 0;
    int next = 0;     // index of the next photo to lay out and render
    int inFlight = 0; // photos handed to the render pool, not yet answered
    int finished = 0;
    std::function<void()> onComplete;
    ExportFailureHandler onFailure;
};

void PhotoService::exportImagesAsync(const QString &folder, const QString &namingScheme,
                                     std::function<void()> onComplete, ExportFailureHandler onFailure)
{
    if (_shutDown) {
        logger.warning(u"Export refused: the service is shut down"_s);
        return;
    }
    exportNum = 0;
    // The end is also announced to whichever panel shows the export then.
    auto failedFiles = std::make_shared<QStringList>();
    onFailure = [failedFiles, onFailure = std::move(onFailure)](int number, const QString &fileName,
                                                                const QString &reason) {
        failedFiles->append(fileName);
        if (onFailure)
            onFailure(number, fileName, reason);
    };
    ++_exportsRunning;
    onComplete = [this, failedFiles, onComplete = std::move(onComplete)] {
        --_exportsRunning;
        returnFreedMemory();
        if (onComplete)
            onComplete();
        emit exportEnded(*failedFiles);
    };
    auto batch = std::make_shared<ExportBatch>();
    batch->photos = imageList;
    batch->paths = exportPaths(folder, namingScheme, QDate::currentDate());
    batch->startMs = QDateTime::currentMSecsSinceEpoch();
    batch->onComplete = std::move(onComplete);
    batch->onFailure = std::move(onFailure);
    if (batch->photos.isEmpty()) {
        // Nothing to write: the export is complete at once, announced from
        // the event loop like every other end.
        QMetaObject::invokeMethod(
            this,
            [this, batch] {
                batch->onComplete();
                notifyListeners();
            },
            Qt::QueuedConnection);
        return;
    }
    _dispatchExports(batch);
}

void PhotoService::_dispatchExports(const std::shared_ptr<ExportBatch> &batch)
{
    // Photos are laid out one at a time as render places come free, so the
    // user-interface thread never lays out a long list in one go.
    if (_shutDown)
        return;
    const int total = int(batch->photos.size());
    const int inFlightLimit = _renderPool.maxThreadCount() + 1;
    while (batch->inFlight < inFlightLimit && batch->next < total) {
        const int number = ++batch->next;
        ImageDetailInfo &photo = *batch->photos[number - 1];
        const QString fileName = exportFileName(photo);
        const QString &path = batch->paths[number - 1];
        ++batch->inFlight;
        const auto report = [this, batch, number, fileName](const QString &error) {
            _finishExport(batch, number, fileName, error);
        };
        FrameRenderJob job;
        try {
            job = prepareTemplateImage(photo, true);
            job.reencode = _reencode;
        } catch (const std::exception &error) {
            // Reported from the event loop, after the caller has returned, like every other answer.
            QMetaObject::invokeMethod(
                this, [report, error = QString::fromUtf8(error.what())] { report(error); }, Qt::QueuedConnection);
            continue;
        }
        _runInPool(
            _renderPool, [job, path] { return renderAndWrite(job, path); },
            [report](const ExportOutcome &outcome) { report(outcome.error); });
    }
}

void PhotoService::_finishExport(const std::shared_ptr<ExportBatch> &batch, int number, const QString &fileName,
                                 const QString &error)
{
    --batch->inFlight;
    if (!error.isEmpty()) {
        logger.warning(u"Export of "_s + fileName + u" failed: "_s + error);
        if (batch->onFailure)
            batch->onFailure(number, fileName, error);
    }
    exportNum = ++batch->finished;
    // The progress shows this photo before the end is told: the end notice
    // shows the window as it is when the notice opens.
    notifyListeners();
    const int total = int(batch->photos.size());
    if (batch->finished == total) {
        const double seconds = (QDateTime::currentMSecsSinceEpoch() - batch->startMs) / 1000.0;
        logger.fine(u"All Images export done, Process %1 iamges, total time:%2 s"_s.arg(total).arg(seconds, 0, 'f', 2));
        if (batch->onComplete)
            batch->onComplete();
        return;
    }
    _dispatchExports(batch);
}

void PhotoService::resetExportNum()
{
    exportNum = -1;
    notifyListeners();
}

// ---------------------------------------------------------------- undo and redo

void PhotoService::recordEdit(const QString &coalesceKey)
{
    editHistory.record(currentItem, coalesceKey);
    emit historyChanged();
}

bool PhotoService::_stepHistory(bool forward)
{
    const ImageDetailInfoRef photo = currentItem;
    if (!photo)
        return false;
    const QString templateBefore = photo->templateSettingInfo.selectValue();
    if (!(forward ? editHistory.redo(photo) : editHistory.undo(photo)))
        return false;
    emit historyChanged();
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
    if (!photo || _shutDown || _pendingLookups.contains(customTextId))
        return;
    CustomTextRef custom;
    for (const CustomTextRef &candidate : std::as_const(photo->borderSettingInfo.customTextList)) {
        if (candidate->id == customTextId)
            custom = candidate;
    }
    if (!custom || custom->type != CustomText::kTypeAddress || custom->addressLookedUp)
        return;
    const QStringList parts = photo->borderSettingInfo.gpsInfo.split(u',');
    if (photo->borderSettingInfo.gpsInfo.isEmpty() || parts.size() < 2)
        return;
    _pendingLookups.append(customTextId);
    GpsService::getGpsInfo(
        parts[0].trimmed(), parts[1].trimmed(), this, [this, customTextId](const QVariantMap &answer) {
            _pendingLookups.removeAll(customTextId);
            const QString desc = answer.value(u"data"_s).toMap().value(u"desc"_s).toString();
            // The text by its id: an undo may have put a copy of it in place.
            for (const ImageDetailInfoRef &photo : std::as_const(imageList)) {
                for (const CustomTextRef &custom : std::as_const(photo->borderSettingInfo.customTextList)) {
                    if (custom->id != customTextId)
                        continue;
                    custom->addressLookedUp = true;
                    if (desc.isEmpty())
                        return;
                    custom->text = desc;
                    if (photo == currentItem)
                        resetWatermarkData(*this);
                    else
                        notifyListeners();
                    return;
                }
            }
        });
}

// ---------------------------------------------------------------- shutdown

bool PhotoService::shutdown(int timeoutMs)
{
    if (_shutDown)
        return true;
    _shutDown = true;
    ++_importBatch; // answers still on their way are dropped
    _preview->clear();
    QElapsedTimer clock;
    clock.start();
    bool idle = true;
    for (QThreadPool *pool : {&_importPool, &_renderPool}) {
        pool->clear();
        idle = pool->waitForDone(int(std::max<qint64>(0, timeoutMs - clock.elapsed()))) && idle;
    }
    if (!idle) {
        // The engine stays up under workers still inside it; the process ends anyway.
        logger.warning(u"Workers still run after %1 ms; the engine is left running"_s.arg(timeoutMs));
        return false;
    }
    if (shutdownEngine) {
        try {
            shutdownEngine();
        } catch (const std::exception &error) {
            logger.warning(u"Engine shutdown failed: "_s + QString::fromUtf8(error.what()));
        }
    }
    logger.fine(u"Photo service shut down"_s);
    return idle;
}
