#pragma once
// One imported photo: its file, thumbnail, metadata and frame settings.

#include <QString>

#include <memory>

#include "model/border_setting_info.h"
#include "model/file_humbnail.h"
#include "model/photo_basic_entity.h"
#include "model/template_setting_info.h"
#include "utils/file_access.h"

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
};
using ImageDetailInfoRef = std::shared_ptr<ImageDetailInfo>;
