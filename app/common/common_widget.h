#pragma once
// The shared controls every screen is assembled from, with one dark look.

#include <QColor>
#include <QComboBox>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QValidator>
#include <QWidget>

#include <functional>
#include <optional>

#include "model/common_entity.h"

// Shared colours of the dark theme.
namespace theme {
inline constexpr QRgb kPanel = 0xFF2E2E2E;
inline constexpr QRgb kCentre = 0xFF494949;
inline constexpr QRgb kLightGrey = 0xFFD2D2D2;
inline constexpr QRgb kWarning = 0xFFFBC70D;
} // namespace theme

// A raised button `width` wide and 22 high with a 12-point caption.
class CommonButton : public QPushButton {
    Q_OBJECT
public:
    CommonButton(const QString &text, std::function<void()> onPressed, int width, QWidget *parent = nullptr);
};

// A dropdown over options; shows the option whose value is `value`. Choosing
// an option reports its value; the caller sets the new value.
class CommonDropdown : public QComboBox {
    Q_OBJECT
public:
    CommonDropdown(int width, QWidget *parent = nullptr);

    // Replaces the options and the shown value without reporting a choice.
    void setOptions(const QList<DropdownOption> &options, const QString &value);
    void setValue(const QString &value);
    QString value() const;

signals:
    void valueChosen(const QString &value);

protected:
    // A closed dropdown leaves the wheel to the panel it sits in: turning the
    // wheel over it never chooses. It changes when opened and chosen from, or
    // by keyboard when focused.
    void wheelEvent(QWheelEvent *event) override;
};

// An input filter that keeps the text only while a pattern matches it; an
// empty text is always allowed.
class PreserveInputFormatter : public QValidator {
    Q_OBJECT
public:
    explicit PreserveInputFormatter(const QRegularExpression &pattern, QObject *parent = nullptr);
    State validate(QString &input, int &pos) const override;

    // Non-negative numbers with at most two decimals, and the same with a sign.
    static QRegularExpression unsignedTwoDecimals();
    static QRegularExpression signedTwoDecimals();

private:
    QRegularExpression _pattern;
};

// A dense single-line field, 22 high.
class CommonTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit CommonTextField(int width = 180, QWidget *parent = nullptr);
    // Replaces the text without reporting an edit and without moving the
    // caret when the text is unchanged (the user may be typing in it).
    void setTextQuietly(const QString &text);
};

// The text form of a number: the shortest decimal that reads back as the
// same value, always with a decimal point (1 gives "1.0").
QString numberText(double value);

// A number field with up and down arrows. Typed numbers outside [min, max]
// stay in the field but are handed on limited; the arrows step by `step`.
class CommonInputNumberWidget : public QWidget {
    Q_OBJECT
public:
    CommonInputNumberWidget(double min, double max, double step, const QRegularExpression &pattern, int width = 80,
                            QWidget *parent = nullptr);

    CommonTextField *field() const { return _field; }
    void increase();
    void decrease();

signals:
    // The text handed on after an edit or an arrow.
    void changed(const QString &text);

private:
    void _typed(const QString &text);
    void _stepBy(double direction);

    double _min;
    double _max;
    double _step;
    CommonTextField *_field;
};

// A small icon button whose background lights up under the mouse.
class IconWithHoverEffect : public QWidget {
    Q_OBJECT
public:
    enum class Glyph {
        gear,
        eyeOpen,
        eyeClosed,
        info,
        warning,
        close,
        arrowUp,
        arrowDown,
        bold,
        italic,
        add,
        remove,
        undo,
        redo
    };

    IconWithHoverEffect(Glyph glyph, QColor color, int size, QMargins padding = {5, 5, 5, 5},
                        QWidget *parent = nullptr);
    void setGlyph(Glyph glyph);
    void setColor(QColor color);
    bool isHovered() const { return _hovered; }

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Glyph _glyph;
    QColor _color;
    int _size;
    QMargins _padding;
    bool _hovered = false;
};

// Paints an icon glyph into rect (shared by icon buttons and dialogs).
void paintGlyph(QPainter &painter, IconWithHoverEffect::Glyph glyph, const QRectF &rect, const QColor &color);

// The glyph as a button icon of size x size pixels.
QIcon glyphIcon(IconWithHoverEffect::Glyph glyph, const QColor &color, int size);

// A scroll area whose vertical mouse wheel scrolls along its axis, so the
// wheel moves a horizontal strip sideways.
class ScrollWidget : public QScrollArea {
    Q_OBJECT
public:
    ScrollWidget(Qt::Orientation axis, QWidget *child, QWidget *parent = nullptr);
    Qt::Orientation axis() const { return _axis; }

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    Qt::Orientation _axis;
};

// A colour swatch that opens a colour picker popover; every change in the
// picker is reported at once.
class ColorPickerWidget : public QWidget {
    Q_OBJECT
public:
    explicit ColorPickerWidget(QColor color, QWidget *parent = nullptr);
    void setColor(const QColor &color);
    QColor color() const { return _color; }
    // Opens the colour dialog over the window, inside the screen. Every change
    // applies at once; Cancel (or Escape, or closing it) brings back the
    // colour it opened with, Confirm keeps the new one.
    void openPicker();

signals:
    void colorChanged(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QColor _color;
};
