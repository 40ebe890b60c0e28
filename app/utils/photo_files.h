#pragma once
// Which files are photos: JPEG, and HEIF/HEIC (read as JPEG, see
// ImageUtils::readPhoto). The file picker, drops and lumora-batch all ask here.

#include <QString>
#include <QStringList>
#include <QStringView>

// True when the name ends in a photo extension, in any letter case.
bool isPhotoFileName(QStringView name);

// The file picker's filter named name: "Photos (*.jpg *.jpeg ... *.HEIF)".
QString photoFileDialogFilter(const QString &name);

// A path that could not be taken as a photo, and why.
struct SkippedPath {
    QString path;
    QString reason;
};

struct CollectedPhotos {
    QStringList photos;
    QList<SkippedPath> skipped; // looked like photos, cannot be read as one
    QStringList missing;        // given paths with nothing there
};

enum class GivenFiles {
    asGiven,        // a file named on a command line is taken whatever its name
    photoNamesOnly, // dropped files: those without a photo extension are left out
};

// The photos that paths name: files, and the photo files of folders (not
// descending, by name). Entries that look like photos but cannot be read as
// one (a name that is not UTF-8, a dangling link, a FIFO or a device) are
// skipped with their reason.
CollectedPhotos collectPhotos(const QStringList &paths, GivenFiles files = GivenFiles::asGiven);

// How a framed file says that this program wrote it: its XMP packet declares
// the frame namespace (lumora:Framed="True"), or, in a file without XMP, a
// JPEG comment is exactly this text.
inline constexpr char kFramedMarkNamespace[] = "http://ns.lumora.app/frame/1.0/";
inline constexpr char kFramedMarkComment[] = "Framed by Lumora";

// True when path names a regular file (the name itself, no link followed)
// whose JPEG segments before the first scan carry the framed mark: an XMP
// APP1 that names kFramedMarkNamespace or a comment that is
// kFramedMarkComment. Only the segment headers are read, each length checked,
// never past a bound; anything else there (a camera's photo, a link, a FIFO,
// a damaged file) is false. Only such a file may be replaced by an export.
bool isFramedByLumora(const QString &path);
