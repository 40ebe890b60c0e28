/*
 * Reads files from the Qt resources compiled into the program, once the cleaned relative path is
 * shown to lie under the assets folder.
 */
#include "utils/app_assets.h"

#include <QDir>
#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kAssetsFolder = u"assets/"_s;

bool isInsideAssets(const QString &assetPath)
{
    if (assetPath.isEmpty() || QDir::isAbsolutePath(assetPath))
        return false;
    // Cleaning comes before the comparison because it folds ".." away: "assets/../x" becomes "x"
    // and is refused.
    return QDir::cleanPath(assetPath).startsWith(kAssetsFolder);
}

} // namespace

std::optional<QByteArray> readAppAsset(const QString &assetPath)
{
    if (!isInsideAssets(assetPath))
        return std::nullopt;
    QFile asset(u":/"_s + QDir::cleanPath(assetPath));
    if (!asset.open(QIODevice::ReadOnly))
        return std::nullopt;
    return asset.readAll();
}
