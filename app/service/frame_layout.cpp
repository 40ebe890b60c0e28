#include "service/frame_layout.h"

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QSet>
#include <QPainter>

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

constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kDarkGrey = 0xFF2E2E2E;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kLineColour = 0xFF5A5A5A;

TextStyle layoutStyle(QRgb color, double size, int weight, FontPosture posture = FontPosture::normal)
{
    TextStyle style;
    style.color = QColor::fromRgba(color);
    style.fontFamily = kLayoutFontFamily;
    style.fontSize = size;
    style.fontWeight = weight;
    style.fontPosture = posture;
    style.height = 1.0;
    return style;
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

DividerRaster drawDivider(double unit, double barHeight, double gap)
{
    const double stroke = unit / 12;
    const double length = std::abs(barHeight - gap);
    QImage canvas(int(std::ceil(stroke)), int(std::ceil(length + stroke)), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor::fromRgba(kLineColour), stroke, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(QPointF(0, 0), QPointF(0, barHeight - gap));
    }
    return {encodePng(canvas), canvas.width(), canvas.height()};
}

// Divider rasters by band size: every layout of a frame (each keystroke in a
// text) draws the same line, so it is drawn and encoded once per size.
class DividerCache {
public:
    DividerRaster raster(double unit, double barHeight, double gap)
    {
        const Key key{unit, barHeight, gap};
        QMutexLocker lock(&_lock);
        if (const auto known = _rasters.find(key); known != _rasters.end())
            return known->second;
        if (_rasters.size() >= kCapacity)
            _rasters.clear();
        return _rasters.emplace(key, drawDivider(unit, barHeight, gap)).first->second;
    }

private:
    using Key = std::tuple<double, double, double>;
    static constexpr std::size_t kCapacity = 64;

    QMutex _lock;
    std::map<Key, DividerRaster> _rasters;
};

LineInfoRef dividerLine(double unit, double barHeight, double gap)
{
    static DividerCache cache;
    const DividerRaster raster = cache.raster(unit, barHeight, gap);
    auto line = std::make_shared<LineInfo>();
    line->imageBytes = raster.png;
    line->width = raster.width;
    line->height = raster.height;
    return line;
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

void initTemplateTextAndLogo(ImageDetailInfo &item, const CammeraLogoRef &logo, int frameWidth, int bandBottom,
                             int barHeight, BorderSettingInfo &border)
{
    TemplateSettingInfo &settings = item.templateSettingInfo;
    const auto &option = settings.selectTemplateOption;
    const FrameTemplateInfo *frameTemplate = option ? findFrameTemplate(option->value) : nullptr;
    if (!frameTemplate || frameTemplate->textLayout != FrameTextLayout::band) {
        return;
    }
    const double d = barHeight;
    const double u = d / 5;
    const double bandTop = bandBottom - d;
    const double margin = 0.025 * frameWidth;
    const double row1 = bandTop + u + u / 6;
    const double row2 = bandBottom - (u + u / 6) - u;

    const TextStyle brandStyle = layoutStyle(kBlack, 1.7 * u, 700);
    const TextStyle modelStyle = layoutStyle(kBlack, 1.2 * u, 700);
    const TextStyle largeModelStyle = layoutStyle(kBlack, 1.4 * u, 700);
    const TextStyle rightStyle = layoutStyle(kBlack, u, 700);
    const TextStyle smallStyle = layoutStyle(kDarkGrey, u, 400);
    QList<TextWatermarkRef> &texts = settings.textWatermarkList;

    refreshOrCreate(texts, FrameTextKey::cameraModel, border.cameraModel, [&] {
        if (border.lensModel.isEmpty()) {
            const double height = measureText(border.cameraModel, largeModelStyle, frameWidth).height();
            return std::make_shared<TextWatermark>(FrameTextKey::cameraModel, largeModelStyle, border.cameraModel,
                                                   QPointF(margin, bandTop + (d - height) / 2));
        }
        return std::make_shared<TextWatermark>(FrameTextKey::cameraModel, modelStyle, border.cameraModel, QPointF(margin, row1));
    });
    refreshOrCreate(texts, FrameTextKey::lensModel, border.lensModel, [&] {
        return std::make_shared<TextWatermark>(FrameTextKey::lensModel, smallStyle, border.lensModel, QPointF(margin, row2));
    });

    const QString rightInfo = border.getRightInfo();
    const double blockWidth = std::max(measureText(rightInfo, rightStyle, frameWidth).width(),
                                       measureText(border.shootDateTime, smallStyle, frameWidth).width());
    const double right = frameWidth - blockWidth - margin;
    refreshOrCreate(texts, FrameTextKey::rightInfo, rightInfo, [&] {
        return std::make_shared<TextWatermark>(FrameTextKey::rightInfo, rightStyle, rightInfo, QPointF(right, row1));
    });
    refreshOrCreate(texts, FrameTextKey::shootDateTime, border.shootDateTime, [&] {
        return std::make_shared<TextWatermark>(FrameTextKey::shootDateTime, smallStyle, border.shootDateTime,
                                               QPointF(right, row2));
    });

    // A new custom text goes into the band, on the rows of its texts, where
    // no other item is; the band's centre when every place is taken.
    const double emptyTextRoom = 6 * u;
    const auto placeInBand = [&](QSizeF size) {
        size.setWidth(std::max(size.width(), emptyTextRoom));
        const std::optional<QPointF> free = nearestFreePlace(coveredAreas(settings, emptyTextRoom), size, {row1, row2},
                                                             margin, margin, frameWidth - margin, 2 * u);
        return free.value_or(
            QPointF(std::max(0.0, (frameWidth - size.width()) / 2), bandTop + (d - size.height()) / 2));
    };
    if (!logo) {
        layOutCustomTexts(texts, border, smallStyle, u, placeInBand);
        return;
    }
    const double gap = 2 * u;
    // A logo whose image cannot be read is drawn as "Others" is: its brand as text.
    LogoPaintInfoRef logoItem;
    if (logo->value.toLower() != BorderSettingInfo::kNoLogo.toLower()) {
        logoItem = getLogoPaintInfo(logo, frameWidth, barHeight);
        if (logoItem->imageBytes.isEmpty())
            logoItem = nullptr;
    }
    if (!logoItem) {
        settings.logoPaintInfoList = {};
        refreshOrCreate(texts, FrameTextKey::cameraBrand, border.cameraBrand, [&] {
            const QSizeF size = measureText(border.cameraBrand, brandStyle, frameWidth);
            return std::make_shared<TextWatermark>(
                FrameTextKey::cameraBrand, brandStyle, border.cameraBrand,
                QPointF(right - gap - size.width(), bandTop + (d - size.height()) / 2));
        });
    } else {
        removeTextWatermarkByKey(texts, FrameTextKey::cameraBrand);
        const double v = logoHeight(*logo, frameWidth, barHeight);
        const double aspect = logoItem->height > 0 ? logoItem->width / logoItem->height : 0;
        logoItem->position = QPointF(right - gap - v * aspect, bandTop + (d - v) / 2);
        settings.logoPaintInfoList = {logoItem};
    }
    LineInfoRef line = dividerLine(u, d, gap);
    line->position = QPointF(right - u, bandTop + u);
    settings.lineInfoList = {line};
    layOutCustomTexts(texts, border, smallStyle, u, placeInBand);
}

void createImageWithTextForBlurBackgroud(int frameWidth, int band, int frameHeight, ImageDetailInfo &item)
{
    TemplateSettingInfo &settings = item.templateSettingInfo;
    const BorderSettingInfo &border = item.borderSettingInfo;
    const bool lensOn = settings.gaussOptionIsDisplayLensParameters;
    const bool dateOn = settings.gaussOptionIsShootDateTime;
    const double u = band / 6.0;
    const double bandTop = frameHeight - band;

    const TextStyle brandStyle = layoutStyle(kWhite, 1.8 * u, 700, FontPosture::italic);
    const TextStyle modelStyle = layoutStyle(kWhite, 1.5 * u, 400);
    const TextStyle smallStyle = layoutStyle(kWhite, u, 400);

    const QString rightInfo = border.getRightInfo();
    const QSizeF brand = measureText(border.cameraBrand, brandStyle, frameWidth);
    const QSizeF model = measureText(border.cameraModel, modelStyle, frameWidth);
    const QSizeF right = measureText(rightInfo, smallStyle, frameWidth);
    const double dateWidth = measureText(border.shootDateTime, smallStyle, frameWidth).width();

    const bool bothOn = lensOn && dateOn;
    const double k = bothOn ? 0.3 : 0.5;
    const double firstRow = bothOn ? 0.8 * u : 1.5 * u;
    const double row2 = firstRow + brand.height() + k * u;
    const double row3 = row2 + right.height() + k * u;
    // Brand and model are centred together; one alone (no maker) is centred by itself.
    const double gap = brand.width() > 0 && model.width() > 0 ? 1.2 * u : 0;
    const double brandX = (frameWidth - brand.width() - model.width() - gap) / 2;
    const double modelX = brandX + brand.width() + gap;

    QList<TextWatermarkRef> &texts = settings.textWatermarkList;
    refreshOrCreate(texts, FrameTextKey::cameraBrand, border.cameraBrand, [&] {
        return std::make_shared<TextWatermark>(FrameTextKey::cameraBrand, brandStyle, border.cameraBrand,
                                               QPointF(brandX, bandTop + firstRow));
    });
    refreshOrCreate(texts, FrameTextKey::cameraModel, border.cameraModel, [&] {
        return std::make_shared<TextWatermark>(
            FrameTextKey::cameraModel, modelStyle, border.cameraModel,
            QPointF(modelX, bandTop + firstRow + (brand.height() - model.height()) / 2));
    });
    refreshOrCreate(texts, FrameTextKey::rightInfo, rightInfo, [&] {
        return std::make_shared<TextWatermark>(FrameTextKey::rightInfo, smallStyle, rightInfo,
                                               QPointF((frameWidth - right.width()) / 2, bandTop + row2));
    });
    refreshOrCreate(texts, FrameTextKey::shootDateTime, border.shootDateTime, [&] {
        return std::make_shared<TextWatermark>(FrameTextKey::shootDateTime, smallStyle, border.shootDateTime,
                                               QPointF((frameWidth - dateWidth) / 2, bandTop + (lensOn ? row3 : row2)));
    });
    if (!lensOn)
        removeTextWatermarkByKey(texts, FrameTextKey::rightInfo);
    if (!dateOn)
        removeTextWatermarkByKey(texts, FrameTextKey::shootDateTime);

    // A new custom text goes below the card's texts, centred; where the card
    // has no room below them, beside the lowest ones.
    const auto placeBelowTexts = [&](QSizeF size) {
        const double emptyTextRoom = 6 * u;
        size.setWidth(std::max(size.width(), emptyTextRoom));
        double bottom = bandTop;
        for (const TextWatermarkRef &text : std::as_const(texts)) {
            if (text->position.y() >= bandTop)
                bottom = std::max(bottom, text->position.y() + measureText(text->text, text->textStyle).height());
        }
        const double y = std::min(bottom + k * u, frameHeight - size.height());
        const double centred = (frameWidth - size.width()) / 2;
        const std::optional<QPointF> free =
            nearestFreePlace(coveredAreas(settings, emptyTextRoom), size, {y}, centred, 0, frameWidth, 1.2 * u);
        return free.value_or(QPointF(centred, y));
    };
    layOutCustomTexts(texts, border, smallStyle, u, placeBelowTexts);
}

LogoPaintInfoRef getLogoPaintInfo(const CammeraLogoRef &logo, int frameWidth, int barHeight)
{
    auto info = std::make_shared<LogoPaintInfo>();
    info->logo = logo;
    const std::optional<QByteArray> data = logoImageData(logo);
    if (!data)
        return info;
    if (resizeLogoInto(*info, *data, logoHeight(*logo, frameWidth, barHeight)))
        info->standardHeight = info->height;
    return info;
}

LogoPaintInfoRef reGenerateLogoInfo(const LogoPaintInfoRef &info)
{
    if (const std::optional<QByteArray> data = logoImageData(info->logo))
        resizeLogoInto(*info, *data, info->standardHeight * info->scale);
    return info;
}
