#pragma once
// Frame layout: which texts, logo and divider line a frame carries, in which
// style and where. Fills the item lists of a photo's template settings; items
// the user already moved or restyled keep their place and style.

#include <QList>
#include <QString>

#include "model/image_detail_info.h"

// Layout of the templates with a white band of texts; CW is the frame's
// width, d the band's height and bandBottom its lower edge (the frame's
// height CH when the band is at the bottom). Does nothing for other templates.
void initTemplateTextAndLogo(ImageDetailInfo &item, const CammeraLogoRef &logo, int frameWidth, int bandBottom,
                             int barHeight, BorderSettingInfo &border);

// Layout of the blur template; b is the height of the band below the photo.
void createImageWithTextForBlurBackgroud(int frameWidth, int band, int frameHeight, ImageDetailInfo &item);

// A logo item sized for a band of height d in a frame CW wide; without image
// data the item is empty (no bytes, size 0).
LogoPaintInfoRef getLogoPaintInfo(const CammeraLogoRef &logo, int frameWidth, int barHeight);

// Re-makes the item's image for its current scale; position and standard
// height stay.
LogoPaintInfoRef reGenerateLogoInfo(const LogoPaintInfoRef &info);

TextWatermarkRef getTextWatermarkListByKey(const QList<TextWatermarkRef> &list, const QString &key);
// Removes and returns the first item with the key; null (and no change) when none.
TextWatermarkRef removeTextWatermarkByKey(QList<TextWatermarkRef> &list, const QString &key);

// The font family of every frame text.
inline const QString kLayoutFontFamily = QStringLiteral("Aileron");
