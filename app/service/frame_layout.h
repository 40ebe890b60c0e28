#pragma once
// Frame layout: which texts, logo and divider line a frame carries, in which
// style and where. Fills the item lists of a photo's template settings; items
// the user already moved or restyled keep their place and style.

#include <QList>
#include <QString>

#include "model/frame_template_spec.h"
#include "model/image_detail_info.h"

// Layout of a band with texts on its sides (the template's left and right
// slots, the logo or brand and a divider between them); CW is the frame's
// width, the band the strip from bandTop, bandHeight high.
void initTemplateTextAndLogo(ImageDetailInfo &item, const CammeraLogoRef &logo, const TextLayoutSpec &layout,
                             int frameWidth, int bandTop, int bandHeight, BorderSettingInfo &border);

// Layout of a band with centred texts (the template's centre slot, one line
// under the other; the blur card's), in the strip from bandTop, bandHeight high.
void createImageWithTextForBlurBackgroud(const TextLayoutSpec &layout, const CammeraLogoRef &logo, int frameWidth,
                                         int bandTop, int bandHeight, ImageDetailInfo &item);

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
