#include "utils/text_layout.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>

#include <cmath>

namespace {

// Fonts are measured on a 72-dpi surface, where one point is one pixel.
QPaintDevice &pixelSurface()
{
    thread_local QImage surface = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(kPixelSurfaceDotsPerMeter);
        image.setDotsPerMeterY(kPixelSurfaceDotsPerMeter);
        return image;
    }();
    return surface;
}

// Wide enough for any frame, small enough for Qt's fixed-point layout.
constexpr double kUnlimitedWidth = 1e7;

struct LaidOutParagraph {
    QList<QTextLine> lines;
    double lineHeight = 0;
    double baselineOffset = 0; // from a line's top to its baseline
    double width = 0;
};

void layOut(QTextLayout &layout, const TextStyle &style, double maxWidth, LaidOutParagraph &paragraph)
{
    const QFont font(style.toFont(), &pixelSurface());
    layout.setFont(font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(maxWidth > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(maxWidth > 0 ? maxWidth : kUnlimitedWidth);
        paragraph.lines.append(line);
        paragraph.width = std::max(paragraph.width, line.naturalTextWidth());
    }
    layout.endLayout();

    const QFontMetricsF metrics(font, &pixelSurface());
    const double natural = metrics.ascent() + metrics.descent();
    // A line-height factor makes each line factor x size high, ascent and
    // descent scaled in proportion.
    paragraph.lineHeight = style.height ? *style.height * style.fontSize.value_or(font.pointSizeF()) : natural;
    paragraph.baselineOffset = natural > 0 ? metrics.ascent() * paragraph.lineHeight / natural : 0;
}

} // namespace

QSizeF measureText(const QString &text, const TextStyle &style, double maxWidth)
{
    QTextLayout layout(text);
    LaidOutParagraph paragraph;
    layOut(layout, style, maxWidth, paragraph);
    return {paragraph.width, paragraph.lineHeight * std::max<qsizetype>(1, paragraph.lines.size())};
}

void paintText(QPainter &painter, const QString &text, const TextStyle &style, QPointF topLeft)
{
    QTextLayout layout(text);
    LaidOutParagraph paragraph;
    layOut(layout, style, 0, paragraph);
    painter.save();
    painter.setPen(style.color);
    for (qsizetype i = 0; i < paragraph.lines.size(); ++i) {
        QTextLine &line = paragraph.lines[i];
        const double x = topLeft.x() + paragraph.width - line.naturalTextWidth();
        const double baseline = topLeft.y() + i * paragraph.lineHeight + paragraph.baselineOffset;
        line.setPosition(QPointF(0, 0));
        line.draw(&painter, QPointF(x, baseline - line.ascent()));
    }
    painter.restore();
}

namespace {

// The size a style without one is drawn at.
constexpr double kFallbackFontSize = 14;

TextStyle scaled(const TextStyle &style, double factor)
{
    TextStyle result = style;
    result.fontSize = style.fontSize.value_or(kFallbackFontSize) * factor;
    return result;
}

} // namespace

FittedText fitText(const QString &text, const TextStyle &style, double maxWidth, double minScale)
{
    const QSizeF natural = measureText(text, style);
    if (natural.width() <= maxWidth)
        return {text, style, natural};
    // Width grows with the size nearly in proportion; the measured check
    // below catches what hinting adds.
    double factor = std::max(minScale, std::min(1.0, maxWidth / natural.width()));
    TextStyle smaller = scaled(style, factor);
    QSizeF size = measureText(text, smaller);
    while (size.width() > maxWidth && factor > minScale) {
        factor = std::max(minScale, factor * 0.97);
        smaller = scaled(style, factor);
        size = measureText(text, smaller);
    }
    if (size.width() <= maxWidth)
        return {text, smaller, size};
    // The longest start of the text that fits with the ellipsis after it.
    const QString ellipsis = QStringLiteral("\u2026");
    qsizetype fits = 0;
    qsizetype tooLong = text.size();
    while (tooLong - fits > 1) {
        const qsizetype middle = (fits + tooLong) / 2;
        if (measureText(text.left(middle).trimmed() + ellipsis, smaller).width() <= maxWidth)
            fits = middle;
        else
            tooLong = middle;
    }
    if (fits > 0 && text[fits - 1].isHighSurrogate())
        --fits; // never half a character
    QString elided = text.left(fits).trimmed() + ellipsis;
    if (fits == 0 && measureText(ellipsis, smaller).width() > maxWidth)
        elided.clear();
    return {elided, smaller, measureText(elided, smaller)};
}
