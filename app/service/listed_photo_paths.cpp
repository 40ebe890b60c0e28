/*
 * Matches a file by cleaned absolute path first, then by file identity, which add() records
 * alongside it.
 */
#include "service/listed_photo_paths.h"

#include <QDir>
#include <QFileInfo>

QString ListedPhotoPaths::_normalised(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void ListedPhotoPaths::add(const QString &path)
{
    _paths.insert(_normalised(path));
    // When no identity can be had, the path alone still recognises the file.
    if (const std::optional<FileIdentity> identity = fileIdentity(path, LastLink::followed))
        _files.insert(*identity);
}

bool ListedPhotoPaths::contains(const QString &path) const
{
    if (_paths.contains(_normalised(path)))
        return true;
    const std::optional<FileIdentity> identity = fileIdentity(path, LastLink::followed);
    return identity && _files.contains(*identity);
}
