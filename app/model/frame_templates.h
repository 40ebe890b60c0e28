#pragma once
// The frame templates: the built-in ones, each a template file shipped with
// the program (assets/templates), in the order the dropdown offers them. The
// template dropdown, the batch program's --template and the rendering are all
// built from them; a new built-in template is one file there and its label in
// the message catalogue.

#include <QList>
#include <QSize>
#include <QString>

#include "model/frame_template_spec.h"

// The keys of the templates the application has always had; code that must
// name one uses these.
namespace FrameTemplateKey {
inline const QString bottomNormal = QStringLiteral("templateBottomNormal");
inline const QString aroundBoder = QStringLiteral("templateAroundBoder");
inline const QString gaussianBlur = QStringLiteral("templateGaussianBlur");
} // namespace FrameTemplateKey

// How the engine composes a frame: the photo at the top-left corner of a
// plain canvas, the photo anywhere on a plain canvas, or the photo on a card
// of itself, blurred.
enum class FrameTemplate { bottom, around, blur };

struct FrameGeometry {
    FrameTemplate frameTemplate = FrameTemplate::bottom;
    int photoWidth = 0;  // W
    int photoHeight = 0; // H
    int barHeight = 0;   // d: the band's height, the measure of the template's lengths
    int border = 0;      // the margin left of the photo (f around, s blur)
    int blurTop = 0;     // the margin above the photo (t blur)
    int blurBand = 0;    // the margin below the photo (b blur)
    int frameWidth = 0;  // CW
    int frameHeight = 0; // CH
    int photoX = 0;
    int photoY = 0;
    // The strip the band's texts are set in.
    int bandTop = 0;
    int bandHeight = 0;
    // A plain canvas's colour; the blurred card's strength, corners and shadow.
    QColor background = Qt::white;
    double backgroundBlur = 0;
    int cornerRadius = 0;
    int shadowBlur = 0;
    bool textsOverPhoto = false; // a shade under them, drawn with the frame

    bool operator==(const FrameGeometry &) const = default;
};

struct FrameTemplateInfo {
    FrameTemplateSpec spec;
    bool builtIn = true;

    const QString &key() const { return spec.key; }
    // A built-in's label from the message catalogue (its key is the message
    // key); a saved template's own.
    QString localizedLabel() const;
    // The frame of a photo of that size. With keepBlocks (the photo's JPEG
    // block, when its coded data is to be kept), a plain frame places the
    // photo on the block grid: the margins left of, above and right of it
    // are rounded up to whole blocks, a canvas's padding down.
    FrameGeometry geometry(int photoWidth, int photoHeight, QSize keepBlocks = {}) const;
};

// Every template, in the order the dropdown offers them; the first is the default.
const QList<FrameTemplateInfo> &frameTemplates();
// The template of key (or of short name); null for a key no template has.
const FrameTemplateInfo *findFrameTemplate(const QString &key);
// The template of key; the default template for an unknown key or none.
const FrameTemplateInfo &frameTemplateFor(const QString &key);
// Every template's key, in table order.
QStringList frameTemplateKeys();

// The built-ins, then the templates added while the program runs (the
// photographer's own), in the order they were added.
QList<const FrameTemplateInfo *> allFrameTemplates();

// Makes a template read from a file known by its key for the rest of the
// run, after the built-ins (which it cannot replace). The template it
// returns stays valid until the program ends; null, with the reason in
// error, when its key or name is a built-in's.
const FrameTemplateInfo *addFrameTemplate(const FrameTemplateSpec &spec, QString *error);
