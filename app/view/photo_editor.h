#pragma once
// The photo editor: the framed preview with the frame's items drawn over it,
// click to select an item, drag to move it, Control + wheel to zoom, "Fit".
// Dragging and zooming only move overlays; the preview is never re-rendered.

#include <QGraphicsObject>
#include <QVariantAnimation>
#include <QGraphicsPixmapItem>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "common/zoomable_image.h"
#include "model/template_setting_info.h"

class IconWithHoverEffect;
class ImageDetailInfo;
class PhotoService;

// Where an item dragged by `movement` ends up on a preview of previewSize:
// inside the preview when it fits, else with at least 50 pixels of overlap.
QPointF clampedItemPosition(QPointF position, QPointF movement, QSizeF itemSize, QSizeF previewSize);

// One item over the preview; shows a red frame when selected, cyan when
// hovered, and follows the mouse. It only reads the item: a drag asks
// onMove to put the item elsewhere.
class CustomMovedWidget : public QGraphicsObject {
    Q_OBJECT
public:
    CustomMovedWidget(DrawComponentRef item, QSizeF size, bool selectable, QSizeF previewSize, QPointF origin);

    const DrawComponentRef &item() const { return _item; }
    QSizeF itemSize() const { return _size; }
    bool isHovered() const { return _hovered; }
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    // Asks for the place a drag of `movement` preview pixels gives the item.
    void dragBy(QPointF movement);
    // Takes over the item's current place, size and picture.
    void resync(QSizeF size);
    // Runs once at the start of each drag, before the item moves.
    std::function<void()> onDragStart;
    // Puts the item at a new position (top-left, in preview pixels).
    std::function<void(QPointF)> onMove;

signals:
    void clicked(const DrawComponentRef &item);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    void _paintContent(QPainter &painter) const;
    void _loadImage();
    // The frame's colour for the current state; changes fade over 200 ms.
    QColor _targetFrameColor() const;
    void _fadeFrame();

    DrawComponentRef _item;
    QSizeF _size;
    bool _selectable;
    QSizeF _previewSize;
    QPointF _origin; // where the preview's top-left lies in the scene
    QImage _image;   // logos and lines
    bool _hovered = false;
    bool _dragging = false;
    QColor _frameColor = Qt::transparent;
    QVariantAnimation _frameFade;
};

class PhotoEditor : public QWidget {
    Q_OBJECT
public:
    explicit PhotoEditor(PhotoService &service, QWidget *parent = nullptr);

    ZoomableImageWidget *viewport() const { return _view; }
    QString zoomLabel() const { return _zoomLabel->text(); }
    QList<CustomMovedWidget *> overlays() const { return _overlays; }
    // Full-size pixels of the framed photo the items lie on.
    QSizeF previewSize() const { return _previewSize; }
    // The picture under the items: the whole preview at the view's size, and
    // (zoomed in) the part in view at the resolution the zoom needs.
    QGraphicsPixmapItem *previewPicture() const { return _preview; }
    QGraphicsPixmapItem *detailPicture() const { return _detail; }
    // The selected photo's preview is not there yet: its thumbnail stands in.
    bool isShowingPlaceholder() const { return _placeholder != nullptr; }
    // Undo and redo of the selected photo's edits; disabled when there is
    // nothing to undo or redo.
    IconWithHoverEffect *undoButton() const { return _undo; }
    IconWithHoverEffect *redoButton() const { return _redo; }
    void fit();
    // One pixel of the framed photo on one pixel of the screen.
    void showActualPixels();

    static constexpr double kCanvasPadding = 20;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _refresh();
    // Puts what the preview holds for the selected photo into the scene: its
    // picture, why it has none, or its thumbnail while it is on its way.
    void _showPicture(const ImageDetailInfo &photo);
    void _clearScene();
    void _setCanvas(QSizeF pictureSize);
    // Asks for the part of the preview in view at the zoom's resolution
    // when the picture shown is coarser than the screen.
    void _requestDetail();
    void _rebuildOverlays();
    void _clearSelection();
    void _refreshHistoryButtons();

    PhotoService &_service;
    QGraphicsScene *_scene;
    ZoomableImageWidget *_view;
    QLabel *_zoomLabel;
    QLabel *_fitLabel;
    QLabel *_actualPixelsLabel;
    IconWithHoverEffect *_undo;
    IconWithHoverEffect *_redo;
    QWidget *_content;
    QGraphicsPixmapItem *_preview = nullptr;
    QGraphicsPixmapItem *_detail = nullptr;
    QGraphicsPixmapItem *_placeholder = nullptr;
    QGraphicsTextItem *_noFile = nullptr;
    // What the scene shows: a picture (its image's key), a failure or a
    // photo's thumbnail; a new preview replaces it only when it differs.
    qint64 _shownPicture = 0;
    QString _shownFailure;
    const ImageDetailInfo *_shownPlaceholder = nullptr;
    QSizeF _previewSize;
    QTimer *_detailDelay;
    quint64 _detailRequest = 0;
    QRect _detailRegion; // full-size pixels the detail covers
    double _detailScale = 0;
    QList<CustomMovedWidget *> _overlays;
};
