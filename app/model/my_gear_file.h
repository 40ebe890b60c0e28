#pragma once
// Where and how the photographer's gear is kept: my_gear.json in the
// application-data folder that the desktop program and lumora-batch share
// (on Linux ~/.local/share/Lumora/my_gear.json), in the versioned format
//
//   {"version": 1,
//    "cameras": [{"maker": "NIKON CORPORATION", "model": "NIKON D40",
//                 "serial": "", "brand": "Nikon", "name": "D40"}],
//    "lenses": [{"recordedName": "", "cameraMaker": "NIKON CORPORATION",
//                "cameraModel": "NIKON D40", "name": "Helios 44-2",
//                "focalLength": "58", "fNumber": "2"}]}
//
// The file is read as hostile input: only a regular file of at most
// kMaxFileBytes, at most kMaxEntries entries of texts of at most
// kMaxTextLength characters, every member of the right type. Anything else
// is refused whole, with a reason, and no entry applies.

#include <QByteArray>
#include <QString>

#include <memory>

#include "model/my_gear.h"

namespace MyGearFile {

inline constexpr int kVersion = 1;
inline constexpr qint64 kMaxFileBytes = 1024 * 1024;
inline constexpr int kMaxEntries = 1000; // cameras and lenses together
inline constexpr int kMaxTextLength = 200;

// The gear file's path; empty when the system names no application-data folder.
QString path();

struct Loaded {
    std::shared_ptr<const MyGear> gear = std::make_shared<const MyGear>(); // empty when refused
    QString error; // why the file was refused; empty when read (or there is none)
};

// The gear in json; an error (and no entries) for anything but the format
// above. Unknown members are ignored.
Loaded parse(const QByteArray &json);
QByteArray serialize(const MyGear &gear);

// The gear at path: no entries and no error when nothing is there. The
// error names the path; the caller reports it.
Loaded load(const QString &path);

// Writes gear to path whole (a failure leaves the earlier file as it was).
// A regular file there that cannot be read as gear is kept beside it as
// path + ".unreadable" first, so nothing the user wrote is lost. The
// system's reason on failure; empty on success.
QString save(const QString &path, const MyGear &gear);

// Why an entry cannot be kept (neither maker nor model for a camera, or for
// the camera of a lens that has no recorded name; a text too long; a focal
// length or aperture that is no number); empty when it can. Entries are
// kept with their numbers as focalLengthNumber and fNumberNumber give them.
QString cameraProblem(const GearCamera &camera);
QString lensProblem(const GearLens &lens);

} // namespace MyGearFile
