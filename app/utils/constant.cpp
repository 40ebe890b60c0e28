/*
 * Hands out shared styles and strings as references to function-local statics, each built once at
 * its first call, even when threads race for it. The styles share one helper that fixes the font
 * and varies colour and size.
 */
#include "utils/constant.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kInterfaceFontFamily = u"SourceHanSans"_s;

TextStyle interfaceStyle(QRgb color, double fontSize)
{
    TextStyle style;
    // fromRgba keeps the alpha byte, which the QColor(QRgb) constructor ignores: 0xFFD2D2D2 is
    // opaque grey 210.
    style.color = QColor::fromRgba(color);
    style.fontFamily = kInterfaceFontFamily;
    style.fontSize = fontSize;
    return style;
}

} // namespace

const TextStyle &Constants::detaultTextStyle()
{
    static const TextStyle style = interfaceStyle(0xFFFFFFFF, 14);
    return style;
}

const TextStyle &Constants::detaultButtonTextStyle()
{
    static const TextStyle style = interfaceStyle(0xFFD2D2D2, 12);
    return style;
}

const TextStyle &Constants::smallTextStyle()
{
    static const TextStyle style = interfaceStyle(0xFFD2D2D2, 10);
    return style;
}

const TextStyle &Constants::redButtonTextStyle()
{
    static const TextStyle style = interfaceStyle(0xFFFA6C6C, 12);
    return style;
}

const QString &Constants::dateFormat()
{
    // Case matters: MM is the month, mm the minute, and HH runs from 00 to 23.
    static const QString pattern = u"yyyy-MM-dd HH:mm:ss"_s;
    return pattern;
}

const QString &Constants::customLogoDir()
{
    static const QString dir = u"config"_s + u"/"_s + u"images"_s + u"/"_s;
    return dir;
}

const QString &Constants::cstomLogoDataFile()
{
    static const QString file = u"config"_s + u"/"_s + u"logo_data.json"_s;
    return file;
}
