// Draws the built-in logo images: plain wordmarks of the makers' names in a
// free font, at the pixel sizes their file names give. They are the project's
// own drawings, not the makers' logos.
//
//   logo_wordmarks OUTPUT_DIR

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

enum class Badge { none, square, circle, cameraGlyph };

// One image to draw. The size is given apart from the file name and nothing compares the two, so a
// change to 1440 x 301 in an entry needs the same change in its name.
struct Wordmark {
    const char *fileName;
    const char *text;
    int width;
    int height;
    Badge badge;
};

constexpr Wordmark kWordmarks[] = {
    {"others.png", "", 512, 512, Badge::cameraGlyph},
    {"Canon_1440_301.png", "Canon", 1440, 301, Badge::none},
    {"Nikon-700-700.png", "Nikon", 700, 700, Badge::square},
    {"sony-logo-1100-194.png", "SONY", 1100, 194, Badge::none},
    {"fujifilm-logo-1100-183.png", "FUJIFILM", 1100, 183, Badge::none},
    {"leica-logo-700-700.png", "Leica", 700, 700, Badge::circle},
    {"Olympus-Logo-1440-331.png", "OLYMPUS", 1440, 331, Badge::none},
    {"panasonic-logo2-1603-245.png", "Panasonic", 1603, 245, Badge::none},
    {"panasonic-logo-1440-228.png", "PANASONIC", 1440, 228, Badge::none},
    {"hasselblad-logo-2500-260.png", "HASSELBLAD", 2500, 260, Badge::none},
    {"Pentax_Logo-662-133.png", "PENTAX", 662, 133, Badge::none},
    {"sigma-logo-2500-532.png", "SIGMA", 2500, 532, Badge::none},
    {"ricoh-logo-1440-260.png", "RICOH", 1440, 260, Badge::none},
    {"gopro-logo-1600-492.png", "GoPro", 1600, 492, Badge::none},
    {"dji-logo-700-413.png", "dji", 700, 413, Badge::none},
    {"Phase_One_logo-1280-177.png", "PHASE ONE", 1280, 177, Badge::none},
};

// Used for plain text, badges and the camera; text on a filled badge is white instead.
const QColor kInk(0x1A, 0x1A, 0x1A);

// The largest bold font whose text fits box.
QFont fittedFont(const QString &text, const QRectF &box)
{
    // Qt substitutes another font if this one is not installed, which changes the shapes drawn.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(int(box.height()));
    const QRectF bounds = QFontMetricsF(font).tightBoundingRect(text);
    // The text is measured at a trial size equal to the box height, then scaled by the tighter
    // side. In a 1432 x 293 box, text measured 2000 wide gives 0.716 and a size of 209. The cap of
    // 1.0 means the size never exceeds the box height, and max keeps it at 1 or more, as
    // setPixelSize requires.
    const double shrink = std::min(box.width() / bounds.width(), box.height() / bounds.height());
    font.setPixelSize(std::max(1, int(box.height() * std::min(1.0, shrink))));
    return font;
}

void drawCenteredText(QPainter &painter, const QString &text, const QRectF &box, const QColor &color)
{
    const QFont font = fittedFont(text, box);
    const QRectF bounds = QFontMetricsF(font).tightBoundingRect(text);
    painter.setFont(font);
    painter.setPen(color);
    // drawText takes the baseline origin, and bounds is relative to it. With the box centre at
    // (720, 150.5) and the bounds centre at (400, -110), the origin is (320, 260.5), which centres
    // the ink itself.
    painter.drawText(box.center() - bounds.center(), text);
}

void drawCameraGlyph(QPainter &painter, const QRectF &area)
{
    // All measures are sixteenths of the width: at 512 pixels a unit is 32, and the body is 448 x
    // 288.
    const double unit = area.width() / 16;
    QPainterPath body;
    body.addRoundedRect(QRectF(area.left() + unit, area.top() + 4 * unit, 14 * unit, 9 * unit), unit, unit);
    body.addRoundedRect(QRectF(area.left() + 5 * unit, area.top() + 2.5 * unit, 6 * unit, 2 * unit), 0.5 * unit,
                        0.5 * unit);
    QPainterPath lens;
    // The body spans units 4 to 13, so its middle is 8.5, half a unit below the area's centre.
    lens.addEllipse(area.center() + QPointF(0, 0.5 * unit), 3.2 * unit, 3.2 * unit);
    // The two rounded rectangles overlap by half a unit; simplified() merges them, as the path's
    // odd-even fill would leave the overlap empty. Cutting out the lens leaves a transparent ring
    // one unit wide around the inner lens.
    painter.fillPath(body.simplified().subtracted(lens), kInk);
    QPainterPath innerLens;
    innerLens.addEllipse(area.center() + QPointF(0, 0.5 * unit), 2.2 * unit, 2.2 * unit);
    painter.fillPath(innerLens, kInk);
}

QImage drawWordmark(const Wordmark &mark)
{
    QImage image(mark.width, mark.height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it is cleared before painting.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QRectF area(0, 0, mark.width, mark.height);
    const QString text = QString::fromLatin1(mark.text);
    switch (mark.badge) {
    case Badge::none:
        drawCenteredText(painter, text, area.adjusted(4, 4, -4, -4), kInk);
        break;
    case Badge::square:
        painter.setBrush(kInk);
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(area.adjusted(20, 20, -20, -20), 40, 40);
        // The insets are fixed pixels suited to a 700 x 700 image, where they leave 520 x 200 for
        // the text. A height of 500 or less would leave no box.
        drawCenteredText(painter, text, area.adjusted(90, 250, -90, -250), Qt::white);
        break;
    case Badge::circle:
        painter.setBrush(kInk);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(area.adjusted(20, 20, -20, -20));
        // Leaves 440 x 200, whose corners lie about 242 pixels from the centre, inside the
        // circle's radius of 330.
        drawCenteredText(painter, text, area.adjusted(130, 250, -130, -250), Qt::white);
        break;
    case Badge::cameraGlyph:
        drawCameraGlyph(painter, area);
        break;
    }
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    // Fonts need the application object. It also removes Qt's own options from argc, so the check
    // below counts only this program's arguments.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: logo_wordmarks OUTPUT_DIR\n");
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));
    for (const Wordmark &mark : kWordmarks) {
        const QString path = output.filePath(QString::fromLatin1(mark.fileName));
        // The folder is not created here, so it must exist. The first failed save ends the run
        // with status 1, and images already written stay.
        if (!drawWordmark(mark).save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
