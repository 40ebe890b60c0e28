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

// The size the photo is drawn at so that its frame's long edge is at most
// longEdge pixels (the largest such size, in the photo's proportions): the
// frame is then laid out for that photo as for one natively that size. The
// photo's own size when its frame is no larger than longEdge (never
// enlarged) or longEdge is not above 0.
QSize photoSizeForLongEdge(int photoWidth, int photoHeight, const FrameTemplateInfo &frameTemplate, int longEdge);

// The frame of a photo exported with its frame's long edge at longEdge: laid
// out for the photo at photoSizeForLongEdge, its band (or, for a frame wider
// than high, its right side) then made the pixel or two longer that the
// layout's rounding leaves short, so the long edge is exactly longEdge. The
// photo's own frame when that is no larger or longEdge is not above 0.
FrameGeometry frameGeometryForLongEdge(int photoWidth, int photoHeight, const FrameTemplateInfo &frameTemplate,
                                       int longEdge);
