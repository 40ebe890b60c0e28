#include "utils/file_access.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

FileStamp stampOf(const struct stat &info)
{
    return {quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
            qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return u"a folder"_s;
    if (S_ISFIFO(mode))
        return u"a FIFO"_s;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return u"a device"_s;
    if (S_ISSOCK(mode))
        return u"a socket"_s;
    return u"not a regular file"_s;
}

// Closes the descriptor when the read is over, whichever way it ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : _fd(fd) {}
    ~Descriptor()
    {
        if (_fd >= 0)
            ::close(_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return _fd; }

private:
    int _fd;
};

QString sizeText(qint64 bytes)
{
    return bytes >= (qint64(1) << 20) ? u"%1 MB"_s.arg(bytes >> 20) : u"%1 bytes"_s.arg(bytes);
}

} // namespace

QString notRegularFileReason(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) == 0)
        return S_ISREG(info.st_mode) ? QString() : kindOf(info.st_mode);
    const int error = errno;
    struct stat link {};
    if (::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode))
        return u"a dangling symbolic link"_s;
    return systemReason(error);
}

std::optional<FileIdentity> fileIdentity(const QString &path, LastLink link)
{
    struct stat info {};
    const QByteArray name = QFile::encodeName(path);
    const int status = link == LastLink::followed ? ::stat(name.constData(), &info) : ::lstat(name.constData(), &info);
    if (status != 0)
        return std::nullopt;
    return FileIdentity{quint64(info.st_dev), quint64(info.st_ino)};
}

std::optional<FileStamp> regularFileStamp(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return stampOf(info);
}

FileContent readRegularFile(const QString &path, qint64 maxBytes)
{
    FileContent content;
    // O_NONBLOCK: opening a FIFO must not wait for a writer; the kind is
    // checked on the open descriptor, so a swapped link cannot slip through.
    const Descriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        const int error = errno;
        const QString reason = notRegularFileReason(path);
        content.error = reason.isEmpty() ? systemReason(error) : reason;
        return content;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        content.error = systemReason(errno);
        return content;
    }
    if (!S_ISREG(info.st_mode)) {
        content.error = kindOf(info.st_mode);
        return content;
    }
    if (info.st_size > maxBytes) {
        content.error = u"too large (%1, at most %2)"_s.arg(sizeText(info.st_size), sizeText(maxBytes));
        return content;
    }
    content.stamp = stampOf(info);
    // Exactly the file's size: resize() would round a large size up to the
    // next power of two.
    content.bytes = QByteArray(qsizetype(info.st_size), Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < content.bytes.size()) {
        const ssize_t got = ::read(fd.get(), content.bytes.data() + filled, std::size_t(content.bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            content.error = systemReason(errno);
            content.bytes.clear();
            return content;
        }
        if (got == 0)
            break; // the file shrank while being read
        filled += got;
    }
    content.bytes.truncate(filled);
    return content;
}

namespace {

// Writes all of bytes to fd; the system's reason when it cannot.
QString writeAll(int fd, QByteArrayView bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + written, std::size_t(bytes.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return systemReason(errno);
        written += count;
    }
    return {};
}

// The folder a path's file goes into ("." for a bare name).
QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

// What stands at the target's name and would not be replaced by the file:
// a regular file or a symbolic link is replaced (a link never written
// through), a missing name is made; anything else is left alone.
QString reasonAgainstReplacing(const QByteArray &target)
{
    struct stat info {};
    if (::lstat(target.constData(), &info) != 0)
        return errno == ENOENT ? QString() : systemReason(errno);
    if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode))
        return {};
    if (S_ISDIR(info.st_mode))
        return systemReason(EISDIR);
    return kindOf(info.st_mode) + u" stands at that name"_s;
}

} // namespace

namespace {

// The temporary files being written, so that an interrupted program can take
// them away; once writes are stopped no temporary is made or renamed.
struct WritesInFlight {
    std::mutex lock;
    std::set<QByteArray> temporaries;
    qint64 completed = 0; // files written whole since the start
    bool stopped = false;
};

WritesInFlight &writesInFlight()
{
    static WritesInFlight writes;
    return writes;
}

const QString kWritesStopped = u"the program is stopping"_s;

// Renames the temporary file to target: over what is there, or, with a
// check, over what the check allows and never over a file that appears
// between the check and the rename.
QString renamedInPlace(const QByteArray &temporary, const QByteArray &target, const QString &path,
                       ReplaceCheck mayReplace)
{
    if (!mayReplace)
        return ::rename(temporary.constData(), target.constData()) == 0 ? QString() : systemReason(errno);
    struct stat there {};
    if (::lstat(target.constData(), &there) == 0) {
        if (!mayReplace(path))
            return kKeptFileReason;
        return ::rename(temporary.constData(), target.constData()) == 0 ? QString() : systemReason(errno);
    }
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return {};
    return errno == EEXIST ? kKeptFileReason : systemReason(errno);
}

} // namespace

const QString kKeptFileReason = u"a file that Lumora did not frame appeared at this name and is kept"_s;

QString writeWholeFile(const QString &path, QByteArrayView bytes)
{
    return writeWholeFile(path, bytes, nullptr);
}

// Any thread may write.
QString writeWholeFile(const QString &path, QByteArrayView bytes, ReplaceCheck mayReplace)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray folder = folderOf(target);
    WritesInFlight &writes = writesInFlight();
    // The temporary file stands in the same folder, so the rename below is
    // atomic; rename() replaces whatever the name is, a symbolic link
    // included, and never writes through it to its target. The temporary is
    // made like any file the user makes (0666 less the umask), under a fresh
    // name, never through a link.
    QByteArray temporary;
    int fd = -1;
    {
        const std::lock_guard guard(writes.lock);
        if (writes.stopped)
            return kWritesStopped;
        for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
            temporary = folder + "/.lumora-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
            fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST)
                return systemReason(errno);
        }
        if (fd < 0)
            return systemReason(EEXIST);
        writes.temporaries.insert(temporary);
    }
    QString reason = writeAll(fd, bytes);
    if (reason.isEmpty() && ::fsync(fd) != 0)
        reason = systemReason(errno);
    if (::close(fd) != 0 && reason.isEmpty())
        reason = systemReason(errno);
    const std::lock_guard guard(writes.lock);
    if (writes.stopped)
        return kWritesStopped; // the temporary is gone with the others
    if (reason.isEmpty())
        reason = renamedInPlace(temporary, target, path, mayReplace);
    if (!reason.isEmpty())
        ::unlink(temporary.constData());
    else
        ++writes.completed;
    writes.temporaries.erase(temporary);
    return reason;
}

qint64 wholeFileWritesCompleted()
{
    WritesInFlight &writes = writesInFlight();
    const std::lock_guard guard(writes.lock);
    return writes.completed;
}

int stopWritesAndRemoveTemporaries()
{
    WritesInFlight &writes = writesInFlight();
    const std::lock_guard guard(writes.lock);
    writes.stopped = true;
    int removed = 0;
    for (const QByteArray &temporary : writes.temporaries)
        removed += ::unlink(temporary.constData()) == 0;
    writes.temporaries.clear();
    return removed;
}

QString unwritablePathReason(const QString &path)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray folder = folderOf(target);
    const QByteArray name = target.mid(target.lastIndexOf('/') + 1);
    // The folder may not exist yet (it is made before writing): the nearest
    // folder that does decides.
    QByteArray existing = folder;
    struct stat info {};
    while (::stat(existing.constData(), &info) != 0) {
        if (errno != ENOENT || existing == "/" || existing == ".")
            return systemReason(errno);
        existing = folderOf(existing);
    }
    if (!S_ISDIR(info.st_mode))
        return systemReason(ENOTDIR);
    const long nameMax = ::pathconf(existing.constData(), _PC_NAME_MAX);
    if (name.size() > (nameMax > 0 ? nameMax : NAME_MAX))
        return systemReason(ENAMETOOLONG);
    if (target.size() >= PATH_MAX)
        return systemReason(ENAMETOOLONG);
    if (::access(existing.constData(), W_OK | X_OK) != 0)
        return systemReason(errno);
    return reasonAgainstReplacing(target);
}

QString resolvedFolderPath(const QString &path)
{
    const QByteArray given = QFile::encodeName(path);
    QByteArray resolved = "/";
    if (!given.startsWith('/')) {
        char *workingFolder = ::getcwd(nullptr, 0); // freed with free() below
        if (!workingFolder) // a working folder that is gone: the name stays relative, and fails as written
            return path;
        resolved = workingFolder;
        std::free(workingFolder);
    }
    const auto realPath = [](const QByteArray &name) -> std::optional<QByteArray> {
        char *real = ::realpath(name.constData(), nullptr); // freed with free() below
        if (!real)
            return std::nullopt;
        QByteArray result(real);
        std::free(real);
        return result;
    };
    // While every folder so far exists, the system resolves the next name
    // (links included); past the first missing one the rest is made as written.
    std::optional<QByteArray> existing = realPath(resolved);
    if (existing)
        resolved = *existing;
    bool exists = existing.has_value();
    for (const QByteArray &part : given.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            resolved = folderOf(resolved);
            continue;
        }
        const QByteArray candidate = resolved.endsWith('/') ? resolved + part : resolved + '/' + part;
        const std::optional<QByteArray> real = exists ? realPath(candidate) : std::nullopt;
        exists = real.has_value();
        resolved = real.value_or(candidate);
    }
    return QFile::decodeName(resolved);
}
