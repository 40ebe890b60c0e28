#pragma once
// The size of a photo's frame and where the photo sits in it, per template.

#include <QString>

#include "model/frame_templates.h"

// How the template a key selects composes its frame: unknown keys and none
// give the default template's.
FrameTemplate frameTemplateOf(const QString &templateKey);

// The geometry of the template a key selects (the default template for an
// unknown key or none).
FrameGeometry computeFrameGeometry(int photoWidth, int photoHeight, const QString &templateKey);
// The geometry of the first template composed as frameTemplate.
FrameGeometry computeFrameGeometry(int photoWidth, int photoHeight, FrameTemplate frameTemplate);
