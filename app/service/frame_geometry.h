#pragma once
// The size of a photo's frame and where the photo sits in it, per template.

#include <QSize>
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

// The size the photo is drawn at so that its frame's long edge is at most
// longEdge pixels (the largest such size, in the photo's proportions): the
// frame is then laid out for that photo as for one natively that size. The
// photo's own size when its frame is no larger than longEdge (never
// enlarged) or longEdge is not above 0.
QSize photoSizeForLongEdge(int photoWidth, int photoHeight, FrameTemplate frameTemplate, int longEdge);
