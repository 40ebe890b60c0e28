#pragma once
// How the import turns a photo's metadata into the texts the frame shows:
// which focal length and which form of date the photographer chose, and the
// names their own gear gives the camera and lens.

#include <QString>

#include <memory>

class MyGear;

// What the exposure line shows of the focal length.
enum class FocalLengthShown {
    recorded,   // as the camera recorded it: "4.15mm"
    equivalent, // the 35 mm equivalent: "29mm" (the recorded one when it is not known)
    both,       // "4.15mm (29mm)"
};

// The form of the shooting date.
enum class DateStyle {
    standard,     // 2026-12-18 14:05:00
    iso,          // 2026-12-18 14:05
    dayFirst,     // 18.12.2026 14:05
    writtenMonth, // 18 Dec 2026 14:05, in the interface language
    dateOnly,     // 2026-12-18
};

// The choices a photo's texts are made with.
struct MetadataDisplay {
    FocalLengthShown focalLength = FocalLengthShown::recorded;
    DateStyle date = DateStyle::standard;
    // The interface language a written month is made in ("en", "zh_CN",
    // "zh_TW"); empty is English. Carried here because the texts are made on
    // workers, which never ask the interface.
    QString language;

    bool operator==(const MetadataDisplay &) const = default;
};

// Everything the import applies besides the photo's own metadata. Workers
// get copies; the gear table is shared read-only.
struct PhotoReading {
    MetadataDisplay display;
    std::shared_ptr<const MyGear> gear; // none: no gear entries
};
