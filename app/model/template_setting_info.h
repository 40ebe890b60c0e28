#pragma once
// The template of one photo's frame, its options and the items laid out on it.

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QString>

#include <memory>
#include <optional>

#include "model/camera_logo_entity.h"
#include "model/common_entity.h"
#include "model/frame_templates.h"
#include "model/frame_texts.h"
#include "model/text_style.h"

enum class WaterMarkerTypeEnum { text, image, line };

QString waterMarkerTypeName(WaterMarkerTypeEnum type); // "WaterMarkerTypeEnum.text"

// An item placed on a frame; its position is its top-left corner in pixels of
// the framed image.
class DrawComponent {
public:
    virtual ~DrawComponent() = default;
    virtual WaterMarkerTypeEnum type() const = 0;

    bool isSelected = false;
    QPointF position;
    // The user dragged it somewhere; a template change would lose that.
    bool movedByUser = false;
    // The user changed its style or scale (a colour alone included).
    bool styledByUser = false;
    // The user changed its size (font, scale, spacing): the layout no longer
    // fits it into its room.
    bool sizedByUser = false;
    // Where the frame's layout last put it: an item found elsewhere has been
    // placed by someone else, and the layout leaves it there.
    std::optional<QPointF> laidOutAt;

protected:
    explicit DrawComponent(QPointF position = {}) : position(position) {}
    DrawComponent(const DrawComponent &) = default;
    DrawComponent &operator=(const DrawComponent &) = default;
};
using DrawComponentRef = std::shared_ptr<DrawComponent>;

class TextWatermark : public DrawComponent {
public:
    static constexpr double kDefaultFontSize = 14;

    TextWatermark(QString key, TextStyle textStyle, QString text, QPointF position = {50, 50});
    WaterMarkerTypeEnum type() const override { return WaterMarkerTypeEnum::text; }

    TextStyle textStyle;
    QString text;
    Qt::LayoutDirection textDirection = Qt::LeftToRight;
    // Font size at scale 1; the style's size is always standardFontSize * scale.
    double standardFontSize;
    double scale = 1;
    // "cameraBrand", "cameraModel", "lensModel", "rightInfo", "shootDateTime",
    // or the decimal id of a custom text.
    QString key;
};
using TextWatermarkRef = std::shared_ptr<TextWatermark>;

class LogoPaintInfo : public DrawComponent {
public:
    WaterMarkerTypeEnum type() const override { return WaterMarkerTypeEnum::image; }

    double width = 0;  // pixel width of imageBytes: the drawn width
    double height = 0; // pixel height of imageBytes
    QByteArray imageBytes;
    double standardHeight = 0; // height at scale 1
    CammeraLogoRef logo;
    double scale = 1;
};
using LogoPaintInfoRef = std::shared_ptr<LogoPaintInfo>;

class LineInfo : public DrawComponent {
public:
    WaterMarkerTypeEnum type() const override { return WaterMarkerTypeEnum::line; }

    double width = 0;
    double height = 0;
    QByteArray imageBytes; // PNG image of the line
};
using LineInfoRef = std::shared_ptr<LineInfo>;

// A template's entry in the template dropdown.
struct TemplateOption : DropdownOption {};

// The template a frame uses and its options, as one value: what "Apply All"
// gives every photo, what a batch run sets and what an undo step restores.
struct TemplateOptions {
    QString templateKey = frameTemplates().first().key();
    bool showTemplateTextAndLogo = true;
    bool gaussOptionIsDisplayLensParameters = true;
    bool gaussOptionIsShootDateTime = false;
    FrameTweaks tweaks;

    bool operator==(const TemplateOptions &) const = default;
};

class TemplateSettingInfo {
public:
    static inline const QString &kTemplateBottomNormal = FrameTemplateKey::bottomNormal;
    static inline const QString &kTemplateAroundBoder = FrameTemplateKey::aroundBoder;
    static inline const QString &kTemplateGaussianBlur = FrameTemplateKey::gaussianBlur;

    TemplateSettingInfo();

    std::optional<TemplateOption> selectTemplateOption;
    QList<TextWatermarkRef> textWatermarkList;
    QList<LogoPaintInfoRef> logoPaintInfoList;
    QList<LineInfoRef> lineInfoList;
    bool gaussOptionIsShootDateTime = false;
    bool gaussOptionIsDisplayLensParameters = true;
    bool showTemplateTextAndLogo = true;
    FrameTweaks tweaks; // the panel's changes to the template's look

    // The templates of the template table, labelled in the current interface language.
    static QList<TemplateOption> getTemplateOptions();

    const QString &selectValue() const { return _selectValue; }
    void initTempateInfo();
    // Stores the key; the option becomes the matching one or none. The item
    // lists are not touched.
    void setSelectTemplateValue(const QString &value);
    TemplateOptions options() const;
    // Takes the template and its options; the item lists are not touched.
    void setOptions(const TemplateOptions &options);
    // Empties the item lists; the options are kept.
    void reset();

    // The selected item, looking through lines, then logos, then texts.
    DrawComponentRef getDrawComponent() const;
    // Clears the selection, then selects item when one is given.
    void selectDrawComponent(const DrawComponentRef &item = nullptr);

private:
    QList<DrawComponentRef> _allItems() const;

    QString _selectValue = frameTemplates().first().key();
};
