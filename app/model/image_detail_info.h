#pragma once
// One imported photo: its file, thumbnail, metadata and frame settings.

#include <QString>

#include <memory>

#include "model/border_setting_info.h"
#include "model/file_humbnail.h"
#include "model/photo_basic_entity.h"
#include "model/template_setting_info.h"
#include "utils/file_access.h"
#include "utils/image_decoding.h"

class ImageDetailInfo {
public:
    // Creates the frame settings first (which rebuilds the logo options).
    ImageDetailInfo(QString file, PhotoBasicEntity basicEntity, ImageThumbnail thumbnail);

    BorderSettingInfo borderSettingInfo;
    TemplateSettingInfo templateSettingInfo;
    QString file; // the photo's path; read again whenever the photo is rendered
    ImageThumbnail thumbnail;
    PhotoBasicEntity basicEntity;
    // Why the import could not read the photo; empty while loading or when read.
    QString loadError;
    // The file as the import read it: a file replaced since is not framed
    // with the old metadata.
    std::optional<FileStamp> importedStamp;
    // How the file's pixels turn upright, as the engine read the orientation
    // at the import: what a preview of the photo itself turns by.
    UprightTurn uprightTurn = QImageIOHandler::TransformationNone;
};
using ImageDetailInfoRef = std::shared_ptr<ImageDetailInfo>;
