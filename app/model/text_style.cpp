#include "model/text_style.h"

#include <algorithm>

namespace {

constexpr double kFallbackFontSize = 14;

QFont::Weight toQtWeight(int cssWeight)
{
    // Qt 6 weights use the same 100..900 scale.
    return static_cast<QFont::Weight>(std::clamp(cssWeight, 100, 900));
}

} // namespace

QFont TextStyle::toFont() const
{
    QFont font(fontFamily);
    // Qt refuses sizes of 0; such a text draws as nothing visible anyway.
    font.setPointSizeF(std::max(0.01, fontSize.value_or(kFallbackFontSize)));
    font.setWeight(toQtWeight(fontWeight));
    font.setItalic(fontPosture == FontPosture::italic);
    font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    font.setUnderline(underline);
    return font;
}
