#pragma once
// The frame templates: one table, one row per template, with its key (which
// also names its label in the message catalogue), its geometry and the layout
// of its texts. The template dropdown, the batch program's --template and the
// rendering are all built from it; a new template is one row here.

#include <QList>
#include <QString>

// The keys of the templates the application has always had; code that must
// name one uses these.
namespace FrameTemplateKey {
inline const QString bottomNormal = QStringLiteral("templateBottomNormal");
inline const QString aroundBoder = QStringLiteral("templateAroundBoder");
inline const QString gaussianBlur = QStringLiteral("templateGaussianBlur");
} // namespace FrameTemplateKey

// How the engine composes a frame: the photo at the top-left corner of a
// white canvas, the photo anywhere on a white canvas, or the photo on a card
// of itself, blurred.
enum class FrameTemplate { bottom, around, blur };

struct FrameGeometry {
    FrameTemplate frameTemplate = FrameTemplate::bottom;
    int photoWidth = 0;  // W
    int photoHeight = 0; // H
    int barHeight = 0;   // d: the white band's height
    int bandTop = 0;     // where the band of texts begins
    int border = 0;      // f (around) or s (blur): left and right, and top for around
    int blurTop = 0;     // t (blur)
    int blurBand = 0;    // b (blur)
    int frameWidth = 0;  // CW
    int frameHeight = 0; // CH
    int photoX = 0;
    int photoY = 0;
};

// Which layout places the frame's texts: the band layout (logo, divider line,
// texts left and right, black on white) or the blur card's (centred white texts).
enum class FrameTextLayout { band, blurCard };

struct FrameTemplateInfo {
    QString key; // also the message key of its label
    FrameGeometry (*geometry)(int photoWidth, int photoHeight);
    FrameTextLayout textLayout;

    QString localizedLabel() const;
};

// Every template, in the order the dropdown offers them; the first is the default.
const QList<FrameTemplateInfo> &frameTemplates();
// The row of key; null for a key no template has.
const FrameTemplateInfo *findFrameTemplate(const QString &key);
// The row of key; the default template for an unknown key or none.
const FrameTemplateInfo &frameTemplateFor(const QString &key);
// Every template's key, in table order.
QStringList frameTemplateKeys();
