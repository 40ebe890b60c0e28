/*
 * Paints a template's layout around a photo of nominal size, scaled down into a small pixmap, and
 * keeps the result as an icon. templatePicture looks the icon up by the template's key and calls
 * drawPicture only on a miss. drawPicture paints background, photo and shade in that order, then
 * leaves the bars to drawTexts. Up to the outline, coordinates are frame pixels and the painter's
 * transform does the fitting.
 */
#include "view/template_picture.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

#include "model/frame_templates.h"

namespace {

// The photo the picture frames: a landscape of the usual 3:2.
constexpr int kPhotoWidth = 3000;
constexpr int kPhotoHeight = 2000;

const QColor kPhoto(0x6F, 0x8F, 0xAF);
const QColor kPhotoGround(0x5C, 0x7A, 0x4E);

// A text as a bar of its style's colour, its height the style's size.
void drawTextBar(QPainter &painter, const QRectF &bar, const QColor &colour)
{
    painter.fillRect(bar, colour);
}

// A style name that isn't in the map gives the colour of a default-constructed style.
QColor styleColour(const TextLayoutSpec &texts, const QString &style)
{
    return texts.styles.value(style).color;
}

// The texts in frame pixels; a bar is never thinner than minBar, so that it
// shows in the small picture.
void drawTexts(QPainter &painter, const FrameTemplateSpec &spec, const FrameGeometry &g, double minBar)
{
    const TextLayoutSpec &texts = spec.texts;
    // The height of one text bar in frame pixels. With a band of 300 and 10 units per band it
    // would be 30; a minBar of 92 raises it to 92.
    const double u = std::max(g.bandHeight / texts.unitPerBand, minBar);
    const double top = g.bandTop, height = g.bandHeight;
    const double margin = 0.025 * g.frameWidth;
    const auto lineY = [&](qsizetype index, qsizetype count) {
        // Spreads the lines evenly over the band: in a band of 300, two lines are centred 100 and
        // 200 below its top. Subtracting half a bar turns the centre into the bar's top edge.
        return count == 1 ? top + height / 2 - u / 2 : top + height * (index + 1) / (count + 1) - u / 2;
    };
    if (texts.arrangement == TextArrangement::sides) {
        const double columnWidth = g.frameWidth * 0.22;
        for (qsizetype i = 0; i < texts.left.lines.size(); ++i) {
            const TextLineSpec &line = texts.left.lines[i];
            // The first line takes the full column and later ones 70 % of it: 660 and 462 pixels
            // in a frame 3000 wide. The line must have at least one item, because its first item
            // gives the colour.
            drawTextBar(painter, QRectF(margin, lineY(i, texts.left.lines.size()), columnWidth * (i ? 0.7 : 1), u),
                        styleColour(texts, line.items.first().style));
        }
        // The right column is 80 % as wide as the left one, and this start makes its longest bar
        // end exactly at the right margin.
        const double right = g.frameWidth - margin - columnWidth * 0.8;
        for (qsizetype i = 0; i < texts.right.lines.size(); ++i) {
            const TextLineSpec &line = texts.right.lines[i];
            drawTextBar(painter, QRectF(right, lineY(i, texts.right.lines.size()), columnWidth * 0.8 * (i ? 0.7 : 1), u),
                        styleColour(texts, line.items.first().style));
        }
        if (texts.logo || texts.brand) {
            const double side = height * 0.5;
            const QColor brand = texts.logo ? QColor(0x20, 0x20, 0x20) : styleColour(texts, texts.brandStyle);
            // The logo or brand is a square half the band high, three bar heights to the left of
            // the right column.
            painter.fillRect(QRectF(right - 3 * u - side, top + (height - side) / 2, side, side), brand);
        }
        return;
    }
    for (qsizetype i = 0; i < texts.centre.lines.size(); ++i) {
        const TextLineSpec &line = texts.centre.lines[i];
        // The logo test comes first, so a logo in the first line still gets 8 % of the width, not
        // 40 %.
        const double width = g.frameWidth * (line.logo ? 0.08 : i == 0 ? 0.4 : 0.3);
        const double barHeight = line.logo ? 2 * u : u;
        const QColor colour = line.logo ? QColor(0x20, 0x20, 0x20) : styleColour(texts, line.items.first().style);
        drawTextBar(painter, QRectF((g.frameWidth - width) / 2, lineY(i, texts.centre.lines.size()), width, barHeight),
                    colour);
    }
}

QPixmap drawPicture(const FrameTemplateInfo &frameTemplate)
{
    const FrameTemplateSpec &spec = frameTemplate.spec;
    const FrameGeometry g = frameTemplate.geometry(kPhotoWidth, kPhotoHeight);
    // The smaller ratio makes the whole frame fit; the 2 pixels taken off leave room for the
    // outline. A frame of 3000 x 2300 gets min(58 / 3000, 40 / 2300), about 0.0174.
    const double scale = std::min(double(kTemplatePictureSize.width() - 2) / g.frameWidth,
                                  double(kTemplatePictureSize.height() - 2) / g.frameHeight);
    QPixmap picture(kTemplatePictureSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // Must come before the scaling, because the centring offset is in picture pixels.
    painter.translate((kTemplatePictureSize.width() - g.frameWidth * scale) / 2,
                      (kTemplatePictureSize.height() - g.frameHeight * scale) / 2);
    painter.scale(scale, scale);
    const QRectF frame(0, 0, g.frameWidth, g.frameHeight);
    if (spec.blurredBackground) {
        QLinearGradient blurred(frame.topLeft(), frame.bottomLeft());
        blurred.setColorAt(0, kPhoto.lighter(115));
        blurred.setColorAt(1, kPhotoGround.darker(130));
        painter.fillRect(frame, blurred);
    } else {
        painter.fillRect(frame, spec.background);
    }
    const QRectF photo(g.photoX, g.photoY, g.photoWidth, g.photoHeight);
    QLinearGradient sky(photo.topLeft(), photo.bottomLeft());
    sky.setColorAt(0, kPhoto);
    sky.setColorAt(0.65, kPhoto.lighter(120));
    // Two stops this close together make a nearly sharp horizon about two thirds down the photo.
    sky.setColorAt(0.66, kPhotoGround);
    sky.setColorAt(1, kPhotoGround);
    painter.fillRect(photo, sky);
    if (g.textsOverPhoto) {
        // Starts half a band above the texts. Higher up the gradient stays transparent, so filling
        // the whole photo darkens only its lower part.
        QLinearGradient shade(QPointF(0, g.bandTop - g.bandHeight / 2.0), photo.bottomLeft());
        shade.setColorAt(0, QColor(0, 0, 0, 0));
        shade.setColorAt(1, QColor(0, 0, 0, 150));
        painter.fillRect(photo, shade);
    }
    // Dividing by the scale turns 1.6 picture pixels into frame pixels, the least height at which
    // a bar shows.
    drawTexts(painter, spec, g, 1.6 / scale);
    // The outline is drawn in picture pixels, since the scale would shrink its pen to almost
    // nothing.
    painter.resetTransform();
    painter.setPen(QColor(0, 0, 0, 60));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF((kTemplatePictureSize.width() - g.frameWidth * scale) / 2,
                            (kTemplatePictureSize.height() - g.frameHeight * scale) / 2, g.frameWidth * scale,
                            g.frameHeight * scale)
                         .adjusted(-0.5, -0.5, 0.5, 0.5));
    return picture;
}

} // namespace

QIcon templatePicture(const FrameTemplateInfo &frameTemplate)
{
    // Lives as long as the program. The key alone identifies a picture, so it must change whenever
    // the layout does.
    static QHash<QString, QIcon> pictures;
    const auto known = pictures.constFind(frameTemplate.key());
    if (known != pictures.cend())
        return *known;
    return *pictures.insert(frameTemplate.key(), QIcon(drawPicture(frameTemplate)));
}
