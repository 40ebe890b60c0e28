#include "service/photo_export.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSet>

#include <exception>
#include <set>

#include "service/export_sizing.h"
#include "service/frame_job.h"
#include "service/pool_task.h"
#include "utils/file_access.h"
#include "utils/photo_files.h"

using namespace Qt::Literals::StringLiterals;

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

// Runs on a render thread: renders and writes one photo whole, or nothing.
// Never throws: a photo whose worker threw would never be answered. Answers
// the reason it failed, empty when the file was written.
QString renderAndWrite(const FrameRenderJob &job, const QString &path)
{
    if (path.isEmpty())
        return u"no output file name (unknown naming scheme)"_s;
    // Checked before the render, which would be lost.
    if (const QString problem = PhotoExport::exportWriteProblem(path); !problem.isEmpty())
        return problem;
    ImageBytes rendered;
    try {
        rendered = renderFrame(job);
    } catch (...) {
        return failureReason(std::current_exception());
    }
    try {
        // Checked again as the file lands: the camera's file may have been put there meanwhile.
        if (const QString error = writeWholeFile(path, rendered, isFramedByLumora); !error.isEmpty())
            return u"cannot write "_s + path + u": "_s + error;
    } catch (...) {
        return u"cannot write "_s + path + u": "_s + failureReason(std::current_exception());
    }
    return {};
}

} // namespace

// One run of an export: the photos as they were listed when it started, and
// how far it has come.
struct PhotoExport::Run {
    QList<ImageDetailInfoRef> photos;
    QStringList paths; // one per photo, no two alike
    qint64 startMs = 0;
    int next = 0;     // index of the next photo to lay out and render
    int inFlight = 0; // photos handed to the render pool, not yet answered
    int finished = 0;
    QStringList failedFiles;  // "name: reason"
    QStringList renamedFiles; // "wanted name → name written", where a file not ours was kept
    std::function<void()> onComplete;
    FailureHandler onFailure;
};

PhotoExport::PhotoExport(QObject *parent) : QObject(parent) {}

QString PhotoExport::exportPath(const QString &folder, const QString &namingScheme, const QDate &exportDate,
                                const QString &fileName, int number)
{
    if (namingScheme == u"datetime_filename"_s)
        return folder + u'/' + exportDate.toString(u"yyyy-MM-dd"_s) + u'-' + fileName;
    if (namingScheme == u"filename_no"_s)
        return folder + u'/' + withSuffixBeforeExtension(fileName, u'-' + QString::number(number));
    return {};
}

QString PhotoExport::exportFileName(const ImageDetailInfo &photo)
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

QList<PhotoExport::ExportTarget> PhotoExport::exportTargets(const QList<ImageDetailInfoRef> &photos,
                                                            const QString &folder, const QString &namingScheme,
                                                            const QDate &exportDate)
{
    const ListedPhotoFiles listed(photos);
    QList<ExportTarget> targets;
    QSet<QString> taken;
    const auto clash = [&](const QString &path) {
        if (taken.contains(path.toCaseFolded()))
            return NameClash::earlierPhoto;
        if (listed.contains(path))
            return NameClash::listedPhoto;
        // Anything at the name but a framed file of ours stays: the camera's
        // own a-1.jpg, a link, a FIFO, a folder.
        if (fileIdentity(path, LastLink::notFollowed) && !isFramedByLumora(path))
            return NameClash::otherFile;
        return NameClash::none;
    };
    for (int index = 0; index < photos.size(); ++index) {
        ExportTarget target;
        target.wantedPath = exportPath(folder, namingScheme, exportDate, exportFileName(*photos[index]), index + 1);
        target.path = target.wantedPath;
        if (!target.path.isEmpty()) {
            target.clash = clash(target.path);
            for (int copy = 2; clash(target.path) != NameClash::none; ++copy)
                target.path = withSuffixBeforeExtension(target.wantedPath, u'-' + QString::number(copy));
        }
        taken.insert(target.path.toCaseFolded());
        targets.append(target);
    }
    return targets;
}

QStringList PhotoExport::exportPaths(const QList<ImageDetailInfoRef> &photos, const QString &folder,
                                     const QString &namingScheme, const QDate &exportDate)
{
    QStringList paths;
    for (const ExportTarget &target : exportTargets(photos, folder, namingScheme, exportDate))
        paths.append(target.path);
    return paths;
}

QString PhotoExport::renamingLine(const ExportTarget &target)
{
    return QFileInfo(target.wantedPath).fileName() + u" → "_s + QFileInfo(target.path).fileName();
}

QString PhotoExport::exportWriteProblem(const QString &path)
{
    const QString reason = unwritablePathReason(path);
    return reason.isEmpty() ? QString() : u"cannot write "_s + path + u": "_s + reason;
}

FrameRenderJob PhotoExport::exportJob(ImageDetailInfo &photo) const
{
    return ::exportJob(photo, layOutFrame(photo, true, _options), _options);
}

void PhotoExport::exportPhotos(const QList<ImageDetailInfoRef> &photos, const QString &folder,
                               const QString &namingScheme, std::function<void()> onComplete, FailureHandler onFailure)
{
    if (_shutDown) {
        _logger.warning(u"Export refused: the service is shut down"_s);
        return;
    }
    _exportNum = 0;
    ++_running;
    auto run = std::make_shared<Run>();
    run->photos = photos;
    for (const ExportTarget &target : exportTargets(photos, folder, namingScheme, QDate::currentDate())) {
        run->paths.append(target.path);
        if (target.clash == NameClash::otherFile)
            run->renamedFiles.append(renamingLine(target));
    }
    run->startMs = QDateTime::currentMSecsSinceEpoch();
    run->onComplete = std::move(onComplete);
    run->onFailure = std::move(onFailure);
    if (photos.isEmpty()) {
        // Nothing to write: the export ends at once, from the event loop like every other end.
        QMetaObject::invokeMethod(
            this, [this, run] { _finishPhoto(run, 0, {}, {}); }, Qt::QueuedConnection);
        return;
    }
    _dispatch(run);
}

void PhotoExport::_dispatch(const std::shared_ptr<Run> &run)
{
    // Photos are laid out one at a time as render places come free, so the
    // user-interface thread never lays out a long list in one go.
    if (_shutDown)
        return;
    const int total = int(run->photos.size());
    const int inFlightLimit = _pool.maxThreadCount() + 1;
    while (run->inFlight < inFlightLimit && run->next < total) {
        const int number = ++run->next;
        ImageDetailInfo &photo = *run->photos[number - 1];
        const QString fileName = exportFileName(photo);
        const QString &path = run->paths[number - 1];
        ++run->inFlight;
        const auto report = [this, run, number, fileName](const QString &error) {
            _finishPhoto(run, number, fileName, error);
        };
        FrameRenderJob job;
        try {
            job = exportJob(photo);
        } catch (const std::exception &error) {
            // Reported from the event loop, after the caller has returned, like every other answer.
            QMetaObject::invokeMethod(
                this, [report, error = QString::fromUtf8(error.what())] { report(error); }, Qt::QueuedConnection);
            continue;
        }
        runInPool(_pool, this, [job, path] { return renderAndWrite(job, path); }, report);
    }
}

void PhotoExport::_finishPhoto(const std::shared_ptr<Run> &run, int number, const QString &fileName,
                               const QString &error)
{
    const int total = int(run->photos.size());
    if (number > 0) {
        --run->inFlight;
        if (!error.isEmpty()) {
            _logger.warning(u"Export of "_s + fileName + u" failed: "_s + error);
            run->failedFiles.append(fileName + u": "_s + error);
            if (run->onFailure)
                run->onFailure(number, fileName, error);
        }
        _exportNum = ++run->finished;
        // The progress shows this photo before the end is told: the end
        // notice shows the window as it is when the notice opens.
        emit progressChanged(_exportNum, total);
    }
    if (run->finished < total) {
        _dispatch(run);
        return;
    }
    const double seconds = (QDateTime::currentMSecsSinceEpoch() - run->startMs) / 1000.0;
    _logger.fine(u"All Images export done, Process %1 iamges, total time:%2 s"_s.arg(total).arg(seconds, 0, 'f', 2));
    --_running;
    if (run->onComplete)
        run->onComplete();
    emit ended(run->failedFiles, run->renamedFiles);
}

void PhotoExport::resetProgress()
{
    _exportNum = -1;
    emit progressChanged(_exportNum, 0);
}

bool PhotoExport::shutdown(int timeoutMs)
{
    _shutDown = true;
    _pool.clear();
    return _pool.waitForDone(timeoutMs);
}
