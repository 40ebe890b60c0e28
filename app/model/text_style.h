#pragma once
// The look of one text: what frame items and interface texts are drawn with.

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

enum class FontPosture { normal, italic };

struct TextStyle {
    QColor color = Qt::white;
    QString fontFamily;
    // In pixels; unset means the default of whoever draws the text.
    std::optional<double> fontSize;
    int fontWeight = 400; // 400 normal, 700 bold
    FontPosture fontPosture = FontPosture::normal;
    double letterSpacing = 0; // extra pixels after every letter
    // Line height as a factor of the font size; unset means the font's own.
    std::optional<double> height;
    bool underline = false;

    // The toolkit's font for this style. Its point size is the pixel size: draw
    // and measure it on a 72-dpi surface (see kPixelSurfaceDotsPerMeter).
    QFont toFont() const;

    bool operator==(const TextStyle &) const = default;
};

// Dots per metre of a 72-dpi image, where one point is one pixel.
inline constexpr int kPixelSurfaceDotsPerMeter = 2835;
