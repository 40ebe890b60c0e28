#pragma once
// Measuring and painting frame texts: one left-to-right paragraph per text,
// sizes in pixels, lines as high as the style's line-height factor says.

#include <QPainter>
#include <QSizeF>
#include <QString>

#include "model/text_style.h"

// Width of the longest line and height of the whole paragraph, with lines
// wrapped at maxWidth (no limit when maxWidth is 0 or less).
QSizeF measureText(const QString &text, const TextStyle &style, double maxWidth = 0);

// Paints text with the top-left corner of its box at topLeft; lines are
// aligned to the right edge of the box.
void paintText(QPainter &painter, const QString &text, const TextStyle &style, QPointF topLeft);

// A text set to fit a width: its size shrunk, then its end elided.
struct FittedText {
    QString text;
    TextStyle style;
    QSizeF size; // measured with the style, on one line
};

// Fits text on one line into maxWidth: at the style's size when it fits,
// else at a smaller size down to minScale times it, and when even that is
// too wide, at that size with its end replaced by an ellipsis. A text that
// cannot fit at all (no room for the ellipsis) becomes empty.
FittedText fitText(const QString &text, const TextStyle &style, double maxWidth, double minScale);
