/*
 * Builds a photo's record, moving the path, thumbnail and metadata into it.
 */
#include "model/image_detail_info.h"

ImageDetailInfo::ImageDetailInfo(QString file, PhotoBasicEntity basicEntity, ImageThumbnail thumbnail)
    : file(std::move(file)), thumbnail(std::move(thumbnail)), basicEntity(std::move(basicEntity))
{
}
