#pragma once
// Image helpers of the services: reading photos, thumbnails, logo images.

#include <QByteArray>
#include <QString>

#include <optional>

#include "extra/image_bytes.h"
#include "utils/file_access.h"
#include "utils/image_decoding.h"
#include "model/photo_basic_entity.h"
#include "model/photo_reading.h"

class CammeraLogo;

// What the import makes of one photo: its thumbnail and filled metadata, or
// the reason it could not.
struct ThumbnailResult {
    std::optional<ImageBytes> thumbnail;
    PhotoBasicEntity entity;
    QString error;
    FileStamp stamp; // of the file as it was read
    // How the file's pixels turn upright, as the engine reads the orientation
    // (none for a HEIF photo, which is read as an upright JPEG).
    UprightTurn turn = QImageIOHandler::TransformationNone;
};

class ImageUtils {
public:
    // The encoded image of a logo: a built-in entry's asset bytes, or the whole
    // content of a custom entry's file. None when there is nothing to read.
    static std::optional<QByteArray> getLogoBytesData(const CammeraLogo &logo);

    // Reads a photo file as JPEG bytes: JPEG content as it is, HEIF or HEIC
    // content turned into an upright JPEG of quality 100 by the engine (the
    // container's rotation applied once, EXIF and colour profile kept). Any
    // other content, or a file that cannot be read, gives an error. Safe on
    // any thread; never throws.
    static FileContent readPhoto(const QString &path);

    // Reads a photo file as stored, JPEG or HEIF, without converting it; any
    // other content, or a file that cannot be read, gives an error. For
    // reading metadata: the engine reads both formats' headers.
    static FileContent readPhotoAsStored(const QString &path);

    // Runs in an import worker: reads the photo, makes a 300-pixel-wide
    // upright thumbnail (shrunk while decoding, turned as a small image) and
    // fills a copy of the entity from the metadata as the upright photo has
    // it, with the size of the photo file.
    // ThumbnailKind::none skips the thumbnail for callers that show none and
    // then decodes nothing: a HEIF photo's metadata comes from its container.
    // The texts are made as reading says (focal length and date forms, the
    // photographer's gear). Never throws.
    enum class ThumbnailKind { shown, none };
    static ThumbnailResult processImageThumbnailBytes(const QString &filePath, PhotoBasicEntity entity,
                                                      ThumbnailKind thumbnail = ThumbnailKind::shown,
                                                      const PhotoReading &reading = {});

    // A fully transparent PNG; note the order: height first.
    static QByteArray createEmptyPng(int height, int width);

private:
    // The photo's bytes as JPEG: HEIF content converted by the engine, any
    // other content as it is.
    static FileContent _asJpeg(FileContent file);
    static ThumbnailResult _readThumbnailAndMetadata(const QString &filePath, PhotoBasicEntity entity,
                                                     ThumbnailKind thumbnail, const PhotoReading &reading);
};
