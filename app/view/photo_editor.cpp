#include "view/photo_editor.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "common/common_widget.h"
#include "l10n.h"
#include "service/photo_service.h"
#include "utils/file_access.h"
#include "utils/image_decoding.h"
#include "utils/text_layout.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const Logger logger{u"PhotoEditor"_s};

constexpr double kMinimumOverlap = 50;

double clampAxis(double value, double itemExtent, double previewExtent)
{
    if (previewExtent - itemExtent > 0)
        return std::clamp(value, 0.0, previewExtent - itemExtent);
    return std::clamp(value, kMinimumOverlap - itemExtent, previewExtent - kMinimumOverlap);
}

} // namespace

QPointF clampedItemPosition(QPointF position, QPointF movement, QSizeF itemSize, QSizeF previewSize)
{
    if (previewSize.isEmpty())
        return position;
    return {clampAxis(position.x() + movement.x(), itemSize.width(), previewSize.width()),
            clampAxis(position.y() + movement.y(), itemSize.height(), previewSize.height())};
}

CustomMovedWidget::CustomMovedWidget(DrawComponentRef item, QSizeF size, bool selectable, QSizeF previewSize,
                                     QPointF origin)
    : _item(std::move(item)), _size(size), _selectable(selectable), _previewSize(previewSize), _origin(origin)
{
    setAcceptHoverEvents(true);
    setCursor(Qt::SizeAllCursor);
    setZValue(1);
    setPos(_origin + _item->position);
    _loadImage();
    _frameColor = _targetFrameColor();
    _frameFade.setDuration(200);
    QObject::connect(&_frameFade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _frameColor = value.value<QColor>();
        update();
    });
}

QColor CustomMovedWidget::_targetFrameColor() const
{
    if (_selectable && _item->isSelected)
        return QColor::fromRgba(0xFFFF0009);
    if (_hovered)
        return QColor::fromRgba(0xFF04E3F7);
    return QColor(4, 227, 247, 0);
}

void CustomMovedWidget::_fadeFrame()
{
    const QColor target = _targetFrameColor();
    if (target == _frameColor && _frameFade.state() != QAbstractAnimation::Running)
        return;
    _frameFade.stop();
    _frameFade.setStartValue(_frameColor);
    _frameFade.setEndValue(target);
    _frameFade.start();
}

void CustomMovedWidget::_loadImage()
{
    if (auto logo = std::dynamic_pointer_cast<LogoPaintInfo>(_item))
        _image = decodeImage(logo->imageBytes, ImageFormat::png);
    else if (auto line = std::dynamic_pointer_cast<LineInfo>(_item))
        _image = decodeImage(line->imageBytes, ImageFormat::png);
}

void CustomMovedWidget::resync(QSizeF size)
{
    prepareGeometryChange();
    _size = size;
    _loadImage();
    setPos(_origin + _item->position);
    _fadeFrame();
    update();
}

QRectF CustomMovedWidget::boundingRect() const
{
    return QRectF(QPointF(0, 0), _size).adjusted(-1, -1, 1, 1);
}

void CustomMovedWidget::_paintContent(QPainter &painter) const
{
    if (auto text = std::dynamic_pointer_cast<TextWatermark>(_item)) {
        paintText(painter, text->text, text->textStyle, QPointF(0, 0));
        return;
    }
    if (!_image.isNull())
        painter.drawImage(QRectF(QPointF(0, 0), _size), _image);
}

void CustomMovedWidget::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    _paintContent(*painter);
    if (_frameColor.alpha() > 0) {
        // Two screen pixels whatever the zoom (a cosmetic pen), drawn just
        // inside the item so that it stays within the bounding rectangle.
        QPen pen(_frameColor, 2);
        pen.setCosmetic(true);
        pen.setJoinStyle(Qt::MiterJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        const double scale = std::max(1e-6, std::abs(painter->worldTransform().m11()));
        const double inset = std::min({1 / scale, _size.width() / 2, _size.height() / 2});
        painter->drawRect(QRectF(QPointF(0, 0), _size).adjusted(inset, inset, -inset, -inset));
    }
}

void CustomMovedWidget::dragBy(QPointF movement)
{
    if (onMove)
        onMove(clampedItemPosition(_item->position, movement, _size, _previewSize));
    setPos(_origin + _item->position);
}

void CustomMovedWidget::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
    _dragging = false;
    if (_selectable)
        emit clicked(_item);
}

void CustomMovedWidget::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!_dragging) {
        _dragging = true;
        if (onDragStart)
            onDragStart();
    }
    // Scene coordinates are preview pixels: the view's scale is already undone.
    dragBy(event->scenePos() - event->lastScenePos());
}

void CustomMovedWidget::hoverEnterEvent(QGraphicsSceneHoverEvent *)
{
    _hovered = true;
    _fadeFrame();
}

void CustomMovedWidget::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    _hovered = false;
    _fadeFrame();
}

PhotoEditor::PhotoEditor(PhotoService &service, QWidget *parent)
    : QWidget(parent), _service(service), _scene(new QGraphicsScene(this)),
      _view(new ZoomableImageWidget(_scene, this)), _zoomLabel(new QLabel(this)),
      _fitLabel(new QLabel(S::current().fit(), this)), _content(new QWidget(this))
{
    setObjectName(u"PhotoEditor"_s);
    _content->setObjectName(u"editorContent"_s);
    _content->setAttribute(Qt::WA_StyledBackground);
    _fitLabel->setObjectName(u"fitLabel"_s);
    _fitLabel->setCursor(Qt::PointingHandCursor);
    _zoomLabel->setObjectName(u"zoomLabel"_s);
    const QColor iconColor = QColor::fromRgba(theme::kLightGrey);
    _undo = new IconWithHoverEffect(IconWithHoverEffect::Glyph::undo, iconColor, 16, {3, 3, 3, 3});
    _undo->setObjectName(u"undoButton"_s);
    _undo->setToolTip(QKeySequence(QKeySequence::Undo).toString(QKeySequence::NativeText));
    _redo = new IconWithHoverEffect(IconWithHoverEffect::Glyph::redo, iconColor, 16, {3, 3, 3, 3});
    _redo->setObjectName(u"redoButton"_s);
    _redo->setToolTip(u"Ctrl+Shift+Z, Ctrl+Y"_s);
    connect(_undo, &IconWithHoverEffect::tapped, this, [this] { _service.undoEdit(); });
    connect(_redo, &IconWithHoverEffect::tapped, this, [this] { _service.redoEdit(); });
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(10, 0, 10, 0);
    bar->addWidget(_undo);
    bar->addWidget(_redo);
    bar->addStretch();
    bar->addWidget(_fitLabel);
    bar->addSpacing(10);
    bar->addWidget(_zoomLabel);
    bar->addStretch();
    // Balances the undo and redo icons so that Fit and the zoom stay centred.
    bar->addSpacing(_undo->width() + _redo->width());
    auto *barWidget = new QWidget(_content);
    barWidget->setFixedHeight(40);
    barWidget->setLayout(bar);

    auto *contentLayout = new QVBoxLayout(_content);
    contentLayout->setContentsMargins(1, 1, 1, 1);
    contentLayout->setSpacing(0);
    contentLayout->addWidget(_view, 1);
    contentLayout->addWidget(barWidget);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_content);

    connect(_view, &ZoomableImageWidget::scaleChanged, this,
            [this](double scale) { _zoomLabel->setText(QString::number(std::round(scale * 100)) + u'%'); });
    connect(_view, &ZoomableImageWidget::emptyAreaClicked, this, &PhotoEditor::_clearSelection);
    connect(&_service, &PhotoService::selectionChanged, this, &PhotoEditor::_refresh);
    connect(&_service, &PhotoService::previewChanged, this, &PhotoEditor::_refresh);
    connect(&_service, &PhotoService::photoChanged, this, &PhotoEditor::_rebuildOverlays);
    connect(&_service, &PhotoService::itemsRestyled, this, &PhotoEditor::_rebuildOverlays);
    connect(&_service, &PhotoService::historyChanged, this, &PhotoEditor::_refreshHistoryButtons);
    _refresh();
}

void PhotoEditor::_refreshHistoryButtons()
{
    const ImageDetailInfoRef &item = _service.currentItem;
    _undo->setEnabled(_service.editHistory.canUndo(item));
    _redo->setEnabled(_service.editHistory.canRedo(item));
}

void PhotoEditor::fit()
{
    _view->fit();
}

void PhotoEditor::mousePressEvent(QMouseEvent *event)
{
    if (_fitLabel->geometry().contains(_fitLabel->parentWidget()->mapFrom(this, event->position().toPoint())))
        fit();
    else
        _clearSelection();
}

void PhotoEditor::_clearSelection()
{
    const auto item = _service.selectedPhoto();
    if (!item)
        return;
    logger.fine(u"Clear selected DrawComponent"_s);
    _service.selectItem(nullptr);
}

void PhotoEditor::_refresh()
{
    _refreshHistoryButtons();
    const auto item = _service.selectedPhoto();
    _content->setVisible(item != nullptr);
    if (!item)
        return;
    QByteArray previewBytes;
    QString previewFile;
    const QString failure = _service.templateImageBytes ? QString() : _service.previewError;
    if (_service.templateImageBytes) {
        previewBytes = *_service.templateImageBytes;
    } else if (!failure.isEmpty()) {
        // A photo that cannot be framed shows no picture at all, only why.
    } else if (item->file == _shownFile) {
        // Shown from this file already: no second read and decode.
        previewBytes = _shownPreview;
        previewFile = _shownFile;
    } else {
        previewBytes = readRegularFile(item->file, kMaxPhotoFileBytes).bytes;
        previewFile = item->file;
    }
    _shownFile = previewFile;
    const bool failureChanged = failure != _shownFailure;
    _shownFailure = failure;
    if (!previewBytes.isSharedWith(_shownPreview) || _scene->items().isEmpty() || failureChanged) {
        _shownPreview = previewBytes;
        _scene->clear();
        _overlays.clear();
        _preview = nullptr;
        _noFile = nullptr;
        // A framed preview is upright already; the photo itself (the frame
        // hidden) may still be turned by its EXIF orientation.
        const QImage image = decodeUprightImage(previewBytes, ImageFormat::jpeg);
        if (image.isNull()) {
            _previewSize = {};
            _noFile = _scene->addText(failure.isEmpty() ? S::current().noFileSelected()
                                                        : S::current().messageFailed() + u'\n' + failure);
            _noFile->setDefaultTextColor(QColor::fromRgba(0xFFD2D2D2));
            _scene->setSceneRect(_noFile->boundingRect());
        } else {
            _previewSize = image.size();
            _preview = _scene->addPixmap(QPixmap::fromImage(image));
            _preview->setPos(kCanvasPadding, kCanvasPadding);
            _preview->setTransformationMode(Qt::SmoothTransformation);
            _scene->setSceneRect(QRectF(0, 0, image.width() + 2 * kCanvasPadding, image.height() + 2 * kCanvasPadding));
        }
        _view->refit();
    }
    _rebuildOverlays();
}

namespace {

QSizeF itemSizeOf(const DrawComponentRef &component)
{
    if (auto text = std::dynamic_pointer_cast<TextWatermark>(component))
        return measureText(text->text, text->textStyle);
    if (auto logo = std::dynamic_pointer_cast<LogoPaintInfo>(component))
        return {logo->width, logo->height};
    if (auto line = std::dynamic_pointer_cast<LineInfo>(component))
        return {line->width, line->height};
    return {};
}

} // namespace

void PhotoEditor::_rebuildOverlays()
{
    const auto item = _service.selectedPhoto();
    QList<DrawComponentRef> components;
    if (item && _preview && item->templateSettingInfo.showTemplateTextAndLogo) {
        const TemplateSettingInfo &settings = item->templateSettingInfo;
        for (const TextWatermarkRef &text : settings.textWatermarkList)
            components.append(text);
        for (const LogoPaintInfoRef &logo : settings.logoPaintInfoList)
            components.append(logo);
        for (const LineInfoRef &line : settings.lineInfoList)
            components.append(line);
    }
    // The same items: only their places, sizes and frames change. Keeping the
    // overlays keeps a press that is turning into a drag.
    const bool sameItems = components.size() == _overlays.size() &&
                           std::equal(components.cbegin(), components.cend(), _overlays.cbegin(),
                                      [](const DrawComponentRef &c, CustomMovedWidget *o) { return c == o->item(); });
    if (sameItems) {
        for (CustomMovedWidget *overlay : std::as_const(_overlays))
            overlay->resync(itemSizeOf(overlay->item()));
        return;
    }
    for (CustomMovedWidget *overlay : std::as_const(_overlays)) {
        _scene->removeItem(overlay);
        overlay->deleteLater();
    }
    _overlays.clear();
    const QPointF origin(kCanvasPadding, kCanvasPadding);
    for (const DrawComponentRef &component : components) {
        const bool selectable = component->type() != WaterMarkerTypeEnum::line;
        auto *overlay = new CustomMovedWidget(component, itemSizeOf(component), selectable, _previewSize, origin);
        overlay->onDragStart = [this] { _service.startItemDrag(); };
        overlay->onMove = [this, item = component.get()](QPointF position) { _service.moveItem(item, position); };
        connect(overlay, &CustomMovedWidget::clicked, this,
                [this](const DrawComponentRef &chosen) { _service.selectItem(chosen.get()); });
        _scene->addItem(overlay);
        _overlays.append(overlay);
    }
}
