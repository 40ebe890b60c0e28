#include "model/frame_templates.h"

#include <QStringList>

#include "l10n.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Whole pixels throughout: factors are applied to the photo's sides and cut.
int cut(double value)
{
    return int(value);
}

// The white band's height d: from the width alone, a little lower for a
// landscape photo than for a portrait or square one.
FrameGeometry photoOf(int photoWidth, int photoHeight, FrameTemplate composition)
{
    FrameGeometry g;
    g.frameTemplate = composition;
    g.photoWidth = photoWidth;
    g.photoHeight = photoHeight;
    g.barHeight = photoWidth > photoHeight ? cut(photoWidth * 0.09) : cut(photoWidth * 0.1);
    return g;
}

// A white band below the photo.
FrameGeometry bandBelow(int photoWidth, int photoHeight)
{
    FrameGeometry g = photoOf(photoWidth, photoHeight, FrameTemplate::bottom);
    g.frameWidth = photoWidth;
    g.frameHeight = photoHeight + g.barHeight;
    g.bandTop = photoHeight;
    return g;
}

// A white border on the left, right and top, and the band below.
FrameGeometry borderAround(int photoWidth, int photoHeight)
{
    FrameGeometry g = photoOf(photoWidth, photoHeight, FrameTemplate::around);
    g.border = cut(photoWidth * 0.02);
    g.frameWidth = photoWidth + 2 * g.border;
    g.frameHeight = photoHeight + g.border + g.barHeight;
    g.photoX = g.photoY = g.border;
    g.bandTop = g.photoY + photoHeight;
    return g;
}

// The photo on a card of itself, blurred, with a wider band of texts below.
FrameGeometry blurCard(int photoWidth, int photoHeight)
{
    FrameGeometry g = photoOf(photoWidth, photoHeight, FrameTemplate::blur);
    g.border = cut(photoWidth * 0.08);
    g.blurTop = g.barHeight / 2;
    g.blurBand = g.barHeight + cut(photoHeight * 0.01);
    g.frameWidth = photoWidth + 2 * g.border;
    g.frameHeight = photoHeight + g.blurTop + g.blurBand;
    g.photoX = g.border;
    g.photoY = g.blurTop;
    g.bandTop = g.photoY + photoHeight;
    return g;
}

} // namespace

QString FrameTemplateInfo::localizedLabel() const
{
    return S::current().text(key);
}

const QList<FrameTemplateInfo> &frameTemplates()
{
    static const QList<FrameTemplateInfo> templates = {
        {FrameTemplateKey::bottomNormal, bandBelow, FrameTextLayout::band},
        {FrameTemplateKey::aroundBoder, borderAround, FrameTextLayout::band},
        {FrameTemplateKey::gaussianBlur, blurCard, FrameTextLayout::blurCard},
    };
    return templates;
}

const FrameTemplateInfo *findFrameTemplate(const QString &key)
{
    for (const FrameTemplateInfo &frameTemplate : frameTemplates()) {
        if (frameTemplate.key == key)
            return &frameTemplate;
    }
    return nullptr;
}

const FrameTemplateInfo &frameTemplateFor(const QString &key)
{
    const FrameTemplateInfo *found = findFrameTemplate(key);
    return found ? *found : frameTemplates().first();
}

QStringList frameTemplateKeys()
{
    QStringList keys;
    for (const FrameTemplateInfo &frameTemplate : frameTemplates())
        keys.append(frameTemplate.key);
    return keys;
}
