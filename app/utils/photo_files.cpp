/*
 * Picks the photos out of the paths a user gives and tells whether a JPEG already carries the
 * framed mark. Collecting sorts each path into photos, missing or skipped with a reason, or drops
 * it silently when its name is not a photo's. Folders are listed one level deep, and the extension
 * list serves both this and the file dialog. The mark is searched by walking the JPEG's segments
 * through a bounded reader, which stops before the pixel data.
 */
#include "utils/photo_files.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "utils/file_access.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QStringList &photoExtensions()
{
    static const QStringList extensions = {u"jpg"_s, u"jpeg"_s, u"jpe"_s, u"heic"_s, u"heif"_s};
    return extensions;
}

// Subfolders are not entered: one with an ordinary name is dropped by the name test, one named
// like a photo is reported as skipped.
void collectFolder(const QString &folder, CollectedPhotos &collected)
{
    QStringList inFolder;
    DIR *listing = ::opendir(QFile::encodeName(folder).constData());
    if (!listing) {
        collected.skipped.append({folder, QString::fromLocal8Bit(std::strerror(errno))});
        return;
    }
    while (const dirent *entry = ::readdir(listing)) {
        const QByteArrayView rawName(entry->d_name);
        const QString name = QString::fromUtf8(rawName);
        // This also drops "." and "..", whose text after the last dot is empty.
        if (!isPhotoFileName(name))
            continue;
        const QString path = folder + u'/' + name;
        // Invalid bytes decode to a replacement character, which encodes back to different bytes,
        // so the path built from name would not lead to this entry.
        if (QFile::encodeName(name) != rawName) {
            collected.skipped.append({path, u"the file name is not valid UTF-8"_s});
            continue;
        }
        if (const QString reason = notRegularFileReason(path); !reason.isEmpty())
            collected.skipped.append({path, reason});
        else
            inFolder.append(path);
    }
    ::closedir(listing);
    // Directory order is arbitrary, so sorting makes the result repeatable. The comparison is
    // case-sensitive: "B.jpg" comes before "a.jpg". Only this folder's photos are sorted; the
    // order of the given paths stays.
    inFolder.sort();
    collected.photos.append(inFolder);
}

// Reads a JPEG file's segments in order, each length checked before use.
class SegmentReader {
public:
    // The descriptor is borrowed and must stand at offset 0, because _position counts from there
    // and skip seeks to absolute offsets.
    explicit SegmentReader(int fd) : _fd(fd) {}

    // Exactly count bytes at the reading position; false at the end of the
    // file or on an error.
    bool read(char *into, qsizetype count)
    {
        // One read may deliver fewer bytes than asked or be interrupted by a signal, so it repeats
        // until count is reached.
        while (count > 0) {
            const ssize_t got = ::read(_fd, into, std::size_t(count));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            into += got;
            count -= got;
            _position += got;
        }
        return _position <= kMaxHeaderBytes;
    }
    bool skip(qsizetype count)
    {
        // Seeking past the end of a file succeeds, so a segment cut short is noticed only by the
        // next read.
        _position += count;
        return _position <= kMaxHeaderBytes && ::lseek(_fd, off_t(_position), SEEK_SET) == off_t(_position);
    }

private:
    // Far beyond the segments of any camera's photo (64 KB each at most,
    // the colour profile and preview in a few of them).
    static constexpr qint64 kMaxHeaderBytes = qint64(16) << 20;
    int _fd;
    qint64 _position = 0;
};

constexpr unsigned char kMarkerComment = 0xFE;
constexpr unsigned char kMarkerApp1 = 0xE1;
constexpr unsigned char kMarkerStartOfScan = 0xDA;
constexpr unsigned char kMarkerEndOfImage = 0xD9;
constexpr QByteArrayView kXmpSignature("http://ns.adobe.com/xap/1.0/\0", 29);

bool isStandaloneMarker(unsigned char marker)
{
    // No length field follows these markers; reading one would put the walk out of step.
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7); // TEM, RST0-7
}

bool segmentsCarryFramedMark(int fd)
{
    SegmentReader reader(fd);
    unsigned char start[2];
    if (!reader.read(reinterpret_cast<char *>(start), 2) || start[0] != 0xFF || start[1] != 0xD8)
        return false;
    // The bound limits the work on a file made of countless tiny segments; standalone markers
    // count too.
    for (int segment = 0; segment < 4096; ++segment) {
        unsigned char marker = 0xFF;
        char byte = 0;
        if (!reader.read(&byte, 1) || static_cast<unsigned char>(byte) != 0xFF)
            return false;
        while (marker == 0xFF) { // fill bytes may stand before a marker
            if (!reader.read(&byte, 1))
                return false;
            marker = static_cast<unsigned char>(byte);
        }
        // Compressed pixel data follows the start of scan, so a mark is looked for only ahead of
        // it. 0xFF 0x00 is a stuffed data byte, not a marker.
        if (marker == kMarkerStartOfScan || marker == kMarkerEndOfImage || marker == 0x00)
            return false;
        if (isStandaloneMarker(marker))
            continue;
        unsigned char lengthBytes[2];
        if (!reader.read(reinterpret_cast<char *>(lengthBytes), 2))
            return false;
        // The stored length includes its own two bytes: 0x00 0x10 is 16, leaving 14 of payload. A
        // stored 0 or 1 turns negative and is refused; 2 is an empty segment.
        const qsizetype length = (lengthBytes[0] << 8 | lengthBytes[1]) - 2;
        if (length < 0)
            return false;
        if (marker == kMarkerComment || marker == kMarkerApp1) {
            QByteArray payload(length, Qt::Uninitialized);
            if (!reader.read(payload.data(), length))
                return false;
            if (marker == kMarkerComment && payload == QByteArrayView(kFramedMarkComment))
                return true;
            // APP1 also carries EXIF, so the signature is checked first. A comment has to equal
            // the mark entirely, whereas the namespace may stand anywhere in the XMP after the
            // signature.
            if (marker == kMarkerApp1 && payload.startsWith(kXmpSignature) &&
                payload.indexOf(QByteArrayView(kFramedMarkNamespace), kXmpSignature.size()) >= 0)
                return true;
        } else if (!reader.skip(length)) {
            return false;
        }
    }
    return false;
}

} // namespace

// False also covers a file that cannot be opened or is no well-formed JPEG.
bool isFramedByLumora(const QString &path)
{
    // O_NOFOLLOW: a link at the name is never ours; O_NONBLOCK: a FIFO there
    // must not wait for a writer (its kind is refused on the open descriptor).
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    // The kind is checked on the open descriptor, so the file tested is the very one read, even if
    // the name is replaced meanwhile.
    const bool framed = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && segmentsCarryFramedMark(fd);
    ::close(fd);
    return framed;
}

bool isPhotoFileName(QStringView name)
{
    // Only the last dot counts: "a.jpg.txt" is refused, "IMG.JPG" accepted. A full path works too,
    // since "x.jpg/file" yields "jpg/file", which matches nothing.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    const QStringView extension = name.mid(dot + 1);
    for (const QString &known : photoExtensions()) {
        if (extension.compare(known, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString photoFileDialogFilter(const QString &name)
{
    QStringList patterns;
    for (const QString &extension : photoExtensions())
        patterns.append(u"*."_s + extension);
    // Upper-case patterns are listed as well, for dialogs that match case-sensitively.
    for (const QString &extension : photoExtensions())
        patterns.append(u"*."_s + extension.toUpper());
    return name + u" ("_s + patterns.join(u' ') + u')';
}

CollectedPhotos collectPhotos(const QStringList &paths, GivenFiles files)
{
    CollectedPhotos collected;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        // exists follows links, so a dangling link looks absent; the isSymLink test keeps it out
        // of missing and lets it be reported with its own reason.
        if (!info.exists() && !info.isSymLink()) {
            collected.missing.append(path);
        } else if (info.isDir()) {
            collectFolder(path, collected);
        } else if (files == GivenFiles::photoNamesOnly && !isPhotoFileName(path)) {
            continue;
        } else if (const QString reason = notRegularFileReason(path); reason.isEmpty()) {
            // A path given twice is listed twice.
            collected.photos.append(path);
        } else {
            collected.skipped.append({path, reason});
        }
    }
    return collected;
}
