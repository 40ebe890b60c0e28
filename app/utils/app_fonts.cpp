/*
 * Maps the application's font names to installed fonts through Qt's process-wide substitution
 * table, which is consulted when a requested family is missing. A separate list gives the style
 * editor its choices in order. Both lists hold the same names, so a family added to the editor
 * also needs a substitute here unless it is itself installed.
 */
#include "utils/app_fonts.h"

#include <QFont>
#include <QHash>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kCjkFallback = u"Noto Sans CJK SC"_s;

// Application family -> the installed family that draws it.
const QList<QPair<QString, QString>> &familySubstitutes()
{
    static const QList<QPair<QString, QString>> substitutes = {
        {u"Aileron"_s, u"Noto Sans"_s},
        {u"SourceHanSans"_s, u"Noto Sans CJK SC"_s},
        {u"Sheftira"_s, u"Noto Serif Display"_s},
        {u"Charlotte"_s, u"Liberation Serif"_s},
        {u"Ralgine"_s, u"Noto Sans Display"_s},
        {u"Babysnow"_s, u"DejaVu Sans"_s},
        {u"Timeless"_s, u"Noto Serif"_s},
        {u"ov-cotin"_s, u"DejaVu Serif"_s},
        {u"Keynord"_s, u"DejaVu Sans Condensed"_s},
        {u"Helvetica"_s, u"Liberation Sans"_s},
        {u"NexaLight"_s, u"DejaVu Sans Light"_s},
        {u"NexaBold"_s, u"Liberation Sans"_s},
    };
    return substitutes;
}

} // namespace

const QStringList &styleEditorFontFamilies()
{
    static const QStringList families = {u"Sheftira"_s, u"Aileron"_s,   u"SourceHanSans"_s, u"Charlotte"_s,
                                         u"Ralgine"_s,  u"Babysnow"_s,  u"Timeless"_s,      u"ov-cotin"_s,
                                         u"Keynord"_s,  u"Helvetica"_s, u"NexaLight"_s,     u"NexaBold"_s};
    return families;
}

void registerApplicationFonts()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // Order matters: Qt tries substitutes in turn, so the installed family draws what it can and
    // the CJK font supplies the glyphs it lacks.
    for (const auto &[family, installed] : familySubstitutes())
        QFont::insertSubstitutions(family, {installed, kCjkFallback});
}
