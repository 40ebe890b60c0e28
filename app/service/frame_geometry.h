#pragma once
// The size of a photo's frame and where the photo sits in it, per template.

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
