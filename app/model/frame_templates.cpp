/*
 * Loads the built-in frame templates once, keeps templates added during the run beside them, and
 * works out where photo, margins and text band lie for a photo of a given size. Lookups go to the
 * built-ins first and then to the added ones, so an added template never hides a built-in. The
 * built-in list is constant after its first use and is read without a lock, while the added ones
 * share one mutex. Both stores leave their elements in place, which is why callers may hold the
 * pointers they get.
 */
#include "model/frame_templates.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSize>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <deque>

#include "l10n.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The built-in template files, compiled into the program, in the order
// their files give: the first is the default.
QList<FrameTemplateInfo> readBuiltIns()
{
    QList<FrameTemplateInfo> templates;
    const QDir folder(u":/assets/templates"_s);
    for (const QString &name : folder.entryList({u"*.json"_s}, QDir::Files)) {
        QFile file(folder.filePath(name));
        // One byte beyond the limit is asked for, so an oversized file shows as too long instead
        // of being cut to a length that fits. A file that does not open gives an empty reading and
        // is skipped below like one that cannot be read.
        const FrameTemplateReading reading =
            file.open(QIODevice::ReadOnly) ? readFrameTemplate(file.read(kMaxTemplateFileBytes + 1)) : FrameTemplateReading{};
        if (!reading.spec) {
            qWarning("built-in frame template %s cannot be read: %s", qPrintable(name), qPrintable(reading.error));
            continue;
        }
        templates.append(FrameTemplateInfo{*reading.spec, true});
    }
    // Stable, so templates with the same order keep the folder listing's order.
    std::stable_sort(templates.begin(), templates.end(),
                     [](const FrameTemplateInfo &a, const FrameTemplateInfo &b) { return a.spec.order < b.spec.order; });
    return templates;
}

// The canvas padded to the ratio: the smallest frame of that ratio that holds
// the photo with its margins.
QSize paddedTo(const CanvasRatio &ratio, QSize content)
{
    if (ratio.isFree())
        return content;
    // Cross-multiplied to compare the two ratios without fractions, in 64 bits because a side
    // times a ratio term can exceed an int. For 3000 x 2000 at 4:5, across is 15000 and down 8000,
    // so the width stays and the height becomes 3750. The division rounds up, so the canvas is
    // never smaller than the content.
    const qint64 across = qint64(content.width()) * ratio.height, down = qint64(content.height()) * ratio.width;
    if (across >= down)
        return {content.width(), int((across + ratio.width - 1) / ratio.width)};
    return {int((down + ratio.height - 1) / ratio.height), content.height()};
}

// Expects a length of 0 or more and a positive block: 100 with blocks of 16 gives 112, while 0 and
// 96 stay as they are.
int roundedUp(int length, int block)
{
    return (length + block - 1) / block * block;
}

} // namespace

QString FrameTemplateInfo::localizedLabel() const
{
    if (!builtIn)
        return spec.label.isEmpty() ? spec.name : spec.label;
    return S::current().text(spec.key);
}

FrameGeometry FrameTemplateInfo::geometry(int photoWidth, int photoHeight, QSize keepBlocks) const
{
    FrameGeometry g;
    g.photoWidth = photoWidth;
    g.photoHeight = photoHeight;
    // The band's height d: from the width alone, a little lower for a
    // landscape photo than for a portrait or square one.
    g.barHeight = int(photoWidth > photoHeight ? photoWidth * spec.bandLandscape : photoWidth * spec.bandPortrait);
    // The band's height has to be known before any length is measured, since a length may be a
    // share of it.
    const FrameLength::Sides sides{photoWidth, photoHeight, g.barHeight};
    int left = spec.left.pixels(sides), top = spec.top.pixels(sides);
    int right = spec.right.pixels(sides);
    const int bottom = spec.bottom.pixels(sides);
    // The default QSize is invalid and turns this off. The empty check also keeps a zero block
    // side out of the divisions below.
    const bool onBlocks = keepBlocks.isValid() && !keepBlocks.isEmpty() && !spec.blurredBackground &&
                          !spec.textsOverPhoto();
    if (onBlocks) {
        left = roundedUp(left, keepBlocks.width());
        right = roundedUp(right, keepBlocks.width());
        top = roundedUp(top, keepBlocks.height());
    }
    // The bottom margin is not rounded to blocks: it lies after the photo and does not move it.
    const QSize content(photoWidth + left + right, photoHeight + top + bottom);
    const QSize canvas = paddedTo(spec.canvas, content);
    int padLeft = (canvas.width() - content.width()) / 2, padTop = (canvas.height() - content.height()) / 2;
    if (onBlocks) {
        // Rounded down, so the photo stays on the grid and the padding still fits the canvas; the
        // rest falls to the right and below. With 50 spare pixels and blocks of 16, the left gets
        // 16 and the right 34.
        padLeft = padLeft / keepBlocks.width() * keepBlocks.width();
        padTop = padTop / keepBlocks.height() * keepBlocks.height();
    }
    g.frameWidth = canvas.width();
    g.frameHeight = canvas.height();
    g.photoX = padLeft + left;
    g.photoY = padTop + top;
    // The margins are recorded without the canvas's padding; only photoX and photoY include it.
    g.border = left;
    g.blurTop = top;
    g.blurBand = bottom;

    switch (spec.band) {
    case BandPlace::below:
        g.bandTop = g.photoY + photoHeight;
        g.bandHeight = bottom;
        break;
    case BandPlace::above:
        // Starts at the margin's own upper edge, below the canvas's padding, so the texts stay
        // next to the photo.
        g.bandTop = padTop;
        g.bandHeight = top;
        break;
    case BandPlace::overPhoto:
        // A very wide photo can be lower than its band: 10000 x 500 with a share of 0.09 gives a
        // band of 900, cut here to 500.
        g.bandHeight = std::min(g.barHeight, photoHeight);
        g.bandTop = g.photoY + photoHeight - g.bandHeight;
        g.textsOverPhoto = true;
        break;
    }
    if (spec.textBand) {
        const int strip = std::min(spec.textBand->pixels(sides), g.bandHeight);
        // The offset needs the full band height, so it is added before the height is replaced. A
        // strip of 200 in a band of 301 moves down by 50, leaving the odd pixel below.
        g.bandTop += (g.bandHeight - strip) / 2;
        g.bandHeight = strip;
    }

    g.background = spec.background;
    if (spec.blurredBackground) {
        g.frameTemplate = FrameTemplate::blur;
        g.backgroundBlur = spec.backgroundBlur.exact(sides);
        g.cornerRadius = spec.cornerRadius.pixels(sides);
        g.shadowBlur = spec.shadowBlur.pixels(sides);
    } else {
        // Decided by where the photo ended up, not by the template: one with only a bottom margin
        // becomes "around" as soon as the canvas's padding moves the photo from the corner.
        g.frameTemplate = g.photoX == 0 && g.photoY == 0 ? FrameTemplate::bottom : FrameTemplate::around;
    }
    return g;
}

const QList<FrameTemplateInfo> &frameTemplates()
{
    // Read on the first call and never changed afterwards, so pointers into the list stay valid.
    static const QList<FrameTemplateInfo> templates = readBuiltIns();
    return templates;
}

namespace {

// Templates added while the program runs; a deque keeps every one where it
// is while others are added.
struct AddedTemplates {
    // Held for each walk through the deque and each addition to it.
    QMutex lock;
    std::deque<FrameTemplateInfo> templates;
};

AddedTemplates &addedTemplates()
{
    static AddedTemplates added;
    return added;
}

// Keys are tried on every built-in before any short name, so a key wins even over the name of a
// template earlier in the list.
const FrameTemplateInfo *builtInNamed(const QString &keyOrName)
{
    for (const FrameTemplateInfo &frameTemplate : frameTemplates()) {
        if (frameTemplate.spec.key == keyOrName)
            return &frameTemplate;
    }
    for (const FrameTemplateInfo &frameTemplate : frameTemplates()) {
        if (frameTemplate.spec.name == keyOrName)
            return &frameTemplate;
    }
    return nullptr;
}

} // namespace

const FrameTemplateInfo *findFrameTemplate(const QString &key)
{
    if (const FrameTemplateInfo *builtIn = builtInNamed(key))
        return builtIn;
    AddedTemplates &added = addedTemplates();
    // The lock covers the search only. The pointer may outlive it because added templates are
    // neither moved nor removed.
    QMutexLocker locker(&added.lock);
    for (const FrameTemplateInfo &frameTemplate : added.templates) {
        if (frameTemplate.spec.key == key || frameTemplate.spec.name == key)
            return &frameTemplate;
    }
    return nullptr;
}

QList<const FrameTemplateInfo *> allFrameTemplates()
{
    QList<const FrameTemplateInfo *> all;
    for (const FrameTemplateInfo &frameTemplate : frameTemplates())
        all.append(&frameTemplate);
    AddedTemplates &added = addedTemplates();
    QMutexLocker locker(&added.lock);
    for (const FrameTemplateInfo &frameTemplate : added.templates)
        all.append(&frameTemplate);
    return all;
}

const FrameTemplateInfo *addFrameTemplate(const FrameTemplateSpec &spec, QString *error)
{
    // Both identifiers are checked, because lookups accept either and try built-ins first: a
    // template sharing one would not be found by it.
    for (const QString &id : {spec.key, spec.name}) {
        if (builtInNamed(id)) {
            if (error)
                *error = u"\"%1\" is the name of a built-in template; give the template a key and name of its own"_s.arg(id);
            return nullptr;
        }
    }
    AddedTemplates &added = addedTemplates();
    // One lock spans the search and the addition, so two threads adding the same key cannot both
    // append it. For a known key the earlier template is returned and the new spec is dropped.
    QMutexLocker locker(&added.lock);
    for (FrameTemplateInfo &frameTemplate : added.templates) {
        if (frameTemplate.spec.key == spec.key)
            return &frameTemplate; // the same file given twice
    }
    added.templates.push_back(FrameTemplateInfo{spec, false});
    return &added.templates.back();
}

const FrameTemplateInfo &frameTemplateFor(const QString &key)
{
    const FrameTemplateInfo *found = findFrameTemplate(key);
    // Needs at least one built-in to have been read, as first() may not be called on an empty
    // list.
    return found ? *found : frameTemplates().first();
}

// Covers the built-ins only; templates added during the run are listed by allFrameTemplates.
QStringList frameTemplateKeys()
{
    QStringList keys;
    for (const FrameTemplateInfo &frameTemplate : frameTemplates())
        keys.append(frameTemplate.spec.key);
    return keys;
}
