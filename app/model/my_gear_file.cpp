/*
 * Reads, checks and writes the photographer's gear as a JSON file. load hands the file's bytes to
 * parse, which refuses the whole file on a problem, so a caller gets either the complete gear or
 * an error, never part of the entries. cameraProblem and lensProblem hold the rules for one entry
 * and are applied to each entry read. save first tries to load the file already there, so that one
 * it cannot read is put aside and not overwritten.
 */
#include "model/my_gear_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include "utils/app_logging.h"
#include "utils/file_access.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const Logger logger{u"MyGearFile"_s};

// A text member: absent is empty; another type or an overlong text is a
// problem, said in problem.
QString textMember(const QJsonObject &entry, const QString &key, QString &problem)
{
    // problem is set here but never cleared, so a caller can read several members in a row and
    // test it once; of several bad members the last one read is named.
    const QJsonValue value = entry.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isString()) {
        problem = u"\"%1\" is not a text"_s.arg(key);
        return {};
    }
    QString text = value.toString();
    // Measured before trimming, so blanks around the text count towards the limit.
    if (text.size() > MyGearFile::kMaxTextLength) {
        problem = u"\"%1\" is longer than %2 characters"_s.arg(key).arg(MyGearFile::kMaxTextLength);
        return {};
    }
    return text.trimmed();
}

QString tooLong(const QString &text, const QString &what)
{
    // size() counts UTF-16 units, so a character outside the basic plane counts as two.
    return text.size() > MyGearFile::kMaxTextLength
               ? u"the %1 is longer than %2 characters"_s.arg(what).arg(MyGearFile::kMaxTextLength)
               : QString();
}

// The first problem of texts, each with what it is.
QString firstTooLong(std::initializer_list<std::pair<const QString *, const char *>> texts)
{
    // The order of the list decides which problem is reported. It holds pointers to the caller's
    // texts, which must live until the call returns.
    for (const auto &[text, what] : texts) {
        if (QString problem = tooLong(*text, QString::fromLatin1(what)); !problem.isEmpty())
            return problem;
    }
    return {};
}

QJsonObject toJson(const GearCamera &camera)
{
    // The member names must stay the same as in readCamera: textMember takes an unknown name for
    // an absent member, so a name changed on one side only would lose the text without an error.
    return {{u"maker"_s, camera.maker},
            {u"model"_s, camera.model},
            {u"serial"_s, camera.serial},
            {u"brand"_s, camera.brand},
            {u"name"_s, camera.name}};
}

QJsonObject toJson(const GearLens &lens)
{
    return {{u"recordedName"_s, lens.recordedName}, {u"cameraMaker"_s, lens.cameraMaker},
            {u"cameraModel"_s, lens.cameraModel},   {u"name"_s, lens.name},
            {u"focalLength"_s, lens.focalLength},   {u"fNumber"_s, lens.fNumber}};
}

MyGearFile::Loaded refused(const QString &why)
{
    MyGearFile::Loaded loaded;
    loaded.error = why;
    return loaded;
}

// The entries of the list under key, each read by read (which says what is
// wrong with one); a problem refuses the whole list.
template <typename Entry, typename Read>
std::optional<QList<Entry>> readList(const QJsonObject &root, const QString &key, Read read, QString &problem)
{
    const QJsonValue value = root.value(key);
    // A file with only cameras or only lenses is valid; the missing list is read as empty, which
    // differs from the none returned for a bad list.
    if (value.isUndefined() || value.isNull())
        return QList<Entry>();
    if (!value.isArray()) {
        problem = u"\"%1\" is not a list"_s.arg(key);
        return std::nullopt;
    }
    const QJsonArray array = value.toArray();
    QList<Entry> entries;
    for (qsizetype index = 0; index < array.size(); ++index) {
        // Fresh for each entry, because the readers refuse an entry whenever this text is not
        // empty.
        QString entryProblem;
        if (!array[index].isObject()) {
            entryProblem = u"it is not an object"_s;
        } else if (std::optional<Entry> entry = read(array[index].toObject(), entryProblem); entry) {
            entries.append(*entry);
            continue;
        }
        // Entries are counted from 1 in the message: the one at index 2 of the lenses is reported
        // as "lenses, entry 3".
        problem = u"%1, entry %2: %3"_s.arg(key).arg(index + 1).arg(entryProblem);
        return std::nullopt;
    }
    return entries;
}

std::optional<GearCamera> readCamera(const QJsonObject &entry, QString &problem)
{
    GearCamera camera;
    camera.maker = textMember(entry, u"maker"_s, problem);
    camera.model = textMember(entry, u"model"_s, problem);
    camera.serial = textMember(entry, u"serial"_s, problem);
    camera.brand = textMember(entry, u"brand"_s, problem);
    camera.name = textMember(entry, u"name"_s, problem);
    // The entry's rules are checked only when each member could be read. A maker of the wrong type
    // comes back empty, and would otherwise be reported as a missing maker.
    if (problem.isEmpty())
        problem = MyGearFile::cameraProblem(camera);
    return problem.isEmpty() ? std::optional(camera) : std::nullopt;
}

std::optional<GearLens> readLens(const QJsonObject &entry, QString &problem)
{
    GearLens lens;
    lens.recordedName = textMember(entry, u"recordedName"_s, problem);
    lens.cameraMaker = textMember(entry, u"cameraMaker"_s, problem);
    lens.cameraModel = textMember(entry, u"cameraModel"_s, problem);
    lens.name = textMember(entry, u"name"_s, problem);
    lens.focalLength = textMember(entry, u"focalLength"_s, problem);
    lens.fNumber = textMember(entry, u"fNumber"_s, problem);
    if (problem.isEmpty())
        problem = MyGearFile::lensProblem(lens);
    if (!problem.isEmpty())
        return std::nullopt;
    // lensProblem has just accepted both texts, so both results hold a value. The gear keeps the
    // bare number: "f/1.4" is stored as "1.4", and an empty text stays empty.
    lens.focalLength = *MyGear::focalLengthNumber(lens.focalLength);
    lens.fNumber = *MyGear::fNumberNumber(lens.fNumber);
    return lens;
}

} // namespace

namespace MyGearFile {

QString path()
{
    // The desktop program's application name: lumora-batch, whose own name
    // differs, finds the same file.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // An empty path stands for no place to keep the file: load then finds nothing and save returns
    // an error.
    return data.isEmpty() ? QString() : data + u"/Lumora/my_gear.json"_s;
}

QString cameraProblem(const GearCamera &camera)
{
    if (!MyGear::namesCamera(camera.maker, camera.model))
        return u"a camera needs its maker and model as the camera records them"_s;
    return firstTooLong({{&camera.maker, "maker"},
                         {&camera.model, "model"},
                         {&camera.serial, "serial number"},
                         {&camera.brand, "brand"},
                         {&camera.name, "name"}});
}

QString lensProblem(const GearLens &lens)
{
    // With neither key lensFit scores the entry 0 for any photo, so it could never give a name.
    if (lens.recordedName.trimmed().isEmpty() && !MyGear::namesCamera(lens.cameraMaker, lens.cameraModel))
        return u"a lens needs the name the camera records or the camera it is used on"_s;
    if (QString problem = firstTooLong({{&lens.recordedName, "recorded lens name"},
                                        {&lens.cameraMaker, "camera maker"},
                                        {&lens.cameraModel, "camera model"},
                                        {&lens.name, "name"},
                                        {&lens.focalLength, "focal length"},
                                        {&lens.fNumber, "aperture"}});
        !problem.isEmpty())
        return problem;
    // An empty focal length passes, since focalLengthNumber returns an empty text for it and none
    // only for a text that is no positive number. The aperture below works the same way.
    if (!MyGear::focalLengthNumber(lens.focalLength))
        return u"the focal length \"%1\" is not a number of millimetres"_s.arg(lens.focalLength);
    if (!MyGear::fNumberNumber(lens.fNumber))
        return u"the aperture \"%1\" is not an f-number"_s.arg(lens.fNumber);
    return {};
}

Loaded parse(const QByteArray &json)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return refused(u"not JSON (%1 at byte %2)"_s.arg(parseError.errorString()).arg(parseError.offset));
    if (!document.isObject())
        return refused(u"not a JSON object"_s);
    const QJsonObject root = document.object();
    const QJsonValue version = root.value(u"version"_s);
    // The type is tested too, so a version written as a text is refused even with the right
    // digits.
    if (!version.isDouble() || version.toDouble() != kVersion)
        return refused(u"\"version\" is not %1, the version this program reads"_s.arg(kVersion));
    // Both lists count together, and before any entry is read. A member that is not a list counts
    // as 0 here and is refused by readList.
    const qsizetype count = root.value(u"cameras"_s).toArray().size() + root.value(u"lenses"_s).toArray().size();
    if (count > kMaxEntries)
        return refused(u"%1 entries, more than the %2 a gear file may have"_s.arg(count).arg(kMaxEntries));
    QString problem;
    const auto cameras = readList<GearCamera>(root, u"cameras"_s, readCamera, problem);
    // The lenses are read only when the cameras were accepted, so problem still names the camera
    // entry that failed.
    const auto lenses = cameras ? readList<GearLens>(root, u"lenses"_s, readLens, problem) : std::nullopt;
    if (!cameras || !lenses)
        return refused(problem);
    Loaded loaded;
    // The gear is shared as const: holders can keep the same table without one changing it under
    // another.
    loaded.gear = std::make_shared<const MyGear>(*cameras, *lenses);
    return loaded;
}

QByteArray serialize(const MyGear &gear)
{
    // Entries are written as given. One that cameraProblem or lensProblem refuses would make parse
    // refuse the whole file later, so callers must check entries before saving.
    QJsonArray cameras;
    for (const GearCamera &camera : gear.cameras())
        cameras.append(toJson(camera));
    QJsonArray lenses;
    for (const GearLens &lens : gear.lenses())
        lenses.append(toJson(lens));
    const QJsonObject root{{u"version"_s, kVersion}, {u"cameras"_s, cameras}, {u"lenses"_s, lenses}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

Loaded load(const QString &path)
{
    // Having no gear file is normal: the result then carries no error.
    if (path.isEmpty() || !fileIdentity(path, LastLink::notFollowed))
        return {};
    const FileContent file = readRegularFile(path, kMaxFileBytes);
    Loaded loaded = file.ok() ? parse(file.bytes) : refused(file.error);
    // The path is added here, once, because parse knows only the bytes.
    if (!loaded.error.isEmpty())
        loaded.error = path + u": "_s + loaded.error;
    return loaded;
}

QString save(const QString &path, const MyGear &gear)
{
    if (path.isEmpty())
        return u"the system names no application-data folder"_s;
    if (!QDir().mkpath(QFileInfo(path).path()))
        return u"cannot create the folder "_s + QFileInfo(path).path();
    // A file that loads is simply replaced; one that does not may still hold entries the user can
    // rescue, so it is renamed first.
    if (regularFileStamp(path) && !load(path).error.isEmpty()) {
        const QString kept = path + u".unreadable"_s;
        // QFile::rename does not overwrite, so an earlier kept file has to go first; only the
        // latest unreadable file is kept.
        QFile::remove(kept);
        // When the rename fails, save stops before writing and the unreadable file stays where it
        // is.
        if (!QFile::rename(path, kept))
            return u"cannot keep the unreadable file as "_s + kept;
        logger.warning(u"The unreadable gear file is kept as "_s + kept);
    }
    const QString error = writeWholeFile(path, serialize(gear));
    if (!error.isEmpty())
        logger.warning(u"The gear file could not be written: "_s + path + u": "_s + error);
    return error;
}

} // namespace MyGearFile
