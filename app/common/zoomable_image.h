#pragma once
// The photo editor's viewport: the preview scaled down to fit, zoomed with
// Control + wheel between 20% and 400%, panned by dragging empty space.

#include <QGraphicsView>

#include <algorithm>
#include <functional>
#include <optional>

class ZoomableImageWidget : public QGraphicsView {
    Q_OBJECT
public:
    static constexpr double kMinScale = 0.2;
    static constexpr double kMaxScale = 4.0;

    explicit ZoomableImageWidget(QGraphicsScene *scene, QWidget *parent = nullptr);

    // The user's zoom on top of the fit (1 = the whole canvas visible).
    double scale() const { return _scale; }
    void setScale(double scale);
    // Back to scale 1.
    void fit();
    // The scale one Control + wheel step gives: 0.9x for a wheel turned down
    // (positive delta), 1.1x otherwise, limited to [0.2, 4].
    static double nextScale(double current, int wheelDeltaY);
    // Fits the canvas again after it changed, keeping the user's zoom.
    void refit() { _applyTransform(); }
    // One scene unit (one pixel of the framed photo) on one device pixel,
    // whatever the screen's pixel ratio; kept while the canvas or the view
    // changes, until the next zoom or fit. It may lie beyond 400%.
    void showActualPixels();
    bool isShowingActualPixels() const { return _actualPixels; }
    // The user's zoom that shows one scene unit on one device pixel.
    double actualPixelsScale() const;

signals:
    void scaleChanged(double scale);
    // What the view shows changed: its zoom, size or scroll position.
    void viewChanged();
    // A click (press and release without moving) that no item took; a press
    // that starts a pan is none.
    void emptyAreaClicked();

protected:
    void wheelEvent(QWheelEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void _applyTransform();
    // The scale that shows the whole canvas, never above 1; 0 while there is
    // no canvas or no room.
    double _fitScale() const;
    // The largest zoom: 400%, or one pixel per device pixel when that is more.
    double _maxScale() const { return std::max(kMaxScale, actualPixelsScale()); }

    double _scale = 1;
    bool _actualPixels = false;
    std::optional<QPoint> _emptyPress; // where a press on empty space began
};
