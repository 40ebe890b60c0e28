#pragma once
// The photo editor's viewport: the preview scaled down to fit, zoomed with
// Control + wheel between 20% and 400%, panned by dragging empty space.

#include <QGraphicsView>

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

signals:
    void scaleChanged(double scale);
    // A click (press and release without moving) that no item took; a press
    // that starts a pan is none.
    void emptyAreaClicked();

protected:
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void _applyTransform();

    double _scale = 1;
    std::optional<QPoint> _emptyPress; // where a press on empty space began
};
