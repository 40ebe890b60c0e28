#include "utils/photo_files.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>

#include "utils/file_access.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QStringList &photoExtensions()
{
    static const QStringList extensions = {u"jpg"_s, u"jpeg"_s, u"jpe"_s, u"heic"_s, u"heif"_s};
    return extensions;
}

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
        if (!isPhotoFileName(name))
            continue;
        const QString path = folder + u'/' + name;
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
    inFolder.sort();
    collected.photos.append(inFolder);
}

} // namespace

bool isPhotoFileName(QStringView name)
{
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
    for (const QString &extension : photoExtensions())
        patterns.append(u"*."_s + extension.toUpper());
    return name + u" ("_s + patterns.join(u' ') + u')';
}

CollectedPhotos collectPhotos(const QStringList &paths, GivenFiles files)
{
    CollectedPhotos collected;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink()) {
            collected.missing.append(path);
        } else if (info.isDir()) {
            collectFolder(path, collected);
        } else if (files == GivenFiles::photoNamesOnly && !isPhotoFileName(path)) {
            continue;
        } else if (const QString reason = notRegularFileReason(path); reason.isEmpty()) {
            collected.photos.append(path);
        } else {
            collected.skipped.append({path, reason});
        }
    }
    return collected;
}
