/*
 * Matches a photo's recorded camera and lens against the gear entries and lays the names of the
 * best match over the entity's shown names. cameraFit and lensFit score each entry, namesFor keeps
 * the highest score of each kind, and applyTo writes the names found into the entity. regear takes
 * one gear's names back and applies another's, using the old texts to tell which list items the
 * user has edited.
 */
#include "model/my_gear.h"

#include <QHash>
#include <QRegularExpression>

#include "model/camera_brands.h"
#include "model/frame_texts.h"

using namespace Qt::Literals::StringLiterals;

namespace {

bool same(const QString &entry, const std::optional<QString> &recorded)
{
    // An unrecorded value compares as an empty text, so an entry's empty model equals a model the
    // photo does not record.
    return entry.trimmed().compare(recorded.value_or(QString()).trimmed(), Qt::CaseInsensitive) == 0;
}

// An empty model is a camera that records none, never every model of the maker.
bool isOnCamera(const QString &maker, const QString &model, const PhotoBasicEntity &entity)
{
    // Without the namesCamera check an entry with neither maker nor model would match each photo
    // that records neither.
    return MyGear::namesCamera(maker, model) && same(maker, entity.cameraMake) && same(model, entity.cameraModel);
}

std::optional<QString> given(const QString &text)
{
    // A blank text becomes none, so applyTo keeps the name already shown instead of blanking it.
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

// How well a camera entry fits the photo: 0 not at all, 2 its very body.
int cameraFit(const GearCamera &camera, const PhotoBasicEntity &entity, const QString &serial)
{
    if (!isOnCamera(camera.maker, camera.model, entity))
        return 0;
    if (camera.serial.trimmed().isEmpty())
        return 1;
    // An entry with a serial number never falls back to fitting the whole model: another body, or
    // a photo that records no serial number, scores 0, not 1.
    return !serial.isEmpty() && same(camera.serial, serial) ? 2 : 0;
}

// How well a lens entry fits the photo: 0 not at all, 3 its recorded lens on its camera.
int lensFit(const GearLens &lens, const PhotoBasicEntity &entity)
{
    const bool recordsLens = !entity.lensModel.value_or(QString()).trimmed().isEmpty();
    const bool byName = !lens.recordedName.trimmed().isEmpty();
    const bool byCamera = MyGear::namesCamera(lens.cameraMaker, lens.cameraModel);
    // A key the entry gives must match: a wrong lens name rules the entry out even when its camera
    // fits, and the other way round.
    if (byName && !(recordsLens && same(lens.recordedName, entity.lensModel)))
        return 0;
    if (byCamera && !isOnCamera(lens.cameraMaker, lens.cameraModel, entity))
        return 0;
    if (byName)
        return byCamera ? 3 : 2;
    // A manual lens: the camera knows of no lens at all.
    return byCamera && !recordsLens ? 1 : 0;
}

// The number of text without its unit; "" for an empty text, none when what
// is left is no positive number.
std::optional<QString> numberWithout(const QString &text, const QRegularExpression &unit)
{
    QString number = text.trimmed();
    // Tested before the unit is taken off: an empty text is accepted, while "mm" alone ends up
    // empty later and fails the pattern.
    if (number.isEmpty())
        return QString();
    number.remove(unit);
    // "f/1,4" has become "1,4" here and turns into "1.4"; "1,234.5" turns into "1.234.5", which
    // the pattern refuses.
    number = number.trimmed().replace(u',', u'.');
    static const QRegularExpression decimal(u"^[0-9]{1,5}(\\.[0-9]{1,3})?$"_s);
    // The pattern lets "0" and "0.0" through, so the value is tested as well.
    if (!decimal.match(number).hasMatch() || number.toDouble() <= 0)
        return std::nullopt;
    return number;
}

} // namespace

MyGear::MyGear(QList<GearCamera> cameras, QList<GearLens> lenses)
    : _cameras(std::move(cameras)), _lenses(std::move(lenses))
{
}

bool MyGear::namesCamera(const QString &maker, const QString &model)
{
    return !maker.trimmed().isEmpty() || !model.trimmed().isEmpty();
}

QString MyGear::serialNumberOf(const PhotoBasicEntity &entity)
{
    return entity.bodySerialNumber.value_or(QString());
}

PhotoBasicEntity::ShownNames MyGear::namesFor(const PhotoBasicEntity &entity) const
{
    PhotoBasicEntity::ShownNames names;
    const QString serial = serialNumberOf(entity);
    const GearCamera *camera = nullptr;
    int cameraBest = 0;
    for (const GearCamera &entry : _cameras) {
        // Starting from 0, the strict comparison passes over entries that do not fit and lets the
        // first of equal ones stand.
        if (const int fit = cameraFit(entry, entity, serial); fit > cameraBest) {
            camera = &entry;
            cameraBest = fit;
        }
    }
    if (camera) {
        // All camera names come from the one winning entry; a name it leaves empty is not filled
        // from a lower-scoring entry.
        names.brand = given(camera->brand);
        names.model = given(camera->name);
    }
    const GearLens *lens = nullptr;
    int lensBest = 0;
    for (const GearLens &entry : _lenses) {
        if (const int fit = lensFit(entry, entity); fit > lensBest) {
            lens = &entry;
            lensBest = fit;
        }
    }
    if (lens) {
        names.lens = given(lens->name);
        names.focalLength = given(lens->focalLength);
        names.fNumber = given(lens->fNumber);
    }
    return names;
}

void MyGear::applyTo(PhotoBasicEntity &entity) const
{
    const PhotoBasicEntity::ShownNames names = namesFor(entity);
    const auto take = [](std::optional<QString> &shown, const std::optional<QString> &name) {
        if (name)
            shown = name;
    };
    take(entity.shown.brand, names.brand);
    take(entity.shown.model, names.model);
    take(entity.shown.lens, names.lens);
    take(entity.shown.focalLength, names.focalLength);
    take(entity.shown.fNumber, names.fNumber);
}

std::optional<QString> MyGear::focalLengthNumber(const QString &text)
{
    static const QRegularExpression unit(u"\\s*mm$"_s, QRegularExpression::CaseInsensitiveOption);
    return numberWithout(text, unit);
}

std::optional<QString> MyGear::fNumberNumber(const QString &text)
{
    // Only a leading "f" is removed, the slash being optional: "F 2.8" and "f/2.8" both leave
    // "2.8".
    static const QRegularExpression unit(u"^\\s*f\\s*/?"_s, QRegularExpression::CaseInsensitiveOption);
    return numberWithout(text, unit);
}

bool MyGear::regear(PhotoBasicEntity &entity, const MyGear *before, const MyGear *now)
{
    // Such a photo is left wholly untouched, its shown names included.
    if (entity.fileName.isEmpty() || !entity.showInfoList)
        return false;
    // Collected before any shown name changes; afterwards a text made by the old gear could not be
    // told from one the user wrote.
    QHash<QString, QString> oldTexts;
    for (const FrameText &text : frameTexts()) {
        if (const std::optional<QString> value = text.formatter.format(text.field(entity)))
            oldTexts.insert(text.key, *value);
    }
    // Back to the names the photo has without gear: the brand table's brand,
    // the recorded model and lens.
    if (before) {
        const PhotoBasicEntity::ShownNames old = before->namesFor(entity);
        // Only names the old gear gave are taken back. The brand is worked out again from the
        // recorded maker, and is none when no maker is recorded.
        if (old.brand)
            entity.shown.brand = entity.cameraMake ? brandOfMaker(*entity.cameraMake) : std::nullopt;
        for (auto field : {&PhotoBasicEntity::ShownNames::model, &PhotoBasicEntity::ShownNames::lens,
                           &PhotoBasicEntity::ShownNames::focalLength, &PhotoBasicEntity::ShownNames::fNumber}) {
            if (old.*field)
                (entity.shown.*field).reset();
        }
    }
    // Applied after the old names are gone, so a name the new gear does not give falls back to the
    // recorded one and not to the old gear's.
    if (now)
        now->applyTo(entity);
    bool changed = false;
    for (ShowInfoItem &item : *entity.showInfoList) {
        const QString key = item.value(kShowInfoLabel);
        const FrameText *text = findFrameText(key);
        const auto old = oldTexts.constFind(key);
        if (!text || old == oldTexts.cend() || item.value(kShowInfoValue) != *old)
            continue; // the user's own text
        // A text the formatter now leaves out becomes empty; its item stays in the list.
        const QString value = text->formatter.format(text->field(entity)).value_or(QString());
        if (value != *old) {
            item.insert(kShowInfoValue, value);
            changed = true;
        }
    }
    // False does not mean the entity is unchanged: its shown names may differ while the list holds
    // only the user's texts.
    return changed;
}
