#pragma once
// The size of a photo's frame and where the photo sits in it, per template.

#include <QSize>
#include <QString>

enum class FrameTemplate { bottom, around, blur };

// The template a key selects: unknown keys and none give the bottom template.
FrameTemplate frameTemplateOf(const QString &templateKey);

struct FrameGeometry {
    FrameTemplate frameTemplate = FrameTemplate::bottom;
    int photoWidth = 0;  // W
    int photoHeight = 0; // H
    int barHeight = 0;   // d
    int border = 0;      // f (around) or s (blur): left and right, and top for around
    int blurTop = 0;     // t (blur)
    int blurBand = 0;    // b (blur)
    int frameWidth = 0;  // CW
    int frameHeight = 0; // CH
    int photoX = 0;
    int photoY = 0;
};

FrameGeometry computeFrameGeometry(int photoWidth, int photoHeight, FrameTemplate frameTemplate);

// The size the photo is drawn at so that its frame's long edge is at most
// longEdge pixels (the largest such size, in the photo's proportions): the
// frame is then laid out for that photo as for one natively that size. The
// photo's own size when its frame is no larger than longEdge (never
// enlarged) or longEdge is not above 0.
QSize photoSizeForLongEdge(int photoWidth, int photoHeight, FrameTemplate frameTemplate, int longEdge);
