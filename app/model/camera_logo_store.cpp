/*
 * Provides two lists of logos: the built-in table, made once per run, and the user's store file,
 * which is read through a cache and written as a whole. Relative paths stay relative until a file
 * is touched; resolveStoredPath then puts the store's folder in front, which a dry run may have
 * redirected. A store that cannot be read gives an empty list, while a failed save or delete
 * returns false.
 */
#include "model/camera_logo_store.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QStandardPaths>

#include "utils/app_logging.h"
#include "utils/common_utils.h"
#include "utils/constant.h"
#include "utils/file_access.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const Logger logger{u"CameraLogoStore"_s};

struct BuiltInLogo {
    const char *label;
    // What a maker's name is matched against and what a frame remembers as its logo; the label is
    // only for display.
    const char *value;
    const char *assetPath;
};

// The match in BorderSettingInfo takes the first entry whose value occurs in the maker's name. A
// value that extends another therefore has to stand before it, or the shorter one would win.
constexpr BuiltInLogo kBuiltInLogos[] = {
    {"Others", "Others", "assets/camera/logo/others.png"},
    {"Canon", "Canon", "assets/camera/logo/Canon_1440_301.png"},
    {"Nikon", "Nikon", "assets/camera/logo/Nikon-700-700.png"},
    {"Sony", "Sony", "assets/camera/logo/sony-logo-1100-194.png"},
    {"Fujifilm", "Fujifilm", "assets/camera/logo/fujifilm-logo-1100-183.png"},
    {"Leica", "Leica", "assets/camera/logo/leica-logo-700-700.png"},
    {"Olympus", "Olympus", "assets/camera/logo/Olympus-Logo-1440-331.png"},
    {"Panasonic-E", "PanasonicE", "assets/camera/logo/panasonic-logo2-1603-245.png"},
    {"Panasonic-S", "Panasonic", "assets/camera/logo/panasonic-logo-1440-228.png"},
    {"Hasselblad", "Hasselblad", "assets/camera/logo/hasselblad-logo-2500-260.png"},
    {"Pentax", "Pentax", "assets/camera/logo/Pentax_Logo-662-133.png"},
    {"Sigma", "Sigma", "assets/camera/logo/sigma-logo-2500-532.png"},
    {"Ricoh", "Ricoh", "assets/camera/logo/ricoh-logo-1440-260.png"},
    {"GoPro", "GoPro", "assets/camera/logo/gopro-logo-1600-492.png"},
    {"DJI", "DJI", "assets/camera/logo/dji-logo-700-413.png"},
    {"PhaseOne", "PhaseOne", "assets/camera/logo/Phase_One_logo-1280-177.png"},
};

QList<CammeraLogoRef> parseEntries(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    QList<CammeraLogoRef> logos;
    for (const QJsonValue &element : document.array()) {
        CammeraLogoRef logo = element.isObject() ? CammeraLogo::fromJson(element.toObject()) : nullptr;
        // One bad entry rejects the whole list: two good entries and one without an id give no
        // logos at all, not two.
        if (!logo)
            return {};
        logos.append(logo);
    }
    return logos;
}

// A store far larger than any real list of logos is refused, not parsed.
constexpr qint64 kMaxLogoStoreBytes = qint64(64) << 20;

QList<CammeraLogoRef> readLogoStore(const QString &path)
{
    const FileContent file = readRegularFile(path, kMaxLogoStoreBytes);
    if (!file.ok()) {
        logger.warning(u"Custom logo store unreadable: "_s + file.error);
        return {};
    }
    // A blank file counts as having no logos and is not worth a warning.
    if (file.bytes.trimmed().isEmpty())
        return {};
    QList<CammeraLogoRef> logos = parseEntries(file.bytes);
    if (logos.isEmpty())
        logger.warning(u"Custom logo store holds no valid entry list; no custom logos loaded"_s);
    return logos;
}

// The custom logo store as last parsed. Every frame settings record asks for
// it, so it is parsed again only when its file changed (the logo dialog saved
// it, or somebody edited it). Callers get copies they may change.
class LogoStoreCache {
public:
    QList<CammeraLogoRef> load(const QString &path)
    {
        // Taken before the file is read. If the file is changed between the two steps, the
        // remembered stamp no longer fits it and the next call reads again.
        const std::optional<FileStamp> stamp = regularFileStamp(path);
        QMutexLocker lock(&_lock);
        // The result is kept even when reading failed, so a broken file is reported once and not
        // again for each new record until its stamp changes. A missing file gives an empty list
        // without a warning.
        if (path != _path || stamp != _stamp) {
            _path = path;
            _stamp = stamp;
            _logos = QFileInfo::exists(path) ? readLogoStore(path) : QList<CammeraLogoRef>();
        }
        QList<CammeraLogoRef> copies;
        // Each logo is copied, not just the pointer. BorderSettingInfo::loadCameraLogo appends a
        // mark to the labels it gets; on shared objects "X" would become "X (mark)" and at the
        // next record "X (mark) (mark)".
        for (const CammeraLogoRef &logo : std::as_const(_logos))
            copies.append(std::make_shared<CammeraLogo>(*logo));
        return copies;
    }

private:
    // Held while the three members below are compared, replaced and copied from.
    QMutex _lock;
    QString _path;
    std::optional<FileStamp> _stamp;
    QList<CammeraLogoRef> _logos;
};

} // namespace

namespace {

// Set by a dry run that would adopt the working directory's store: the run
// reads that store, as the real run would read its copy, and writes nothing.
QString &dryRunStoreFolder()
{
    static QString folder;
    return folder;
}

} // namespace

void CameraLogoStore::readStoreInThisRunFrom(const QString &folder)
{
    // An empty folder brings back the normal one. The cache compares paths, so a changed store
    // path is read anew.
    dryRunStoreFolder() = folder;
}

QString CameraLogoStore::storeFolder()
{
    if (const QString &dryRun = dryRunStoreFolder(); !dryRun.isEmpty())
        return dryRun;
    // The desktop program's application name, which lumora-batch does not share.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Without a data folder the result must stay empty; appending the name would give "/Lumora" at
    // the root of the file system.
    return data.isEmpty() ? QString() : data + u"/Lumora"_s;
}

QString CameraLogoStore::resolveStoredPath(const QString &storedPath)
{
    if (storedPath.isEmpty() || QDir::isAbsolutePath(storedPath))
        return storedPath;
    const QString folder = storeFolder();
    // With the folder "/data/Lumora", "config/a.png" becomes "/data/Lumora/config/a.png". An empty
    // result means there is no place for the file, and loading and saving both test for it.
    return folder.isEmpty() ? QString() : folder + u'/' + storedPath;
}

QList<CammeraLogoRef> CameraLogoStore::parseLogoList(const QByteArray &json)
{
    return parseEntries(json);
}

const QList<CammeraLogoRef> &CameraLogoStore::cameraLogoOptions()
{
    // Made on first use, which also loads every built-in image. Copies of the list share these
    // same entries, so changing one changes it for the whole process.
    static const QList<CammeraLogoRef> logos = [] {
        QList<CammeraLogoRef> table;
        for (const BuiltInLogo &logo : kBuiltInLogos) {
            table.append(std::make_shared<CammeraLogo>(QString::fromUtf8(logo.assetPath),
                                                       CommonUtils::generateUniqueId(), QString::fromUtf8(logo.label),
                                                       QString::fromUtf8(logo.value)));
        }
        return table;
    }();
    return logos;
}

QList<CammeraLogoRef> CameraLogoStore::loadLogoList()
{
    // One cache serves all callers for the rest of the run.
    static LogoStoreCache store;
    const QString path = resolveStoredPath(Constants::cstomLogoDataFile());
    if (path.isEmpty())
        return {};
    return store.load(path);
}

bool CameraLogoStore::saveLogoList(const QList<CammeraLogoRef> &customLogos)
{
    const QString dataPath = resolveStoredPath(Constants::cstomLogoDataFile());
    if (dataPath.isEmpty()) {
        logger.warning(u"Custom logo store not saved: the system names no application-data folder"_s);
        return false;
    }
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(dataPath).path())) {
        logger.warning(u"Cannot create the folder of "_s + dataPath);
        return false;
    }
    QList<OrderedJsonObject> entries;
    for (const CammeraLogoRef &logo : customLogos)
        entries.append(logo->toJson());
    const QByteArray json = toCompactJson(entries);
    // An empty string means success. The cache is not told about the save; it notices the file's
    // new stamp at the next load.
    if (const QString error = writeWholeFile(dataPath, json); !error.isEmpty()) {
        logger.warning(u"Custom logo store not saved: "_s + error);
        return false;
    }
    return true;
}

QString CameraLogoStore::customLogoImagePath(const QString &value, qint64 id)
{
    QString name = value + u'_' + QString::number(id) + u".png"_s;
    // Done before the folder is put in front, whose own slashes must stay. The value "A/B" with id
    // 7 gives "A_B_7.png"; the id keeps logos with equal values apart.
    name.replace(u'/', u'_').replace(u'\\', u'_');
    return Constants::customLogoDir() + name;
}

bool CameraLogoStore::isInsideCustomLogoDir(const QString &path)
{
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return false;
    // Cleaning resolves ".." before the comparison: with the folder "logos", "logos/../a.png"
    // becomes "a.png" and no longer matches.
    const QString cleaned = QDir::cleanPath(path);
    // The slash at the end keeps a neighbour such as "logos2/a.png" from passing as a match for
    // "logos".
    const QString folder = QDir::cleanPath(Constants::customLogoDir()) + u'/';
    if (!cleaned.startsWith(folder))
        return false;
    const QString name = cleaned.mid(folder.size());
    // Only a file directly in the folder counts; a further slash would mean a subfolder.
    return !name.isEmpty() && !name.contains(u'/') && name != u".."_s;
}

bool CameraLogoStore::deleteCustomLogoImage(const CammeraLogo &logo)
{
    // Tests the path as stored, because an absolute path is refused; it is resolved only for the
    // deletion itself.
    if (!isInsideCustomLogoDir(logo.assetPath)) {
        logger.warning(u"Not deleting a logo image outside the custom logo folder: "_s + logo.assetPath);
        return false;
    }
    return CommonUtils::deleteFile(resolveStoredPath(logo.assetPath));
}
