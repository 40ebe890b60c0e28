#pragma once
// PhotoExport frames a list of photos into files of one folder, several at
// a time: each photo is laid out on this thread, rendered and written on a
// worker, written whole or not at all. It also owns the naming of the files.
// The desktop program and the batch program export through it.

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <functional>
#include <memory>

#include "model/image_detail_info.h"
#include "service/export_options.h"
#include "service/frame_render.h"
#include "utils/app_logging.h"

class PhotoExport : public QObject {
    Q_OBJECT
public:
    explicit PhotoExport(QObject *parent = nullptr);

    using FailureHandler = std::function<void(int number, const QString &fileName, const QString &reason)>;
    // Renders every photo with its items drawn and writes it into folder under
    // the naming scheme. onFailure runs once per photo that could not be
    // rendered or written (number counts from 1), onComplete once all are
    // answered: from the event loop, never before this returns, for an empty
    // list too. Then `ended` follows.
    void exportPhotos(const QList<ImageDetailInfoRef> &photos, const QString &folder, const QString &namingScheme,
                      std::function<void()> onComplete, FailureHandler onFailure = {});

    // Photos answered by the export running or last run; -1 before the first
    // export and after resetProgress.
    int exportNum() const { return _exportNum; }
    void resetProgress();
    // An export has photos not yet answered.
    bool isExporting() const { return _running > 0; }

    // What the export makes of every photo: the metadata its file keeps,
    // whether it is re-encoded, its size and quality.
    const ExportOptions &options() const { return _options; }
    void setOptions(const ExportOptions &options) { _options = options; }
    // Photos rendered at once.
    void setRenderThreads(int count) { _pool.setMaxThreadCount(std::max(1, count)); }

    // The job that renders the photo's export under the options, laid out now.
    FrameRenderJob exportJob(ImageDetailInfo &photo) const;

    // The output path of one photo; empty for an unknown scheme. The number
    // goes before the extension: "DSC_0001-1.JPG".
    static QString exportPath(const QString &folder, const QString &namingScheme, const QDate &exportDate,
                              const QString &fileName, int number);
    // The output paths of one export of the photos, in order. A path that an
    // earlier photo of the same export takes (two cards' DSC_0001.JPG) or
    // that names a photo of the list (by its path or as the same file) gets
    // "-2", "-3", ... before its extension; letter case does not make names
    // different, as on a memory card's file system. An export never replaces
    // a photo it frames.
    // A file at an output name that is not a framed file of this program's
    // (see isFramedByLumora: the camera's own a-1.jpg, a link, a FIFO) is
    // never replaced either: the photo takes the next free name.
    static QStringList exportPaths(const QList<ImageDetailInfoRef> &photos, const QString &folder,
                                   const QString &namingScheme, const QDate &exportDate);
    // Why a photo's output does not take the name its naming scheme gives.
    enum class NameClash {
        none,
        earlierPhoto, // an earlier photo of the same export has it
        listedPhoto,  // it names a photo of the export
        otherFile,    // a file this program did not frame is there
    };
    struct ExportTarget {
        QString path;       // what exportPaths gives
        QString wantedPath; // what the naming scheme gives
        NameClash clash = NameClash::none; // what stands at wantedPath
    };
    // exportPaths with, for each photo, the name it wanted and why it did
    // not get it.
    static QList<ExportTarget> exportTargets(const QList<ImageDetailInfoRef> &photos, const QString &folder,
                                             const QString &namingScheme, const QDate &exportDate);
    // "a-1.jpg → a-1-2.jpg": the name wanted and the name written.
    static QString renamingLine(const ExportTarget &target);
    // What stops an export from writing path before any pixel is rendered
    // ("cannot write PATH: File name too long"); empty when nothing does.
    static QString exportWriteProblem(const QString &path);
    // The name a photo is exported under, before the naming scheme: its file
    // name, with ".jpg" for a HEIF photo's extension.
    static QString exportFileName(const ImageDetailInfo &photo);

    // Stops accepting work, drops queued renders and waits up to timeoutMs
    // for running ones; true when none is left running.
    bool shutdown(int timeoutMs);
    bool hasRunningWorkers() const { return _pool.activeThreadCount() > 0; }

signals:
    // The number of photos answered changed (exportNum).
    void progressChanged(int exportNum, int total);
    // An export has answered for every photo; failedFiles has a line for each
    // photo not written: its file name, ": " and the reason; renamedFiles a
    // line (renamingLine) for each photo written under another name because
    // a file this program did not frame had its name.
    void ended(const QStringList &failedFiles, const QStringList &renamedFiles);

private:
    struct Run;
    void _dispatch(const std::shared_ptr<Run> &run);
    void _finishPhoto(const std::shared_ptr<Run> &run, int number, const QString &fileName, const QString &error);

    const Logger _logger{QStringLiteral("PhotoExport")};
    QThreadPool _pool;
    int _exportNum = -1;
    int _running = 0;
    ExportOptions _options;
    bool _shutDown = false;
};
