#include "common/zoomable_image.h"

#include <QApplication>
#include <QGraphicsItem>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>

ZoomableImageWidget::ZoomableImageWidget(QGraphicsScene *scene, QWidget *parent) : QGraphicsView(scene, parent)
{
    setDragMode(QGraphicsView::ScrollHandDrag);
    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    setFrameShape(QFrame::NoFrame);
    setViewportMargins(5, 5, 5, 5);
    setTransformationAnchor(QGraphicsView::AnchorViewCenter);
    setBackgroundBrush(QColor(0x49, 0x49, 0x49));
}

double ZoomableImageWidget::nextScale(double current, int wheelDeltaY)
{
    const double requested = wheelDeltaY > 0 ? current * 0.9 : current * 1.1;
    return std::clamp(requested, kMinScale, kMaxScale);
}

void ZoomableImageWidget::setScale(double scale)
{
    _actualPixels = false;
    _scale = std::clamp(scale, kMinScale, _maxScale());
    _applyTransform();
    emit scaleChanged(_scale);
}

double ZoomableImageWidget::actualPixelsScale() const
{
    const double fit = _fitScale();
    return fit > 0 ? 1 / (fit * devicePixelRatioF()) : 1;
}

void ZoomableImageWidget::showActualPixels()
{
    _scale = actualPixelsScale();
    _actualPixels = true;
    _applyTransform();
    emit scaleChanged(_scale);
}

void ZoomableImageWidget::fit()
{
    setScale(1);
}

double ZoomableImageWidget::_fitScale() const
{
    const QRectF canvas = sceneRect();
    // The fit is taken against the viewport as it is without scroll bars: a
    // bar that comes or goes must not change the fit, or the bar and the fit
    // would feed each other without end.
    const QSize room = maximumViewportSize();
    if (canvas.isEmpty() || room.width() <= 0 || room.height() <= 0)
        return 0;
    return std::min({1.0, room.width() / canvas.width(), room.height() / canvas.height()});
}

void ZoomableImageWidget::_applyTransform()
{
    const double fitScale = _fitScale();
    if (fitScale <= 0)
        return;
    if (_actualPixels)
        _scale = actualPixelsScale();
    // Scaled down to fit the viewport, never up, then the user's zoom; one
    // to one exactly, so that no pixel is resampled.
    const double scale = _actualPixels ? 1 / devicePixelRatioF() : fitScale * _scale;
    const QTransform wanted = QTransform::fromScale(scale, scale);
    if (wanted != transform())
        setTransform(wanted);
    emit viewChanged();
}

void ZoomableImageWidget::scrollContentsBy(int dx, int dy)
{
    QGraphicsView::scrollContentsBy(dx, dy);
    emit viewChanged();
}

void ZoomableImageWidget::wheelEvent(QWheelEvent *event)
{
    event->accept();
    if (!(event->modifiers() & Qt::ControlModifier))
        return;
    // As nextScale, up to one pixel per device pixel where that is beyond 400%.
    const double requested = -event->angleDelta().y() > 0 ? _scale * 0.9 : _scale * 1.1;
    setScale(std::clamp(requested, kMinScale, _maxScale()));
}

void ZoomableImageWidget::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    _applyTransform();
    // Also with no canvas yet: the size tells what the first picture needs.
    emit viewChanged();
}

void ZoomableImageWidget::mousePressEvent(QMouseEvent *event)
{
    // Items over the preview sit above it; a press on the preview or beside it
    // is a press on empty space.
    const QGraphicsItem *item = itemAt(event->position().toPoint());
    _emptyPress.reset();
    if (event->button() == Qt::LeftButton && (!item || item->zValue() == 0))
        _emptyPress = event->position().toPoint();
    QGraphicsView::mousePressEvent(event);
}

void ZoomableImageWidget::mouseReleaseEvent(QMouseEvent *event)
{
    QGraphicsView::mouseReleaseEvent(event);
    const std::optional<QPoint> press = std::exchange(_emptyPress, std::nullopt);
    if (press && event->button() == Qt::LeftButton &&
        (event->position().toPoint() - *press).manhattanLength() < QApplication::startDragDistance()) {
        emit emptyAreaClicked();
    }
}
