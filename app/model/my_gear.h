#pragma once
// The photographer's own gear: the names to show for their cameras and
// lenses in place of what the camera records. A camera is known by its
// maker and model as it records them (the model empty for a camera that
// records none, and, for one body among several, its serial number); a lens
// by the name the camera records, or, for a manual lens the camera cannot
// know, by the camera it is used on.

#include <QList>
#include <QString>

#include "model/photo_basic_entity.h"

// One of the photographer's cameras. Empty texts give nothing.
struct GearCamera {
    QString maker;  // as the camera records it (EXIF Make)
    QString model;  // as the camera records it (EXIF Model); empty only for a camera that records none
    QString serial; // the body's serial number; empty: every body of the model
    QString brand;  // shown for the brand
    QString name;   // shown for the model

    bool operator==(const GearCamera &) const = default;
};

// One of the photographer's lenses. Either the recorded lens name or the
// camera (maker and model, keyed as a camera is) is required; with both, the lens is that
// recorded lens on that camera. Empty texts give nothing.
struct GearLens {
    QString recordedName; // the lens name the camera records (EXIF LensModel)
    QString cameraMaker;  // the camera a manual lens is used on
    QString cameraModel;
    QString name;        // shown for the lens
    QString focalLength; // shown focal length, a number text ("50")
    QString fNumber;     // shown aperture, a number text ("1.4")

    bool operator==(const GearLens &) const = default;
};

class MyGear {
public:
    MyGear() = default;
    MyGear(QList<GearCamera> cameras, QList<GearLens> lenses);

    const QList<GearCamera> &cameras() const { return _cameras; }
    const QList<GearLens> &lenses() const { return _lenses; }
    bool isEmpty() const { return _cameras.isEmpty() && _lenses.isEmpty(); }
    bool operator==(const MyGear &) const = default;

    // The names the entries matching the photo give; unset where none does.
    // Texts are compared trimmed and regardless of case. Of several matching
    // cameras, one with the photo's serial number wins over one for every
    // body; of several lenses, the recorded name on its camera wins over the
    // recorded name alone. A manual lens (no recorded name) applies only to a
    // photo that records no lens. Among equals the first entry wins.
    PhotoBasicEntity::ShownNames namesFor(const PhotoBasicEntity &entity) const;

    // Sets the entity's shown names from the entries that match its camera
    // and lens, only those an entry gives. Safe on any thread: the table is
    // not changed.
    void applyTo(PhotoBasicEntity &entity) const;

    // Gives a photo already imported the names of the gear `now` in place of
    // those of `before` (either may be null: no gear): its shown names, and
    // each text of its show-info list that is still the one the old names
    // made. Texts the user edited stay as they are. True when a text of the
    // list changed.
    static bool regear(PhotoBasicEntity &entity, const MyGear *before, const MyGear *now);

    // Whether maker and model key a camera: either is given (a camera that
    // records no model is its maker with an empty model).
    static bool namesCamera(const QString &maker, const QString &model);

    // The body serial number the photo records; empty when none.
    static QString serialNumberOf(const PhotoBasicEntity &entity);

    // A focal length or aperture as the frame wants it: the number alone
    // ("50 mm" and "50mm" give "50", "f/1.4" and "F1.4" give "1.4", "," read
    // as "."). Empty for an empty text; none for a text that is no positive
    // number.
    static std::optional<QString> focalLengthNumber(const QString &text);
    static std::optional<QString> fNumberNumber(const QString &text);

private:
    QList<GearCamera> _cameras;
    QList<GearLens> _lenses;
};
