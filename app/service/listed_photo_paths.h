#pragma once
// The files a photo list holds, so that a photo chosen again is recognised
// however its path is written: the same path once cleaned and made absolute,
// or another path (a link, a second mount) to the same file.

#include <QSet>
#include <QString>

#include <set>

#include "utils/file_access.h"

class ListedPhotoPaths {
public:
    void add(const QString &path);
    // Whether path names a file already added.
    bool contains(const QString &path) const;

private:
    static QString _normalised(const QString &path);

    QSet<QString> _paths;
    std::set<FileIdentity> _files;
};
