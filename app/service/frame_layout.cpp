#include "service/frame_layout.h"

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QSet>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <utility>

#include "extra/native.h"
#include "utils/app_logging.h"
#include "utils/image_decoding.h"
#include "utils/image_encoding.h"
#include "utils/image_utils.h"
#include "utils/text_layout.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const Logger logger{u"FrameLayout"_s};

// A template's style at the band's size: its size is given in units.
TextStyle layoutStyle(const TextLayoutSpec &texts, const QString &name, double unit)
{
    TextStyle style = texts.styles.value(name);
    style.fontSize = style.fontSize.value_or(1) * unit;
    return style;
}

// The text of a line's pattern for the photo: its fields' texts with the
// words the pattern writes before the first and after the last, and between
// two shown fields the words that stand before the second; a pattern whose
// fields are all empty is empty.
QString composedText(const QString &pattern, const BorderSettingInfo &border)
{
    static const QRegularExpression field(u"\\{([^{}]*)\\}"_s);
    const auto valueOf = [&](const QString &name) {
        return name == FrameTextKey::rightInfo ? border.getRightInfo() : border.textOf(name);
    };
    // The words before each field, and each field's text.
    QStringList before, values;
    qsizetype from = 0;
    for (const QRegularExpressionMatch &match : field.globalMatch(pattern)) {
        before.append(pattern.mid(from, match.capturedStart() - from));
        values.append(valueOf(match.captured(1)));
        from = match.capturedEnd();
    }
    QString text;
    bool shown = false;
    for (qsizetype index = 0; index < values.size(); ++index) {
        if (values[index].isEmpty())
            continue;
        if (shown)
            text += before[index];
        text += values[index];
        shown = true;
    }
    return shown ? before.value(0) + text + pattern.mid(from) : QString();
}

// The existing item with the key gets the text; otherwise make() creates one.
// True when an item was created.
template <typename Make>
bool refreshOrCreate(QList<TextWatermarkRef> &list, const QString &key, const QString &text, Make make)
{
    if (TextWatermarkRef existing = getTextWatermarkListByKey(list, key)) {
        existing->text = text;
        return false;
    }
    list.append(make());
    return true;
}

// Where a new custom text of the given size goes, among the items laid out so far.
using CustomTextPlacer = std::function<QPointF(QSizeF size)>;

// Custom texts take the style of the band's small texts; a new one is placed
// by place, which sees the custom texts placed before it.
void layOutCustomTexts(QList<TextWatermarkRef> &list, const BorderSettingInfo &border, const TextStyle &style,
                       double unit, const CustomTextPlacer &place)
{
    for (const CustomTextRef &custom : border.customTextList) {
        refreshOrCreate(list, custom->key(), custom->text, [&] {
            const QPointF position = place(measureText(custom->text, style));
            auto item = std::make_shared<TextWatermark>(custom->key(), style, custom->text, position);
            item->standardFontSize = unit;
            return item;
        });
    }
}

// The areas the frame's items cover. A text narrower than minTextWidth (an
// empty custom text the user has yet to type) keeps that much room.
QList<QRectF> coveredAreas(const TemplateSettingInfo &settings, double minTextWidth)
{
    QList<QRectF> areas;
    for (const TextWatermarkRef &text : settings.textWatermarkList) {
        QSizeF size = measureText(text->text, text->textStyle);
        size.setWidth(std::max(size.width(), minTextWidth));
        areas.append(QRectF(text->position, size));
    }
    for (const LogoPaintInfoRef &logo : settings.logoPaintInfoList)
        areas.append(QRectF(logo->position, QSizeF(logo->width, logo->height)));
    for (const LineInfoRef &line : settings.lineInfoList)
        areas.append(QRectF(line->position, QSizeF(line->width, line->height)));
    return areas;
}

// The free place nearest to preferredX on the first row that has one: an
// area of size between left and right that keeps gap from every covered area.
// None when no row has room.
std::optional<QPointF> nearestFreePlace(const QList<QRectF> &covered, QSizeF size, const QList<double> &rows,
                                        double preferredX, double left, double right, double gap)
{
    // Besides the preferred place, only places beside a covered area can be nearer.
    QList<double> starts = {preferredX};
    for (const QRectF &area : covered)
        starts << area.right() + gap << area.left() - gap - size.width();
    std::sort(starts.begin(), starts.end(),
              [&](double a, double b) { return std::abs(a - preferredX) < std::abs(b - preferredX); });
    for (const double y : rows) {
        for (const double x : std::as_const(starts)) {
            if (x < left || x + size.width() > right)
                continue;
            const QRectF withGap = QRectF(QPointF(x, y), size).adjusted(-gap / 2, 0, gap / 2, 0);
            const bool free = std::none_of(covered.cbegin(), covered.cend(),
                                           [&](const QRectF &area) { return area.intersects(withGap); });
            if (free)
                return QPointF(x, y);
        }
    }
    return std::nullopt;
}

std::optional<QByteArray> logoImageData(const CammeraLogoRef &logo)
{
    if (!logo)
        return std::nullopt;
    std::optional<QByteArray> data = ImageUtils::getLogoBytesData(*logo);
    if (!data || data->isEmpty())
        return std::nullopt;
    return data;
}

// Logo height in a band of height d: 0.8 d, but a wide logo is never wider
// than a sixth of the frame.
double logoHeight(const CammeraLogo &logo, int frameWidth, int barHeight)
{
    double height = 0.8 * barHeight;
    if (logo.width / 2.0 >= logo.height) {
        const double fitted = double(logo.height) * (frameWidth / 6.0) / double(logo.width);
        if (!std::isnan(fitted) && fitted < height)
            height = fitted;
    }
    return height;
}

struct ResizedLogo {
    QByteArray png;
    QSize size;
};

// Logos resized by the engine, by content and height: a batch of photos of one
// camera resizes its logo once, and a logo the engine cannot read is refused
// (and logged) once.
class ResizedLogoCache {
public:
    std::optional<ResizedLogo> resized(const QByteArray &data, int height)
    {
        QMutexLocker lock(&_lock);
        if (_unreadable.contains(data))
            return std::nullopt;
        const Key key{data, height};
        if (const auto known = _logos.constFind(key); known != _logos.cend())
            return *known;
        if (_logos.size() >= kCapacity)
            _logos.clear();
        const std::optional<ResizedLogo> logo = resize(data, height);
        if (logo)
            _logos.insert(key, *logo);
        else
            _unreadable.insert(data);
        return logo;
    }

private:
    using Key = std::pair<QByteArray, int>;
    static constexpr qsizetype kCapacity = 64;

    std::optional<ResizedLogo> resize(const QByteArray &data, int height) const
    {
        try {
            const QByteArray png = ImageExTool::compressImage(data, 0, height, 100).imageBytes.toByteArray();
            const QSize size = decodedImageSize(png, ImageFormat::png);
            if (size.isValid())
                return ResizedLogo{png, size};
            logger.warning(u"Logo not drawn: the engine gave no PNG image for it"_s);
        } catch (const std::exception &error) {
            logger.warning(u"Logo not drawn: its image cannot be read: "_s + QString::fromUtf8(error.what()));
        }
        return std::nullopt;
    }

    QMutex _lock;
    QHash<Key, ResizedLogo> _logos;
    QSet<QByteArray> _unreadable; // refused once, at any height
};

// Resizes the logo to the given height; false when there is no image of it.
bool resizeLogoInto(LogoPaintInfo &info, const QByteArray &data, double height)
{
    static ResizedLogoCache cache;
    const std::optional<ResizedLogo> logo = cache.resized(data, int(height));
    if (!logo)
        return false;
    info.imageBytes = logo->png;
    info.width = logo->size.width();
    info.height = logo->size.height();
    return true;
}

struct DividerRaster {
    QByteArray png;
    int width = 0;
    int height = 0;
};

DividerRaster drawDivider(double unit, double barHeight, double gap, QRgb colour)
{
    const double stroke = unit / 12;
    const double length = std::abs(barHeight - gap);
    QImage canvas(int(std::ceil(stroke)), int(std::ceil(length + stroke)), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor::fromRgba(colour), stroke, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(QPointF(0, 0), QPointF(0, barHeight - gap));
    }
    return {encodePng(canvas), canvas.width(), canvas.height()};
}

// Divider rasters by band size: every layout of a frame (each keystroke in a
// text) draws the same line, so it is drawn and encoded once per size.
class DividerCache {
public:
    DividerRaster raster(double unit, double barHeight, double gap, QRgb colour)
    {
        const Key key{unit, barHeight, gap, colour};
        QMutexLocker lock(&_lock);
        if (const auto known = _rasters.find(key); known != _rasters.end())
            return known->second;
        if (_rasters.size() >= kCapacity)
            _rasters.clear();
        return _rasters.emplace(key, drawDivider(unit, barHeight, gap, colour)).first->second;
    }

private:
    using Key = std::tuple<double, double, double, QRgb>;
    static constexpr std::size_t kCapacity = 64;

    QMutex _lock;
    std::map<Key, DividerRaster> _rasters;
};

LineInfoRef dividerLine(double unit, double barHeight, double gap, QRgb colour)
{
    static DividerCache cache;
    const DividerRaster raster = cache.raster(unit, barHeight, gap, colour);
    auto line = std::make_shared<LineInfo>();
    line->imageBytes = raster.png;
    line->width = raster.width;
    line->height = raster.height;
    return line;
}

// How small the layout may set a text to fit its room, against its own size.
constexpr double kMinTextScale = 0.6;

// Whether the layout places and sizes the item: the user has neither moved
// nor resized it, and it is where the layout put it last.
bool laidOutByFrame(const DrawComponent &item)
{
    return !item.movedByUser && !item.sizedByUser && (!item.laidOutAt || *item.laidOutAt == item.position);
}

bool laidOutByFrame(const LogoPaintInfo &logo)
{
    return logo.scale == 1 && laidOutByFrame(static_cast<const DrawComponent &>(logo));
}

// Puts an item the layout places where it belongs now.
template <typename Item> void placeItem(const std::shared_ptr<Item> &item, QPointF position)
{
    if (!item || !laidOutByFrame(*item))
        return;
    item->position = position;
    item->laidOutAt = position;
}

// The text's style at its own size, before any fitting shrank it.
TextStyle unfittedStyle(const TextWatermark &text)
{
    TextStyle style = text.textStyle;
    style.fontSize = text.standardFontSize * text.scale;
    return style;
}

double naturalWidth(const TextWatermark &text)
{
    return measureText(text.text, unfittedStyle(text)).width();
}

// Sets the text (its whole text, as the layout gave it) into room: smaller,
// then shortened. The width it takes.
double fitInto(TextWatermark &text, double room)
{
    const FittedText fitted = fitText(text.text, unfittedStyle(text), std::max(0.0, room), kMinTextScale);
    text.text = fitted.text;
    text.textStyle = fitted.style;
    return fitted.size.width();
}

// Shares available among columns that want the given widths: a column that
// wants less than an even share gets what it wants, the rest share what is
// left evenly.
QList<double> fairShares(const QList<double> &wants, double available)
{
    QList<double> rooms(wants.size(), 0.0);
    QList<qsizetype> open;
    for (qsizetype index = 0; index < wants.size(); ++index)
        open.append(index);
    double left = std::max(0.0, available);
    while (!open.isEmpty()) {
        const double share = left / double(open.size());
        const auto satisfied =
            std::stable_partition(open.begin(), open.end(), [&](qsizetype index) { return wants[index] > share; });
        if (satisfied == open.end()) {
            for (const qsizetype index : std::as_const(open))
                rooms[index] = share;
            break;
        }
        for (auto it = satisfied; it != open.end(); ++it) {
            rooms[*it] = wants[*it];
            left -= wants[*it];
        }
        open.erase(satisfied, open.end());
    }
    return rooms;
}

// The items of a band with texts on its sides: the lines of the left slot,
// the user's custom texts (a place name among them) beside them, the lines of
// the right slot, the brand (or logo) and the divider line before them.
struct BandItems {
    double top = 0;
    double height = 0;
    double unit = 0;
    double margin = 0;
    double frameWidth = 0;
    QList<double> rows;
    QList<TextWatermarkRef> left;  // a line's item, or null for a line without one
    QList<TextWatermarkRef> right;
    bool leftCentred = false;  // its first line alone, in the middle of the band
    bool rightCentred = false;
    TextWatermarkRef brand;
    LogoPaintInfoRef logo;
    QSizeF logoSize; // as the layout sizes it for the band
    LineInfoRef line;
    // The custom texts the layout places (the user has not placed them), in
    // their order; two to a column, one alone centred in the band's height.
    QList<TextWatermarkRef> custom;
    double emptyTextRoom = 0; // the room an empty custom text keeps for its first letters
};

// The widest of the texts the layout places, at their own size.
double columnWant(const QList<TextWatermarkRef> &texts)
{
    double widest = 0;
    for (const TextWatermarkRef &text : texts) {
        if (text && laidOutByFrame(*text))
            widest = std::max(widest, naturalWidth(*text));
    }
    return widest;
}

double fitColumn(const QList<TextWatermarkRef> &texts, double room)
{
    double widest = 0;
    for (const TextWatermarkRef &text : texts) {
        if (text && laidOutByFrame(*text))
            widest = std::max(widest, fitInto(*text, room));
    }
    return widest;
}

// Fits the band's texts into its width so that none runs into another, and
// places every item the user has not placed: the columns share the room
// left between the margins, the brand and divider, and a column too wide
// for its share is set smaller, then shortened.
void placeBandItems(BandItems &band)
{
    const double u = band.unit;
    const double dividerGap = 2 * u; // brand (or logo) to the right column, the divider in it
    const double columnGap = 2 * u;  // the left column to the brand, and to each column of custom texts
    const bool hasMiddle = band.brand || band.logo || band.line;
    const double logoWidth = band.logo && laidOutByFrame(*band.logo) ? band.logoSize.width() : 0;
    // The custom texts' columns, two texts each.
    QList<QList<TextWatermarkRef>> customColumns;
    for (qsizetype index = 0; index < band.custom.size(); index += 2)
        customColumns.append(band.custom.mid(index, 2));
    const auto customWant = [&](const QList<TextWatermarkRef> &column) {
        double widest = 0;
        for (const TextWatermarkRef &text : column)
            widest = std::max(widest, text->text.isEmpty() ? band.emptyTextRoom : naturalWidth(*text));
        return widest;
    };
    const double available = band.frameWidth - 2 * band.margin - columnGap - (hasMiddle ? dividerGap : 0) - logoWidth -
                             columnGap * double(customColumns.size());
    QList<double> wants = {columnWant(band.left), columnWant({band.brand}), columnWant(band.right)};
    for (const QList<TextWatermarkRef> &column : std::as_const(customColumns))
        wants.append(customWant(column));
    const QList<double> rooms = fairShares(wants, available);
    const double leftWidth = fitColumn(band.left, rooms[0]);
    const double brandWidth = fitColumn({band.brand}, rooms[1]) + logoWidth;
    const double right = band.frameWidth - band.margin - fitColumn(band.right, rooms[2]);

    const auto centredY = [&](double height) { return band.top + (band.height - height) / 2; };
    const auto textHeight = [](const TextWatermarkRef &text) {
        return text ? measureText(text->text, text->textStyle).height() : 0.0;
    };
    const auto placeLines = [&](const QList<TextWatermarkRef> &lines, bool centred, double x) {
        for (qsizetype index = 0; index < lines.size(); ++index) {
            const bool alone = centred && index == 0;
            placeItem(lines[index], QPointF(x, alone ? centredY(textHeight(lines[index])) : band.rows.value(index)));
        }
    };
    placeLines(band.left, band.leftCentred, band.margin);
    // Each column of custom texts after the left column (or the one before
    // it): on the rows of the texts, one alone in the middle as the model
    // without a lens is.
    double customLeft = band.margin + leftWidth;
    for (qsizetype index = 0; index < customColumns.size(); ++index) {
        const QList<TextWatermarkRef> &column = customColumns[index];
        customLeft += (customLeft > band.margin ? columnGap : 0);
        double width = 0;
        for (const TextWatermarkRef &text : column)
            width = std::max(width, text->text.isEmpty() ? std::min(band.emptyTextRoom, rooms[3 + index])
                                                         : fitInto(*text, rooms[3 + index]));
        if (column.size() == 1) {
            placeItem(column[0], QPointF(customLeft, centredY(textHeight(column[0]))));
        } else {
            placeItem(column[0], QPointF(customLeft, band.rows[0]));
            placeItem(column[1], QPointF(customLeft, band.rows[1]));
        }
        customLeft += width;
    }
    placeLines(band.right, band.rightCentred, right);
    const double middleRight = right - dividerGap;
    placeItem(band.brand, QPointF(middleRight - brandWidth, centredY(textHeight(band.brand))));
    placeItem(band.logo, QPointF(middleRight - band.logoSize.width(), centredY(band.logoSize.height())));
    // The divider goes back beside the right column unless the user dragged it.
    if (band.line && !band.line->movedByUser)
        band.line->position = QPointF(right - u, band.top + u);
}

// A logo item for the logo resized to height; without image data the item is
// empty (no bytes, size 0).
LogoPaintInfoRef logoPaintInfoOfHeight(const CammeraLogoRef &logo, double height)
{
    auto info = std::make_shared<LogoPaintInfo>();
    info->logo = logo;
    const std::optional<QByteArray> data = logoImageData(logo);
    if (!data)
        return info;
    if (resizeLogoInto(*info, *data, height))
        info->standardHeight = info->height;
    return info;
}

// The logo item of a frame: the previous one, when it shows the same logo,
// with its image made anew (the logo's image may have been replaced), else a
// new one. Either keeps the place and scale the user gave the previous one.
// Null when the logo has no image that can be drawn.
LogoPaintInfoRef logoItemFor(const LogoPaintInfoRef &previous, const CammeraLogoRef &logo, double height)
{
    const LogoPaintInfoRef fresh = logoPaintInfoOfHeight(logo, height);
    if (fresh->imageBytes.isEmpty())
        return nullptr;
    if (!previous)
        return fresh;
    const bool sameLogo = previous->logo && previous->logo->value == logo->value &&
                          previous->logo->assetPath == logo->assetPath && previous->logo->isCustom == logo->isCustom;
    // The same item stays: a view (a drag under way) still holds it.
    const LogoPaintInfoRef item = sameLogo ? previous : fresh;
    if (sameLogo) {
        item->logo = logo;
        item->imageBytes = fresh->imageBytes;
        item->width = fresh->width;
        item->height = fresh->height;
        item->standardHeight = fresh->standardHeight;
    } else {
        item->position = previous->position;
        item->scale = previous->scale;
        item->movedByUser = previous->movedByUser;
        item->styledByUser = previous->styledByUser;
        item->sizedByUser = previous->sizedByUser;
        item->laidOutAt = previous->laidOutAt;
        item->isSelected = previous->isSelected;
    }
    if (item->scale != 1)
        reGenerateLogoInfo(item);
    return item;
}

// The divider of a band: the previous item, drawn anew, keeps its place.
LineInfoRef dividerFor(const LineInfoRef &previous, double unit, double barHeight, double gap, QRgb colour)
{
    const LineInfoRef line = dividerLine(unit, barHeight, gap, colour);
    if (!previous)
        return line;
    previous->imageBytes = line->imageBytes;
    previous->width = line->width;
    previous->height = line->height;
    return previous;
}

} // namespace

TextWatermarkRef getTextWatermarkListByKey(const QList<TextWatermarkRef> &list, const QString &key)
{
    for (const TextWatermarkRef &item : list) {
        if (item->key == key)
            return item;
    }
    return nullptr;
}

TextWatermarkRef removeTextWatermarkByKey(QList<TextWatermarkRef> &list, const QString &key)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i]->key == key)
            return list.takeAt(i);
    }
    return nullptr;
}

void initTemplateTextAndLogo(ImageDetailInfo &item, const CammeraLogoRef &logo, const TextLayoutSpec &layout,
                             int frameWidth, int bandTop, int bandHeight, BorderSettingInfo &border)
{
    TemplateSettingInfo &settings = item.templateSettingInfo;
    const double d = bandHeight;
    const double u = d / layout.unitPerBand;
    const double bandBottom = bandTop + d;
    const double margin = 0.025 * frameWidth;
    const double row1 = bandTop + u + u / 6;
    const double row2 = bandBottom - (u + u / 6) - u;
    const auto style = [&](const QString &name) { return layoutStyle(layout, name, u); };
    QList<TextWatermarkRef> &texts = settings.textWatermarkList;

    // Made at the band's first layout; placed (with every item the user has
    // not placed himself) by placeBandItems below.
    const auto makeText = [&](const QString &key, const TextStyle &textStyle, const QString &text) {
        refreshOrCreate(texts, key, text, [&] {
            return std::make_shared<TextWatermark>(key, textStyle, text, QPointF(margin, row1));
        });
        return getTextWatermarkListByKey(texts, key);
    };
    // A side's lines; its first alone in the middle of the band, in its own
    // style, when it is the only line or the lines below it are empty.
    const auto makeSide = [&](const TextSlotSpec &slot, bool &centred) {
        QList<TextWatermarkRef> lines;
        QStringList composed;
        for (const TextLineSpec &line : slot.lines)
            composed.append(composedText(line.items.first().pattern, border));
        const bool restEmpty = std::all_of(composed.begin() + std::min<qsizetype>(1, composed.size()), composed.end(),
                                           [](const QString &text) { return text.isEmpty(); });
        centred = !slot.lines.isEmpty() && (slot.lines.size() == 1 || (restEmpty && !slot.lines[0].aloneStyle.isEmpty()));
        for (qsizetype index = 0; index < slot.lines.size(); ++index) {
            const TextLineSpec &line = slot.lines[index];
            const bool alone = centred && index == 0 && !line.aloneStyle.isEmpty();
            lines.append(makeText(patternKey(line.items.first().pattern),
                                  style(alone ? line.aloneStyle : line.items.first().style), composed[index]));
        }
        return lines;
    };

    BandItems band;
    band.top = bandTop;
    band.height = d;
    band.unit = u;
    band.margin = margin;
    band.frameWidth = frameWidth;
    band.rows = {row1, row2};
    band.left = makeSide(layout.left, band.leftCentred);
    band.right = makeSide(layout.right, band.rightCentred);
    // Custom texts (a place name among them) are laid out with the band's
    // texts, at every layout, so that one whose text grows (a place name
    // arriving) never runs into another item; one the user placed stays.
    layOutCustomTexts(texts, border, style(layout.customStyle), u, [&](QSizeF) { return QPointF(margin, row1); });
    band.emptyTextRoom = 6 * u;
    for (const CustomTextRef &custom : border.customTextList) {
        if (const TextWatermarkRef text = getTextWatermarkListByKey(texts, custom->key());
            text && laidOutByFrame(*text))
            band.custom.append(text);
    }
    if (logo) {
        // A logo whose image cannot be read is drawn as "Others" is: its brand
        // as text; so is every logo where the template writes the brand.
        LogoPaintInfoRef logoItem;
        if (layout.logo && logo->value.toLower() != BorderSettingInfo::kNoLogo.toLower())
            logoItem = logoItemFor(settings.logoPaintInfoList.value(0), logo, logoHeight(*logo, frameWidth, d));
        if (!logoItem) {
            settings.logoPaintInfoList = {};
            if (layout.brand)
                band.brand = makeText(FrameTextKey::cameraBrand, style(layout.brandStyle), border.cameraBrand);
            else
                removeTextWatermarkByKey(texts, FrameTextKey::cameraBrand);
        } else {
            removeTextWatermarkByKey(texts, FrameTextKey::cameraBrand);
            settings.logoPaintInfoList = {logoItem};
            band.logo = logoItem;
            const double height = logoHeight(*logo, frameWidth, d);
            const double aspect = logoItem->height > 0 ? logoItem->width / logoItem->height : 0;
            band.logoSize = QSizeF(height * aspect, height);
        }
        // The divider parts the texts of the left and the right: with either
        // side empty (a photo without exposure data) it would stand alone.
        const auto anyText = [](const QList<TextWatermarkRef> &texts) {
            return std::ranges::any_of(texts,
                                       [](const TextWatermarkRef &t) { return t && !t->text.trimmed().isEmpty(); });
        };
        const bool leftSide = band.logo || anyText({band.brand}) || anyText(band.left) || anyText(band.custom);
        const bool rightSide = anyText(band.right);
        band.line = layout.divider && leftSide && rightSide
                        ? dividerFor(settings.lineInfoList.value(0), u, d, 2 * u, layout.dividerColour.rgba())
                        : nullptr;
        settings.lineInfoList = band.line ? QList<LineInfoRef>{band.line} : QList<LineInfoRef>{};
    }
    placeBandItems(band);
}

void createImageWithTextForBlurBackgroud(const TextLayoutSpec &layout, const CammeraLogoRef &logo, int frameWidth,
                                         int bandTop, int bandHeight, ImageDetailInfo &item)
{
    TemplateSettingInfo &settings = item.templateSettingInfo;
    const BorderSettingInfo &border = item.borderSettingInfo;
    const double u = bandHeight / layout.unitPerBand;
    const double frameHeight = bandTop + bandHeight;
    const double margin = 0.025 * frameWidth;
    const double room = frameWidth - 2 * margin;
    const auto style = [&](const QString &name) { return layoutStyle(layout, name, u); };
    const auto shown = [&](const TextLineSpec &line) {
        switch (line.shownBy) {
        case LineSwitch::lensParameters:
            return settings.gaussOptionIsDisplayLensParameters;
        case LineSwitch::shootingDate:
            return settings.gaussOptionIsShootDateTime;
        case LineSwitch::none:
            break;
        }
        return true;
    };
    QList<TextLineSpec> lines;
    for (const TextLineSpec &line : layout.centre.lines) {
        if (shown(line))
            lines.append(line);
    }

    // Rows are set by the sizes of their first texts as laid out, before any
    // is fitted; three lines or more are set closer.
    const auto rowHeight = [&](const TextLineSpec &line) {
        if (line.items.isEmpty())
            return layout.logoHeight * u;
        return measureText(composedText(line.items.first().pattern, border), style(line.items.first().style)).height();
    };
    const bool close = lines.size() >= 3;
    const double k = close ? 0.3 : 0.5;
    QList<double> rows;
    double y = bandTop + (close ? 0.8 * u : 1.5 * u);
    for (const TextLineSpec &line : std::as_const(lines)) {
        rows.append(y);
        y += rowHeight(line) + k * u;
    }

    QList<TextWatermarkRef> &texts = settings.textWatermarkList;
    const auto makeText = [&](const QString &key, const TextStyle &textStyle, const QString &text, double at) {
        refreshOrCreate(texts, key, text,
                        [&] { return std::make_shared<TextWatermark>(key, textStyle, text, QPointF(margin, at)); });
        return getTextWatermarkListByKey(texts, key);
    };
    QList<QList<TextWatermarkRef>> rowItems;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        QList<TextWatermarkRef> row;
        for (const TextItemSpec &spec : lines[index].items)
            row.append(makeText(patternKey(spec.pattern), style(spec.style), composedText(spec.pattern, border), rows[index]));
        rowItems.append(row);
    }
    // The texts of lines switched off leave the frame.
    for (const TextLineSpec &line : layout.centre.lines) {
        if (shown(line))
            continue;
        for (const TextItemSpec &spec : line.items)
            removeTextWatermarkByKey(texts, patternKey(spec.pattern));
    }

    // The texts of a row centred together (one alone, as for a photo without
    // a maker, by itself).
    const auto centreRow = [&](const QList<TextWatermarkRef> &row, double at, double height) {
        QList<TextWatermarkRef> placed;
        QList<double> wants;
        for (const TextWatermarkRef &text : row) {
            if (!text || !laidOutByFrame(*text))
                continue;
            if (text->text.isEmpty()) {
                // Nothing to show: it waits in the middle of its row, taking no room.
                text->textStyle = unfittedStyle(*text);
                placeItem(text, QPointF(frameWidth / 2.0, at));
                continue;
            }
            placed.append(text);
            wants.append(naturalWidth(*text));
        }
        const auto gapAfter = [&](qsizetype index) { return index + 1 < placed.size() ? 1.2 * u : 0.0; };
        double gaps = 0;
        for (qsizetype index = 0; index < placed.size(); ++index)
            gaps += gapAfter(index);
        const QList<double> rooms = fairShares(wants, room - gaps);
        QList<double> widths;
        for (qsizetype index = 0; index < placed.size(); ++index)
            widths.append(fitInto(*placed[index], rooms[index]));
        double total = gaps;
        for (const double width : std::as_const(widths))
            total += width;
        double x = (frameWidth - total) / 2;
        for (qsizetype index = 0; index < placed.size(); ++index) {
            const double textHeight = measureText(placed[index]->text, placed[index]->textStyle).height();
            placeItem(placed[index], QPointF(x, at + (height - textHeight) / 2));
            x += widths[index] + gapAfter(index);
        }
    };
    bool logoPlaced = false;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        if (lines[index].logo && logo && !logoPlaced) {
            // The row's height; a wide logo is lower, never wider than a
            // sixth of the frame.
            const double height = layout.logoHeight * u;
            const double drawnHeight = logoHeight(*logo, frameWidth, height / 0.8);
            LogoPaintInfoRef logoItem;
            if (logo->value.toLower() != BorderSettingInfo::kNoLogo.toLower())
                logoItem = logoItemFor(settings.logoPaintInfoList.value(0), logo, drawnHeight);
            if (logoItem) {
                removeTextWatermarkByKey(texts, FrameTextKey::cameraBrand);
                settings.logoPaintInfoList = {logoItem};
                const double aspect = logoItem->height > 0 ? double(logoItem->width) / logoItem->height : 0;
                placeItem(logoItem, QPointF((frameWidth - drawnHeight * aspect) / 2,
                                            rows[index] + (height - drawnHeight) / 2));
            } else {
                settings.logoPaintInfoList = {};
                const TextWatermarkRef brand = makeText(
                    FrameTextKey::cameraBrand,
                    style(layout.brandStyle.isEmpty() ? layout.customStyle : layout.brandStyle), border.cameraBrand,
                    rows[index]);
                centreRow({brand}, rows[index], height);
            }
            logoPlaced = true;
            continue;
        }
        centreRow(rowItems[index], rows[index], rowHeight(lines[index]));
    }

    // A new custom text goes below the texts, centred; where the band has no
    // room below them, beside the lowest ones.
    const auto placeBelowTexts = [&](QSizeF size) {
        const double emptyTextRoom = 6 * u;
        size.setWidth(std::max(size.width(), emptyTextRoom));
        double bottom = bandTop;
        for (const TextWatermarkRef &text : std::as_const(texts)) {
            if (text->position.y() >= bandTop)
                bottom = std::max(bottom, text->position.y() + measureText(text->text, text->textStyle).height());
        }
        for (const LogoPaintInfoRef &placedLogo : std::as_const(settings.logoPaintInfoList)) {
            if (placedLogo->position.y() >= bandTop)
                bottom = std::max(bottom, placedLogo->position.y() + placedLogo->height);
        }
        const double at = std::min(bottom + k * u, frameHeight - size.height());
        const double centred = (frameWidth - size.width()) / 2;
        const std::optional<QPointF> free =
            nearestFreePlace(coveredAreas(settings, emptyTextRoom), size, {at}, centred, 0, frameWidth, 1.2 * u);
        return free.value_or(QPointF(centred, at));
    };
    const TextStyle customStyle = style(layout.customStyle);
    layOutCustomTexts(texts, border, customStyle, u, placeBelowTexts);

    // A custom text the layout placed is placed again at every layout, at
    // the size of its text now (a place name arriving makes it longer),
    // fitted into the band's width. While one is placed, it and the ones
    // after it are out of the list: they are neither the lowest texts nor in
    // the way.
    QList<std::pair<qsizetype, TextWatermarkRef>> replaced;
    for (const CustomTextRef &custom : border.customTextList) {
        const TextWatermarkRef text = getTextWatermarkListByKey(texts, custom->key());
        if (text && laidOutByFrame(*text))
            replaced.append({texts.indexOf(text), text});
    }
    std::ranges::sort(replaced, {}, &std::pair<qsizetype, TextWatermarkRef>::first);
    for (auto it = replaced.rbegin(); it != replaced.rend(); ++it)
        texts.removeAt(it->first);
    for (const auto &[index, text] : std::as_const(replaced)) {
        fitInto(*text, room);
        placeItem(text, placeBelowTexts(measureText(text->text, text->textStyle)));
        texts.insert(index, text);
    }
}

LogoPaintInfoRef getLogoPaintInfo(const CammeraLogoRef &logo, int frameWidth, int barHeight)
{
    if (!logo)
        return logoPaintInfoOfHeight(logo, 0);
    return logoPaintInfoOfHeight(logo, logoHeight(*logo, frameWidth, barHeight));
}

LogoPaintInfoRef reGenerateLogoInfo(const LogoPaintInfoRef &info)
{
    if (const std::optional<QByteArray> data = logoImageData(info->logo))
        resizeLogoInto(*info, *data, info->standardHeight * info->scale);
    return info;
}
