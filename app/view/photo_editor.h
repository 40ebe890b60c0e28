#pragma once
// The photo editor: the framed preview with the frame's items drawn over it,
// click to select an item, drag to move it, Control + wheel to zoom, "Fit".
// Dragging and zooming only move overlays; the preview is never re-rendered.

#include <QGraphicsObject>
#include <QVariantAnimation>
#include <QLabel>
#include <QWidget>

#include <functional>

#include "common/zoomable_image.h"
#include "model/template_setting_info.h"

class IconWithHoverEffect;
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
    QSizeF previewSize() const { return _previewSize; }
    // Undo and redo of the selected photo's edits; disabled when there is
    // nothing to undo or redo.
    IconWithHoverEffect *undoButton() const { return _undo; }
    IconWithHoverEffect *redoButton() const { return _redo; }
    void fit();

    static constexpr double kCanvasPadding = 20;

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void _refresh();
    void _rebuildOverlays();
    void _clearSelection();
    void _refreshHistoryButtons();

    PhotoService &_service;
    QGraphicsScene *_scene;
    ZoomableImageWidget *_view;
    QLabel *_zoomLabel;
    QLabel *_fitLabel;
    IconWithHoverEffect *_undo;
    IconWithHoverEffect *_redo;
    QWidget *_content;
    QGraphicsPixmapItem *_preview = nullptr;
    QGraphicsTextItem *_noFile = nullptr;
    QByteArray _shownPreview;
    QString _shownFile;    // the photo file the preview shows, when it is no rendered frame
    QString _shownFailure; // why the photo shows no preview, when it has none
    QSizeF _previewSize;
    QList<CustomMovedWidget *> _overlays;
};
