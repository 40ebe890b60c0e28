#pragma once
// The logo catalogue's two sources: the built-in table and the user's custom
// store on disk (config/logo_data.json and the images under config/images/).

#include <QByteArray>
#include <QList>
#include <QString>

#include "model/camera_logo_entity.h"

class CameraLogoStore {
public:
    // The sixteen built-in logos, built once on first use.
    static const QList<CammeraLogoRef> &cameraLogoOptions();

    // The entries of the custom store, new objects on every call. Any fault in
    // the data file (unreadable, malformed, a member missing or of the wrong
    // type) gives no entries at all.
    static QList<CammeraLogoRef> loadLogoList();
    // The entries of a store's content; none when anything in it is faulty.
    static QList<CammeraLogoRef> parseLogoList(const QByteArray &json);

    // Writes the whole custom store at once: the data file is replaced
    // atomically, so an interrupted save leaves the previous store intact.
    // Creates the config folder when missing. False when the write failed.
    static bool saveLogoList(const QList<CammeraLogoRef> &customLogos);

    // Where the image of a custom entry is kept: inside the custom logo folder,
    // named value + "_" + id + ".png", path separators of the value made "_".
    static QString customLogoImagePath(const QString &value, qint64 id);

    // True when path names a file directly inside the custom logo folder.
    static bool isInsideCustomLogoDir(const QString &path);

    // Deletes a custom entry's image, but only a file inside the custom logo
    // folder: a hand-edited path elsewhere is left alone (answers false).
    static bool deleteCustomLogoImage(const CammeraLogo &logo);
};
