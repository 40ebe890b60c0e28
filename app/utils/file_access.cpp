#include "utils/file_access.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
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

QString writeWholeFile(const QString &path, QByteArrayView bytes)
{
    QSaveFile file(path);
    // Unbuffered, and written on after a short write: a full disk first
    // gives a short write without a reason, and the next write the reason.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    qsizetype written = 0;
    while (written < bytes.size()) {
        const qint64 count = file.write(bytes.data() + written, bytes.size() - written);
        if (count <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return reason;
        }
        written += count;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}
