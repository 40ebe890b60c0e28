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
