// CameraLogoStore::adoptWorkingDirectoryStore: the one-time copy of a store
// an earlier version kept in the working directory. The working directory
// may be anybody's folder, so every file is opened beneath it without
// following a link at any step, taken only when it is a regular file of the
// user's own, and copied with permissions no wider than its own.

#include "model/camera_logo_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "utils/app_logging.h"
#include "utils/constant.h"
#include "utils/file_access.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const Logger logger{u"CameraLogoStore"_s};

// A store far larger than any real list of logos is refused whole.
constexpr qint64 kMaxAdoptedStoreBytes = qint64(64) << 20;

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// An open file or folder, closed with it.
class Handle {
public:
    explicit Handle(int fd = -1) : _fd(fd) {}
    ~Handle()
    {
        if (_fd >= 0)
            ::close(_fd);
    }
    Handle(Handle &&other) noexcept : _fd(std::exchange(other._fd, -1)) {}
    Handle &operator=(Handle &&other) noexcept
    {
        std::swap(_fd, other._fd);
        return *this;
    }
    int get() const { return _fd; }
    bool ok() const { return _fd >= 0; }

private:
    int _fd;
};

// Opens the folder at a relative path beneath folder, following no link.
Handle openFolderBeneath(int folder, const QString &relativePath, QString *error)
{
    Handle current(::dup(folder));
    for (const QString &part : relativePath.split(u'/', Qt::SkipEmptyParts)) {
        Handle next(::openat(current.get(), QFile::encodeName(part).constData(),
                             O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.ok()) {
            *error = (errno == ELOOP || errno == ENOTDIR) ? part + u" is a link or not a folder"_s : systemText(errno);
            return Handle();
        }
        current = std::move(next);
    }
    return current;
}

struct SourceFile {
    QByteArray bytes;
    mode_t permissions = 0; // the copy's: the source's, never more than 0644
    QString error;
};

// Reads name in folder: a regular file of the user's own of at most
// maxBytes, opened without following a link (a link to the system's password
// file is refused, not read).
SourceFile readSourceFile(int folder, const QString &name, qint64 maxBytes)
{
    SourceFile file;
    const Handle fd(
        ::openat(folder, QFile::encodeName(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.ok()) {
        file.error = errno == ELOOP ? u"a symbolic link"_s : systemText(errno);
        return file;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        file.error = systemText(errno);
        return file;
    }
    if (!S_ISREG(info.st_mode)) {
        file.error = u"not a regular file"_s;
        return file;
    }
    if (info.st_uid != ::geteuid()) {
        file.error = u"not the user's own file"_s;
        return file;
    }
    if (info.st_size > maxBytes) {
        file.error = u"too large (%1 bytes, at most %2)"_s.arg(info.st_size).arg(maxBytes);
        return file;
    }
    file.permissions = info.st_mode & 0644;
    file.bytes = QByteArray(qsizetype(info.st_size), Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < file.bytes.size()) {
        const ssize_t got = ::read(fd.get(), file.bytes.data() + filled, std::size_t(file.bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            file.error = systemText(errno);
            return file;
        }
        if (got == 0)
            break;
        filled += got;
    }
    file.bytes.truncate(filled);
    return file;
}

// Writes bytes as name in folder, made with permissions (less the umask) and
// never through a link: a new file where nothing has the name, else through a
// fresh temporary renamed over it. Durable (the data file, written last):
// always through a temporary, flushed to the disk before the rename.
QString writeCopy(int folder, const QString &name, const QByteArray &bytes, mode_t permissions, bool durable)
{
    QByteArray temporary;
    int raw = -1;
    if (!durable) {
        // Most images land in a new folder: one create instead of a create and a rename.
        temporary = QFile::encodeName(name);
        raw =
            ::openat(folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions);
        if (raw < 0 && errno != EEXIST)
            return systemText(errno);
    }
    for (int attempt = 0; raw < 0 && attempt < 100; ++attempt) {
        temporary = ".lumora-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        raw =
            ::openat(folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions);
        if (raw < 0 && errno != EEXIST)
            return systemText(errno);
    }
    if (raw < 0)
        return systemText(EEXIST);
    Handle fd(raw);
    QString error;
    for (qsizetype written = 0; error.isEmpty() && written < bytes.size();) {
        const ssize_t put = ::write(fd.get(), bytes.constData() + written, std::size_t(bytes.size() - written));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            error = systemText(errno);
        else
            written += put;
    }
    if (error.isEmpty() && durable && ::fsync(fd.get()) != 0)
        error = systemText(errno);
    fd = Handle();
    const bool inPlace = temporary == QFile::encodeName(name);
    if (error.isEmpty() && !inPlace &&
        ::renameat(folder, temporary.constData(), folder, QFile::encodeName(name).constData()) != 0)
        error = systemText(errno);
    if (!error.isEmpty())
        ::unlinkat(folder, temporary.constData(), 0);
    return error;
}

// Makes the folder at a relative path beneath the store folder and opens it.
Handle makeStoreFolder(const QString &storeFolder, const QString &relativePath, QString *error)
{
    if (!QDir().mkpath(storeFolder + u'/' + relativePath)) {
        *error = u"cannot create "_s + storeFolder + u'/' + relativePath;
        return Handle();
    }
    const Handle store(::open(QFile::encodeName(storeFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!store.ok()) {
        *error = systemText(errno);
        return Handle();
    }
    return openFolderBeneath(store.get(), relativePath, error);
}

} // namespace

bool CameraLogoStore::adoptWorkingDirectoryStore(StoreAdoption mode)
{
    const QString storeFolder = CameraLogoStore::storeFolder();
    const QString target = resolveStoredPath(Constants::cstomLogoDataFile());
    if (target.isEmpty() || QFileInfo(target).exists() || QFileInfo(target).isSymLink())
        return false;
    const QString dataFile = Constants::cstomLogoDataFile();
    const QString dataFolder = QFileInfo(dataFile).path();
    const QString dataName = QFileInfo(dataFile).fileName();
    const QString source = QDir::current().absoluteFilePath(dataFile);
    // Nothing there: no store to adopt, and nothing to say.
    struct stat there {};
    if (::lstat(QFile::encodeName(source).constData(), &there) != 0)
        return false;

    QString error;
    const Handle working(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const Handle sourceFolder = working.ok() ? openFolderBeneath(working.get(), dataFolder, &error) : Handle();
    SourceFile data;
    if (sourceFolder.ok())
        data = readSourceFile(sourceFolder.get(), dataName, kMaxAdoptedStoreBytes);
    else
        data.error = error.isEmpty() ? systemText(errno) : error;
    if (!data.error.isEmpty()) {
        logger.warning(u"Custom logo store in the working directory not copied: "_s + source + u": "_s + data.error);
        return false;
    }

    // Each image once, however many entries share it; only images directly in
    // the image folder.
    const QString imageFolder = QDir::cleanPath(Constants::customLogoDir());
    QStringList imageNames;
    QSet<QString> seen;
    for (const CammeraLogoRef &logo : parseLogoList(data.bytes)) {
        if (!isInsideCustomLogoDir(logo->assetPath))
            continue;
        const QString name = QFileInfo(QDir::cleanPath(logo->assetPath)).fileName();
        if (!seen.contains(name)) {
            seen.insert(name);
            imageNames.append(name);
        }
    }

    Handle sourceImages = openFolderBeneath(working.get(), imageFolder, &error);
    Handle targetImages;
    Handle targetData;
    if (mode == StoreAdoption::copy) {
        if (!imageNames.isEmpty())
            targetImages = makeStoreFolder(storeFolder, imageFolder, &error);
        targetData = makeStoreFolder(storeFolder, dataFolder, &error);
        if (!targetData.ok()) {
            logger.warning(u"Custom logo store not copied: "_s + error);
            return false;
        }
    }
    // The images first: a copy that stops half-way leaves no data file, and
    // the next start tries again.
    int images = 0;
    // An image refused at its source is left out; one that could not be written stops the copy.
    bool writesFailed = false;
    for (const QString &name : std::as_const(imageNames)) {
        const QString from = source.left(source.size() - dataFile.size()) + imageFolder + u'/' + name;
        const SourceFile image = sourceImages.ok() ? readSourceFile(sourceImages.get(), name, kMaxLogoFileBytes)
                                                   : SourceFile{{}, 0, u"the image folder is a link or missing"_s};
        QString imageError = image.error;
        if (imageError.isEmpty() && mode == StoreAdoption::copy) {
            imageError =
                targetImages.ok() ? writeCopy(targetImages.get(), name, image.bytes, image.permissions, false) : error;
            writesFailed = writesFailed || !imageError.isEmpty();
        }
        if (!imageError.isEmpty()) {
            logger.warning(u"Custom logo store: not copied: "_s + from + u": "_s + imageError);
            continue;
        }
        ++images;
    }
    if (writesFailed) {
        logger.warning(u"Custom logo store not copied to "_s + target + u": images could not be written"_s);
        return false;
    }
    if (mode == StoreAdoption::dryRun) {
        logger.info(u"Custom logo store in the working directory (%1, %2 images) would be copied to %3"_s.arg(
            source, QString::number(images), target));
        readStoreInThisRunFrom(QDir::currentPath());
        return true;
    }
    if (const QString dataError = writeCopy(targetData.get(), dataName, data.bytes, data.permissions, true);
        !dataError.isEmpty()) {
        logger.warning(u"Custom logo store not copied to "_s + target + u": "_s + dataError);
        return false;
    }
    logger.warning(u"Custom logo store copied once from the working directory (%1, %2 images) to %3; it is kept "
                   u"there from now on"_s.arg(source, QString::number(images), target));
    return true;
}
