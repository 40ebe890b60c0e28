/*
 * Shows the selected photo in a zoomable scene and lets its text, logo and line items be picked
 * and dragged on top of it. Signals of the service and its preview lead to a refresh, which
 * chooses between the preview, a failure text and the thumbnail, and then matches the overlays to
 * the photo's items. Scene units are the framed photo's full-size pixels, shifted by
 * kCanvasPadding, so item positions need no conversion when the zoom changes. A drag runs the
 * other way: the overlay limits the new place, hands it to the service and then shows the position
 * the item holds. Once the view is enlarged beyond the decoded preview, a delayed request lays a
 * sharper piece over the part in view.
 */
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
#include "utils/image_decoding.h"
#include "utils/text_layout.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const Logger logger{u"PhotoEditor"_s};

// Preview pixels that an item as large as the preview, or larger, must keep covering on each axis,
// so that it cannot be dragged out of sight.
constexpr double kMinimumOverlap = 50;

// An item smaller than the preview stays wholly inside: 200 wide on a preview of 1000 may lie from
// 0 to 800. Otherwise it may stick out on both sides: 1200 wide may lie from -1150 to 950, which
// leaves 50 pixels over the preview at either end.
double clampAxis(double value, double itemExtent, double previewExtent)
{
    if (previewExtent - itemExtent > 0)
        return std::clamp(value, 0.0, previewExtent - itemExtent);
    return std::clamp(value, kMinimumOverlap - itemExtent, previewExtent - kMinimumOverlap);
}

} // namespace

QPointF clampedItemPosition(QPointF position, QPointF movement, QSizeF itemSize, QSizeF previewSize)
{
    // Without a preview size there are no limits to apply, so the movement is dropped and the item
    // stays where it is.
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
    // The pictures keep the default Z of 0, so the items stay above a detail pixmap that is added
    // to the scene after them.
    setZValue(1);
    setPos(_origin + _item->position);
    _loadImage();
    // Set directly and not faded, so a newly built overlay of a selected item has its frame from
    // the first paint.
    _frameColor = _targetFrameColor();
    _frameFade.setDuration(200);
    QObject::connect(&_frameFade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _frameColor = value.value<QColor>();
        update();
    });
}

// Selection wins over hovering. The colour for no frame is the hover colour with alpha 0, so
// fading a hover frame in or out changes only its opacity and not its hue.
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
    // The colour alone does not tell: a fade that has just started away from this colour may still
    // show it, and it must be turned round. Only a matching colour with no fade running means
    // there is nothing to do.
    if (target == _frameColor && _frameFade.state() != QAbstractAnimation::Running)
        return;
    _frameFade.stop();
    // Starts from the colour shown now, so a fade reversed halfway does not jump.
    _frameFade.setStartValue(_frameColor);
    _frameFade.setEndValue(target);
    _frameFade.start();
}

// Decodes once for many paints. Text has no image, so _image stays null for it and _paintContent
// draws the text itself.
void CustomMovedWidget::_loadImage()
{
    if (auto logo = std::dynamic_pointer_cast<LogoPaintInfo>(_item))
        _image = decodeImage(logo->imageBytes, ImageFormat::png);
    else if (auto line = std::dynamic_pointer_cast<LineInfo>(_item))
        _image = decodeImage(line->imageBytes, ImageFormat::png);
}

void CustomMovedWidget::resync(QSizeF size)
{
    // Has to come before _size changes: boundingRect() is derived from it, and the scene must
    // learn of the change while the old rectangle still holds.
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
        // m11 is the number of screen pixels per item pixel, so 1 / scale is one screen pixel: at
        // a zoom of 0.25 that is 4 item pixels. The 2-pixel pen reaches one pixel to each side of
        // its line, so this inset keeps it inside. The lower limit avoids a division by zero.
        const double scale = std::max(1e-6, std::abs(painter->worldTransform().m11()));
        const double inset = std::min({1 / scale, _size.width() / 2, _size.height() / 2});
        painter->drawRect(QRectF(QPointF(0, 0), _size).adjusted(inset, inset, -inset, -inset));
    }
}

// The limited position goes to onMove, and the overlay is then placed from the item itself, so it
// shows what was really stored. Without onMove the item keeps its place.
void CustomMovedWidget::dragBy(QPointF movement)
{
    if (onMove)
        onMove(clampedItemPosition(_item->position, movement, _size, _previewSize));
    setPos(_origin + _item->position);
}

void CustomMovedWidget::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // Accepting the press makes this item the mouse grabber, so the moves that follow arrive here
    // and do not go to what lies beneath.
    event->accept();
    _dragging = false;
    if (_selectable)
        emit clicked(_item);
}

void CustomMovedWidget::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    // onDragStart runs once per press, at its first move, so a plain click does not start a drag.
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
      _fitLabel(new QLabel(S::current().fit(), this)),
      _actualPixelsLabel(new QLabel(S::current().actualPixels(), this)), _content(new QWidget(this)),
      _detailDelay(new QTimer(this))
{
    setObjectName(u"PhotoEditor"_s);
    _content->setObjectName(u"editorContent"_s);
    _content->setAttribute(Qt::WA_StyledBackground);
    _fitLabel->setObjectName(u"fitLabel"_s);
    _fitLabel->setCursor(Qt::PointingHandCursor);
    _zoomLabel->setObjectName(u"zoomLabel"_s);
    _actualPixelsLabel->setObjectName(u"actualPixelsLabel"_s);
    _actualPixelsLabel->setCursor(Qt::PointingHandCursor);
    // The view settles (a wheel turn, a drag) before the part in view is decoded.
    _detailDelay->setSingleShot(true);
    _detailDelay->setInterval(60);
    connect(_detailDelay, &QTimer::timeout, this, &PhotoEditor::_requestDetail);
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
    bar->addWidget(_actualPixelsLabel);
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
    // Starting a running timer begins its 60 milliseconds anew, so the decode waits for the last
    // of a series of view changes.
    connect(_view, &ZoomableImageWidget::viewChanged, _detailDelay, qOverload<>(&QTimer::start));
    connect(&_service, &PhotoService::selectionChanged, this, &PhotoEditor::_refresh);
    connect(&_service, &PhotoService::previewChanged, this, &PhotoEditor::_refresh);
    // A first picture of the preview may come before the service announces it.
    connect(&_service.preview(), &PhotoPreview::changed, this, &PhotoEditor::_refresh);
    // These two leave the picture alone and only update the items on it; a new picture comes with
    // the preview's own signals.
    connect(&_service, &PhotoService::photoChanged, this, &PhotoEditor::_rebuildOverlays);
    connect(&_service, &PhotoService::itemsRestyled, this, &PhotoEditor::_rebuildOverlays);
    connect(&_service, &PhotoService::historyChanged, this, &PhotoEditor::_refreshHistoryButtons);
    _refresh();
}

void PhotoEditor::_refreshHistoryButtons()
{
    const ImageDetailInfoRef &item = _service.currentItem();
    _undo->setEnabled(_service.editHistory().canUndo(item));
    _redo->setEnabled(_service.editHistory().canRedo(item));
}

void PhotoEditor::fit()
{
    _view->fit();
}

void PhotoEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Later previews are decoded for the room the picture has: the editor
    // less its frame, the bar and the viewport's margins (the viewport itself
    // is hidden while no photo is selected, so it cannot tell).
    const QSize room = size() - QSize(2 + 10, 2 + 40 + 10);
    _service.preview().setViewSize(room * devicePixelRatioF());
}

void PhotoEditor::showActualPixels()
{
    _view->showActualPixels();
}

// The labels are plain QLabels without click signals. Their unhandled presses come up to the
// editor, which tells them apart by position.
void PhotoEditor::mousePressEvent(QMouseEvent *event)
{
    const auto hits = [&](QLabel *label) {
        // geometry() is in the coordinates of the label's parent, so the press is mapped there
        // from the editor first.
        return label->geometry().contains(label->parentWidget()->mapFrom(this, event->position().toPoint()));
    };
    if (hits(_fitLabel))
        fit();
    else if (hits(_actualPixelsLabel))
        showActualPixels();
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
    // The picture has to come first: showing it may clear the scene along with the overlays, and
    // it sets _preview and _previewSize, which the overlays are built from.
    _showPicture(*item);
    _rebuildOverlays();
}

void PhotoEditor::_clearScene()
{
    // Deletes the items in the scene, overlays included, so the pointers to them are dropped here
    // without a delete. The remembered keys go as well, or _showPicture would take the emptied
    // scene for one that already shows its picture.
    _scene->clear();
    _overlays.clear();
    _preview = nullptr;
    _detail = nullptr;
    _placeholder = nullptr;
    _noFile = nullptr;
    _shownPicture = 0;
    _shownFailure.clear();
    _shownPlaceholder = nullptr;
    _previewSize = {};
    ++_detailRequest; // a part of the old picture still on its way is dropped
    _detailRegion = {};
    _detailScale = 0;
}

void PhotoEditor::_setCanvas(QSizeF pictureSize)
{
    // The picture starts at kCanvasPadding on both axes, so the padding is counted twice to leave
    // the same border on the far sides.
    _scene->setSceneRect(
        QRectF(0, 0, pictureSize.width() + 2 * kCanvasPadding, pictureSize.height() + 2 * kCanvasPadding));
    _view->refit();
}

void PhotoEditor::_showPicture(const ImageDetailInfo &photo)
{
    const PhotoPreview &preview = _service.preview();
    const bool ofThisPhoto = preview.photo().get() == &photo;
    const QImage picture = ofThisPhoto ? preview.viewImage() : QImage();
    const QString failure = ofThisPhoto && picture.isNull() ? preview.error() : QString();
    const QPointF origin(kCanvasPadding, kCanvasPadding);
    if (!picture.isNull()) {
        // cacheKey() identifies the image's data without comparing pixels, so a repeated signal
        // for the same picture costs nothing.
        if (_preview && picture.cacheKey() == _shownPicture)
            return;
        _clearScene();
        // The picture is decoded at the view's size; the scene keeps the
        // framed photo's full-size pixels, which the items are placed in.
        _shownPicture = picture.cacheKey();
        _previewSize = preview.fullSize();
        _preview = _scene->addPixmap(QPixmap::fromImage(picture));
        _preview->setTransformationMode(Qt::SmoothTransformation);
        _preview->setPos(origin);
        // Stretches the decoded pixels to full size: 1500 by 1000 pixels of a 6000 by 4000 picture
        // are scaled by 4.
        _preview->setTransform(
            QTransform::fromScale(_previewSize.width() / picture.width(), _previewSize.height() / picture.height()));
        _setCanvas(_previewSize);
        // The new picture may already be shown larger than it was decoded, so a detail is asked
        // for without waiting for the view to change.
        _detailDelay->start();
        return;
    }
    if (!failure.isEmpty()) {
        if (_noFile && failure == _shownFailure)
            return;
        // A photo that cannot be framed shows no picture at all, only why.
        _clearScene();
        _shownFailure = failure;
        _noFile = _scene->addText(S::current().messageFailed() + u'\n' + failure);
        _noFile->setDefaultTextColor(QColor::fromRgba(0xFFD2D2D2));
        _scene->setSceneRect(_noFile->boundingRect());
        _view->refit();
        return;
    }
    if (_shownPlaceholder == &photo)
        return;
    // Until its preview is there, the photo's thumbnail stands in at the
    // photo's size, so that the view keeps its scale.
    _clearScene();
    // Kept as an address to compare with, so that further refreshes do not decode the thumbnail
    // again.
    _shownPlaceholder = &photo;
    const QImage thumbnail =
        photo.thumbnail.imageBytes ? decodeImage(photo.thumbnail.imageBytes->view(), ImageFormat::jpeg) : QImage();
    if (thumbnail.isNull()) {
        _noFile = _scene->addText(S::current().loading());
        _noFile->setDefaultTextColor(QColor::fromRgba(0xFFD2D2D2));
        _scene->setSceneRect(_noFile->boundingRect());
        _view->refit();
        return;
    }
    const PhotoBasicEntity &entity = photo.basicEntity;
    QSizeF size = thumbnail.size();
    // Keeps the thumbnail's proportions and covers the photo's size: 160 by 120 for a photo of
    // 6000 by 4000 becomes 6000 by 4500. Without a known size the thumbnail's own is used.
    if (entity.width && entity.height && *entity.width > 0 && *entity.height > 0)
        size = QSizeF(thumbnail.size()).scaled(QSizeF(*entity.width, *entity.height), Qt::KeepAspectRatioByExpanding);
    _placeholder = _scene->addPixmap(QPixmap::fromImage(thumbnail));
    _placeholder->setTransformationMode(Qt::SmoothTransformation);
    _placeholder->setPos(origin);
    _placeholder->setTransform(
        QTransform::fromScale(size.width() / thumbnail.width(), size.height() / thumbnail.height()));
    _placeholder->setOpacity(0.6);
    _setCanvas(size);
}

void PhotoEditor::_requestDetail()
{
    if (!_preview || _previewSize.isEmpty())
        return;
    // Both scales are per full-size pixel: device pixels the screen offers, and pixels the decoded
    // picture has. A 6000-pixel picture decoded at 1500 has 0.25, so a device scale of 0.5 needs a
    // detail while 0.26 lies within the 5% tolerance.
    const double deviceScale = _view->transform().m11() * _view->devicePixelRatioF();
    const double shownScale = _preview->pixmap().width() / _previewSize.width();
    const bool coarse = deviceScale > shownScale * 1.05;
    // Zooming out only hides the detail, so it can be shown again without a decode if the view
    // returns to the same part and scale.
    if (_detail)
        _detail->setVisible(coarse);
    if (!coarse)
        return;
    const QRect frame(QPoint(0, 0), _previewSize.toSize());
    const QRectF inView =
        _view->mapToScene(_view->viewport()->rect()).boundingRect().translated(-kCanvasPadding, -kCanvasPadding);
    // Never more than the full-size pixels; sharp at one pixel per pixel.
    const double wanted = std::min(1.0, deviceScale);
    // The part in view is cut to the picture first, since the view may also show the padding,
    // which no detail ever covers.
    if (_detail && _detailScale == wanted && _detailRegion.contains(inView.toAlignedRect() & frame))
        return;
    // A margin around the part in view, so that a short pan needs no new decode.
    const double marginX = inView.width() / 4;
    const double marginY = inView.height() / 4;
    // A view of 800 by 600 picture pixels gets 200 more on the left and right and 150 above and
    // below, so 1200 by 900 before it is cut to the picture.
    const QRect region = inView.adjusted(-marginX, -marginY, marginX, marginY).toAlignedRect() & frame;
    if (region.isEmpty())
        return;
    // A region of 1200 by 900 at a scale of 0.5 is decoded to 600 by 450. A tiny region keeps at
    // least one pixel each way.
    const QSize scaled = (QSizeF(region.size()) * wanted).toSize().expandedTo(QSize(1, 1));
    // Only the answer to the newest request is used. A later request or _clearScene raises the
    // number, and an older image is then dropped when it arrives.
    const quint64 request = ++_detailRequest;
    _service.preview().decodeRegion(region, scaled, this, [this, request, region, wanted](const QImage &image) {
        if (request != _detailRequest || !_preview || image.isNull())
            return;
        if (!_detail) {
            // Above the whole picture, below the items; a press on it is one on the picture.
            _detail = _scene->addPixmap({});
            _detail->setTransformationMode(Qt::SmoothTransformation);
        }
        _detail->setPixmap(QPixmap::fromImage(image));
        _detail->setPos(QPointF(kCanvasPadding, kCanvasPadding) + region.topLeft());
        // Scaled from the image received and not from the size asked for, so it fills the region
        // even if the two differ.
        _detail->setTransform(
            QTransform::fromScale(double(region.width()) / image.width(), double(region.height()) / image.height()));
        _detail->show();
        _detailRegion = region;
        _detailScale = wanted;
    });
}

namespace {

// Text stores no size and is measured from its style on each call; logos and lines bring their
// own. For another kind of item the result is Qt's invalid size, -1 by -1.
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
    // Stays empty without a photo, without a decoded preview or with the template's items switched
    // off, and the overlays are then removed below. The order matters: items of equal Z stack in
    // the order they are added, so lines lie above logos and logos above text.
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
        // removeItem takes the overlay out of view at once and hands its ownership back. Deleting
        // it is put off because this can run inside the overlay's own mouse handler, when the
        // service answers a click or a move with a signal.
        _scene->removeItem(overlay);
        overlay->deleteLater();
    }
    _overlays.clear();
    const QPointF origin(kCanvasPadding, kCanvasPadding);
    for (const DrawComponentRef &component : components) {
        // Lines can be dragged like the rest, but a press on one selects nothing.
        const bool selectable = component->type() != WaterMarkerTypeEnum::line;
        auto *overlay = new CustomMovedWidget(component, itemSizeOf(component), selectable, _previewSize, origin);
        overlay->onDragStart = [this] { _service.startItemDrag(); };
        // The plain pointer stays valid as long as this handler does: the overlay owns the handler
        // and also holds a shared reference to the item.
        overlay->onMove = [this, item = component.get()](QPointF position) { _service.moveItem(item, position); };
        connect(overlay, &CustomMovedWidget::clicked, this,
                [this](const DrawComponentRef &chosen) { _service.selectItem(chosen.get()); });
        _scene->addItem(overlay);
        _overlays.append(overlay);
    }
}
