#include "utils/photo_files.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QStringList &photoExtensions()
{
    static const QStringList extensions = {u"jpg"_s, u"jpeg"_s, u"jpe"_s, u"heic"_s, u"heif"_s};
    return extensions;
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

QString photoFileDialogFilter()
{
    QStringList patterns;
    for (const QString &extension : photoExtensions())
        patterns.append(u"*."_s + extension);
    for (const QString &extension : photoExtensions())
        patterns.append(u"*."_s + extension.toUpper());
    return u"Photos ("_s + patterns.join(u' ') + u')';
}
