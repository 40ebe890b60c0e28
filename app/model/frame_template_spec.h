#pragma once
// A frame template as data: where the photo sits, the margins and band
// around it, the background, the canvas it is padded to, and which texts go
// in which slot of the band in which style. Read from a template file (JSON,
// see docs/frame-templates.md); every template, built in or the
// photographer's own, is one.

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "model/text_style.h"

// What a length of the frame is measured against.
enum class FrameLengthBase { photoWidth, photoHeight, band };

// A length of the frame: shares of the photo's sides and of the band's height
// d, each applied to its side and cut to whole pixels, then added.
struct FrameLength {
    struct Share {
        FrameLengthBase base = FrameLengthBase::photoWidth;
        double numerator = 0;   // a written number is numerator / 1
        double denominator = 1; // "a/b" is the side times a, divided by b
    };
    QList<Share> shares;

    struct Sides {
        int photoWidth = 0;
        int photoHeight = 0;
        int band = 0;
    };
    int pixels(const Sides &sides) const;
    // The same length uncut, for the blur's strength.
    double exact(const Sides &sides) const;
    bool isZero() const { return shares.isEmpty(); }
};

// Where the band of texts lies: in the margin below or above the photo, or
// over the photo's lower edge (no band, a soft shade under the texts).
enum class BandPlace { below, above, overPhoto };

// How the band's texts are set: on the left and right with the logo and a
// divider between them, or centred, one line under the other.
enum class TextArrangement { sides, centred };

// A choice of the Template Settings panel that shows or hides a line.
enum class LineSwitch { none, lensParameters, shootingDate };

// One text of a line: its pattern ("{cameraModel}", "Shot on {cameraModel}",
// "{cameraModel} · {lensModel}") and the style it is set in.
struct TextItemSpec {
    QString pattern;
    QString style;
};

// One line of a slot. A side's line holds one text; its first line may name
// the style it takes alone, centred in the band, when the lines below it are
// empty. A centred line may hold several texts side by side (brand and
// model), or the logo alone.
struct TextLineSpec {
    QList<TextItemSpec> items;
    bool logo = false;
    QString aloneStyle;
    LineSwitch shownBy = LineSwitch::none;
};

struct TextSlotSpec {
    QList<TextLineSpec> lines;
};

struct TextLayoutSpec {
    TextArrangement arrangement = TextArrangement::sides;
    double unitPerBand = 5; // the text unit u is the band's height / this
    TextSlotSpec left, centre, right;
    bool logo = true;        // sides: the logo between the columns (else the brand as text)
    bool brand = true;       // sides without a logo: the brand as text (else neither)
    QString brandStyle;      // the brand text's style where no logo is drawn
    double logoHeight = 4;   // in units
    bool divider = true;     // sides: a thin line before the right column
    QColor dividerColour = QColor(0x5A, 0x5A, 0x5A);
    QString customStyle;     // the user's custom texts
    QHash<QString, TextStyle> styles;
};

// The item key a text pattern's item has: its first field.
QString patternKey(const QString &pattern);
// The fields a pattern names, in order.
QStringList patternFields(const QString &pattern);

struct CanvasRatio {
    int width = 0; // 0 x 0: the frame as it comes
    int height = 0;
    bool isFree() const { return width <= 0 || height <= 0; }
    bool operator==(const CanvasRatio &) const = default;
};

// The ratios a canvas may take, free first, with their names ("1:1").
const QList<std::pair<QString, CanvasRatio>> &canvasRatios();

struct FrameTemplateSpec {
    static constexpr int kFormatVersion = 1;

    QString key;  // what photos record; also the message key of a built-in's label
    QString name; // the short name lumora-batch takes
    QString label; // a saved template's own label (built-ins take theirs from the catalogue)
    int order = 0; // where a built-in stands in the dropdown

    double bandLandscape = 0.09; // the band's height d as a share of the photo's width
    double bandPortrait = 0.1;   // ... for a portrait or square photo
    FrameLength left, top, right, bottom;
    BandPlace band = BandPlace::below;
    // The band's texts are set in a strip of this height (default d), centred
    // in the band's margin.
    std::optional<FrameLength> textBand;

    // Plain background, or the photo itself blurred (a card with rounded
    // corners and a shadow under the photo).
    QColor background = Qt::white;
    bool blurredBackground = false;
    FrameLength backgroundBlur; // the blur's strength, in pixels (uncut)
    FrameLength cornerRadius;
    FrameLength shadowBlur;
    CanvasRatio canvas;

    TextLayoutSpec texts;

    // Lines the Template Settings panel's switches show or hide (the shooting
    // date, the exposure line).
    bool hasLineSwitches() const;
    // The template's texts lie over the photo: its frame cannot keep the photo's own data.
    bool textsOverPhoto() const { return band == BandPlace::overPhoto; }
};

// What the photographer changes of a template in the Template Settings
// panel: a plain background's colour, the canvas's ratio and the band's
// height (a factor on the template's own). Each unset keeps the template's.
struct FrameTweaks {
    static constexpr double kMinBandScale = 0.5;
    static constexpr double kMaxBandScale = 2.5;

    std::optional<QColor> background;
    std::optional<CanvasRatio> canvas;
    std::optional<double> bandScale;

    bool operator==(const FrameTweaks &) const = default;
};

// The template with the tweaks made; a background colour leaves a blurred
// background as it is.
FrameTemplateSpec tweakedSpec(FrameTemplateSpec spec, const FrameTweaks &tweaks);

// A template file read: the template, or what is wrong with it; warnings name
// keys it does not know (ignored).
struct FrameTemplateReading {
    std::optional<FrameTemplateSpec> spec;
    QString error;
    QStringList warnings;
};

// The largest template file read, and the most lines, patterns and styles one holds.
inline constexpr qsizetype kMaxTemplateFileBytes = 256 * 1024;
inline constexpr qsizetype kMaxTemplateEntries = 64;

// The built-in a template file names as "basedOn" (by key or name); none for
// a name no built-in has.
using BaseTemplateLookup = std::function<std::optional<FrameTemplateSpec>(const QString &keyOrName)>;

// Reads a template file. A file "basedOn" a built-in takes from it what it
// does not set; without baseOf, such a file is refused.
FrameTemplateReading readFrameTemplate(const QByteArray &json, const BaseTemplateLookup &baseOf = {});
