#pragma once
// The logo catalogue's two sources: the built-in table and the user's custom
// store on disk (config/logo_data.json and the images under config/images/,
// inside the application-data folder).

#include <QByteArray>
#include <QList>
#include <QString>

#include "model/camera_logo_entity.h"

class CameraLogoStore {
public:
    // The folder that holds the custom store, its data file and image folder
    // at their relative paths (Constants::cstomLogoDataFile, customLogoDir):
    // the desktop program's application-data folder (~/.local/share/Lumora
    // on Linux), the same for every program of the application whatever its
    // own name. Never the working directory, but in a dry run that would
    // adopt the store there (see adoptWorkingDirectoryStore). Empty when the
    // system names no data folder.
    static QString storeFolder();
    // A path as the store records it ("config/images/x.png"), inside the
    // store folder; an absolute path stays as it is, and a relative one is
    // empty when there is no store folder.
    static QString resolveStoredPath(const QString &storedPath);
    // Earlier versions kept the store in the working directory. On a start
    // that finds no data file in the store folder but one in the working
    // directory, copies it there with the images its entries keep in the
    // image folder, and logs it. Only regular files of the user's own are
    // copied (the data file of at most 64 MB, images of at most the logo
    // size), each opened without following a link at any step of its path,
    // and each copy gets the source's permissions, never more than 0644.
    // Entries keep their relative paths, which now name the copies. A dry
    // run checks and logs the same and writes nothing; the rest of the run
    // then reads the working directory's store, so that it plans with the
    // logos the real run would have. True when it copied the store (would
    // copy it, in a dry run).
    enum class StoreAdoption { copy, dryRun };
    static bool adoptWorkingDirectoryStore(StoreAdoption mode = StoreAdoption::copy);
    // Points storeFolder at folder for the rest of the process (the dry
    // run's adoption above; single-threaded start-up only); an empty folder
    // points it back at the application-data folder.
    static void readStoreInThisRunFrom(const QString &folder);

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
    // Creates the store's folders when missing. False when the write failed.
    static bool saveLogoList(const QList<CammeraLogoRef> &customLogos);

    // Where the image of a custom entry is kept, as the store records it
    // (see resolveStoredPath): inside the custom logo folder, named value +
    // "_" + id + ".png", path separators of the value made "_".
    static QString customLogoImagePath(const QString &value, qint64 id);

    // True when path, as the store records it, names a file directly inside
    // the custom logo folder.
    static bool isInsideCustomLogoDir(const QString &path);

    // Deletes a custom entry's image, but only a file inside the custom logo
    // folder: a hand-edited path elsewhere is left alone (answers false).
    static bool deleteCustomLogoImage(const CammeraLogo &logo);
};
