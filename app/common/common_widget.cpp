/*
 * Implements input controls, painted icons, a scroll area and a colour swatch with its dialog.
 * What the user does is reported through signals or a callback, while setters called by code stay
 * silent, so a caller can write a value back without starting a loop. The number field combines
 * the text field, its validator and two icon buttons, and both typing and arrows end in one
 * changed signal. One glyph painter serves the icon widget and the icons made for ordinary
 * buttons.
 */
#include "common/common_widget.h"

#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "l10n.h"
#include "utils/app_logging.h"
#include "utils/common_utils.h"

using namespace Qt::Literals::StringLiterals;

CommonButton::CommonButton(const QString &text, std::function<void()> onPressed, int width, QWidget *parent)
    : QPushButton(text, parent)
{
    setFixedSize(width, 22);
    setObjectName(u"CommonButton"_s);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QPushButton::clicked, this, [onPressed = std::move(onPressed)] {
        // Calling an empty std::function throws, so a button may be created without an action.
        if (onPressed)
            onPressed();
    });
}

CommonDropdown::CommonDropdown(int width, QWidget *parent) : QComboBox(parent)
{
    setFixedSize(width, 22);
    setMaxVisibleItems(9); // 9 rows of 22: a menu at most about 200 high
    // Focus by click or tab only: a wheel passing over it neither focuses nor chooses.
    setFocusPolicy(Qt::StrongFocus);
    // activated comes only from a user's choice, not from setCurrentIndex, and also when the shown
    // option is chosen again, so valueChosen can repeat the current value.
    connect(this, &QComboBox::activated, this, [this](int index) { emit valueChosen(itemData(index).toString()); });
}

void CommonDropdown::wheelEvent(QWheelEvent *event)
{
    // An ignored wheel event travels on to the parent widget. The base class is not called because
    // it would change the selection.
    event->ignore();
}

void CommonDropdown::setOptions(const QList<DropdownOption> &options, const QString &value)
{
    // Clearing and filling change the current index, which would be signalled. The blocker inside
    // setValue restores the state it found, so signals stay blocked until this one ends.
    const QSignalBlocker quiet(this);
    clear();
    for (const DropdownOption &option : options)
        addItem(option.label, option.value);
    setValue(value);
}

void CommonDropdown::setValue(const QString &value)
{
    const QSignalBlocker quiet(this);
    // A value that is not among the options gives index -1: nothing is selected, and value() then
    // returns an empty string.
    setCurrentIndex(findData(value));
}

QString CommonDropdown::value() const
{
    return currentData().toString();
}

PreserveInputFormatter::PreserveInputFormatter(const QRegularExpression &pattern, QObject *parent)
    : QValidator(parent), _pattern(pattern)
{
}

QValidator::State PreserveInputFormatter::validate(QString &input, int &) const
{
    // Intermediate is never returned, so the line edit refuses any keystroke whose result does not
    // match. A pattern must therefore also accept the unfinished texts a user passes through while
    // typing.
    return input.isEmpty() || _pattern.match(input).hasMatch() ? Acceptable : Invalid;
}

QRegularExpression PreserveInputFormatter::unsignedTwoDecimals()
{
    // The digits after the point may be absent, so "12." passes on the way to "12.5". "007" and
    // "1.234" are refused.
    return QRegularExpression(u"^(0|[1-9]\\d*)(\\.\\d{0,2})?$"_s);
}

QRegularExpression PreserveInputFormatter::signedTwoDecimals()
{
    return QRegularExpression(u"^-?(0|[1-9]\\d*)(\\.\\d{0,2})?$"_s);
}

CommonTextField::CommonTextField(int width, QWidget *parent) : QLineEdit(parent)
{
    setFixedSize(width, 22);
    setTextMargins(5, 0, 5, 0);
}

void CommonTextField::setTextQuietly(const QString &text)
{
    // setText also clears the selection and the undo history, another reason to leave equal text
    // alone.
    if (this->text() == text)
        return;
    const QSignalBlocker quiet(this);
    setText(text);
    // A text longer than the field shows its beginning, as a user reads it.
    setCursorPosition(0);
}

QString numberText(double value)
{
    // 12 comes out as "12" and becomes "12.0"; 0.5 stays "0.5". Exponent forms such as "1e+20",
    // infinities and NaN are left alone, as a suffix would spoil them.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u"inf"_s) && !text.contains(u"nan"_s))
        text += u".0"_s;
    return text;
}

namespace {

const Logger numberLogger{u"CommonInputNumberWidget"_s};

} // namespace

CommonInputNumberWidget::CommonInputNumberWidget(double min, double max, double step, const QRegularExpression &pattern,
                                                 int width, QWidget *parent)
    : QWidget(parent), _min(min), _max(max), _step(step), _field(new CommonTextField(width, this))
{
    // A line edit does not own its validator; making the field its parent gets it deleted with the
    // field.
    _field->setValidator(new PreserveInputFormatter(pattern, _field));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 2, 2, 2);
    layout->setSpacing(0);
    layout->addWidget(_field);
    auto *arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    auto *up = new IconWithHoverEffect(IconWithHoverEffect::Glyph::arrowUp, QColor::fromRgba(theme::kLightGrey), 10,
                                       {5, 0, 5, 0}, this);
    auto *down = new IconWithHoverEffect(IconWithHoverEffect::Glyph::arrowDown, QColor::fromRgba(theme::kLightGrey), 10,
                                         {5, 0, 5, 0}, this);
    up->setObjectName(u"increase"_s);
    down->setObjectName(u"decrease"_s);
    arrows->addWidget(up);
    arrows->addWidget(down);
    layout->addLayout(arrows);
    // textEdited is sent for the user's edits but not for setText, so a value written by the
    // arrows does not come back through _typed.
    connect(_field, &QLineEdit::textEdited, this, &CommonInputNumberWidget::_typed);
    connect(up, &IconWithHoverEffect::tapped, this, &CommonInputNumberWidget::increase);
    connect(down, &IconWithHoverEffect::tapped, this, &CommonInputNumberWidget::decrease);
}

void CommonInputNumberWidget::_typed(const QString &text)
{
    // With a maximum of 100, typing 250 leaves "250" in the field and hands on "100.0". The field
    // is not corrected, because with a minimum of 10 the "5" on the way to "50" would be replaced
    // at once. Text within the limits, or without a parsed number, is handed on as typed.
    QString handedOn = text;
    if (const auto value = parseNumber(text)) {
        if (*value > _max)
            handedOn = numberText(_max);
        else if (*value < _min)
            handedOn = numberText(_min);
    }
    emit changed(handedOn);
}

void CommonInputNumberWidget::increase()
{
    numberLogger.fine(u"Clicked increase value icon"_s);
    _stepBy(1);
}

void CommonInputNumberWidget::decrease()
{
    numberLogger.fine(u"Clicked decrease value icon"_s);
    _stepBy(-1);
}

void CommonInputNumberWidget::_stepBy(double direction)
{
    const auto value = parseNumber(_field->text());
    // Without a number to start from, the arrows change nothing and send no signal.
    if (!value)
        return;
    // In hundredths, rounded half away from zero: at most two decimals.
    double next = std::round(*value * 100 + direction * _step * 100) / 100;
    // Limits apply after rounding: from 1.75 with step 0.5 and maximum 2, the sum 2.25 becomes 2
    // and is shown as "2.0".
    if (next > _max)
        next = _max;
    // Written as a negation so that NaN, which fails every comparison, also ends at the minimum.
    if (!(next >= _min))
        next = _min;
    const QString text = numberText(next);
    _field->setTextQuietly(text);
    // Sent even when the value was already at its limit and the text did not change.
    emit changed(text);
}

IconWithHoverEffect::IconWithHoverEffect(Glyph glyph, QColor color, int size, QMargins padding, QWidget *parent)
    : QWidget(parent), _glyph(glyph), _color(color), _size(size), _padding(padding)
{
    // The padding belongs to the clickable area: the number field's arrows, size 10 with 5 left
    // and right, are 20 wide and 10 high.
    setFixedSize(size + padding.left() + padding.right(), size + padding.top() + padding.bottom());
    setCursor(Qt::PointingHandCursor);
}

void IconWithHoverEffect::setGlyph(Glyph glyph)
{
    _glyph = glyph;
    update();
}

void IconWithHoverEffect::setColor(QColor color)
{
    _color = color;
    update();
}

void IconWithHoverEffect::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // _hovered keeps following the mouse while the icon is disabled, so the highlight is decided
    // here.
    if (_hovered && isEnabled())
        painter.fillRect(rect(), QColor::fromRgba(theme::kPanel).lighter(140));
    // A disabled icon shows dimmed and takes no clicks.
    QColor color = _color;
    if (!isEnabled())
        color.setAlphaF(color.alphaF() * 0.35);
    paintGlyph(painter, _glyph, QRectF(_padding.left(), _padding.top(), _size, _size), color);
}

void IconWithHoverEffect::enterEvent(QEnterEvent *)
{
    _hovered = true;
    update();
}

void IconWithHoverEffect::leaveEvent(QEvent *)
{
    _hovered = false;
    update();
}

void IconWithHoverEffect::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the widget that was pressed, so moving off the icon before letting
    // go cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}

void paintGlyph(QPainter &painter, IconWithHoverEffect::Glyph glyph, const QRectF &r, const QColor &color)
{
    using Glyph = IconWithHoverEffect::Glyph;
    // Some cases below replace the pen, brush or font. Each case must leave by break so that the
    // restore at the end is reached and the caller's painter is unchanged.
    painter.save();
    const double w = r.width();
    // Strokes and positions scale with the width, so the rectangle is expected to be square. A
    // 24-pixel icon gets a 2.4-pixel pen; below 10 pixels the pen stays at 1.
    QPen pen(color, std::max(1.0, w / 10), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QPointF c = r.center();
    switch (glyph) {
    case Glyph::gear: {
        painter.drawEllipse(c, w * 0.18, w * 0.18);
        // Eight teeth at 45 degree steps. They start at 0.3 of the width, just inside the ring of
        // radius 0.32, so no gap shows, and end at 0.48, just within the edge.
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            painter.drawLine(c + QPointF(std::cos(a), std::sin(a)) * w * 0.3,
                             c + QPointF(std::cos(a), std::sin(a)) * w * 0.48);
        }
        painter.drawEllipse(c, w * 0.32, w * 0.32);
        break;
    }
    case Glyph::eyeOpen:
    case Glyph::eyeClosed: {
        QPainterPath eye;
        eye.moveTo(r.left(), c.y());
        // A quadratic curve rises only halfway to its control point: that lies 0.6 of the width
        // above the centre, so the lid peaks at 0.3.
        eye.quadTo(c.x(), r.top() - w * 0.1, r.right(), c.y());
        eye.quadTo(c.x(), r.bottom() + w * 0.1, r.left(), c.y());
        painter.drawPath(eye);
        // Set after the outline is drawn, so that the pupil is filled and the eye stays hollow.
        painter.setBrush(color);
        painter.drawEllipse(c, w * 0.15, w * 0.15);
        if (glyph == Glyph::eyeClosed)
            painter.drawLine(r.topLeft() + QPointF(w * 0.1, w * 0.1), r.bottomRight() - QPointF(w * 0.1, w * 0.1));
        break;
    }
    case Glyph::info:
    case Glyph::warning: {
        if (glyph == Glyph::info)
            painter.drawEllipse(r.adjusted(1, 1, -1, -1));
        else
            painter.drawPolygon(QPolygonF(
                {QPointF(c.x(), r.top() + 1), r.bottomRight() - QPointF(1, 1), r.bottomLeft() + QPointF(1, -1)}));
        // The same stroke and dot serve both signs, in opposite order. At width 20 the info stroke
        // runs from 9 to 15 under a dot at 5.6; the warning stroke runs from 7 to 14 above a dot
        // at 17.
        const bool info = glyph == Glyph::info;
        painter.drawLine(QPointF(c.x(), info ? c.y() - w * 0.05 : r.top() + w * 0.35),
                         QPointF(c.x(), info ? r.bottom() - w * 0.25 : r.bottom() - w * 0.3));
        painter.drawPoint(QPointF(c.x(), info ? r.top() + w * 0.28 : r.bottom() - w * 0.15));
        break;
    }
    case Glyph::remove: {
        // A trash can: lid with its handle, and a body with two grooves.
        painter.drawLine(QPointF(r.left() + w * 0.18, r.top() + w * 0.25),
                         QPointF(r.right() - w * 0.18, r.top() + w * 0.25));
        painter.drawLine(QPointF(c.x() - w * 0.1, r.top() + w * 0.15), QPointF(c.x() + w * 0.1, r.top() + w * 0.15));
        painter.drawRect(QRectF(r.left() + w * 0.27, r.top() + w * 0.33, w * 0.46, w * 0.52));
        painter.drawLine(QPointF(c.x() - w * 0.08, r.top() + w * 0.45), QPointF(c.x() - w * 0.08, r.top() + w * 0.75));
        painter.drawLine(QPointF(c.x() + w * 0.08, r.top() + w * 0.45), QPointF(c.x() + w * 0.08, r.top() + w * 0.75));
        break;
    }
    case Glyph::close:
        painter.drawLine(r.topLeft() + QPointF(w * 0.2, w * 0.2), r.bottomRight() - QPointF(w * 0.2, w * 0.2));
        painter.drawLine(r.topRight() + QPointF(-w * 0.2, w * 0.2), r.bottomLeft() + QPointF(w * 0.2, -w * 0.2));
        break;
    case Glyph::undo:
    case Glyph::redo: {
        // A hooked arrow: an arc turning back, its head at the start.
        const bool undo = glyph == Glyph::undo;
        const QRectF arc(r.left() + w * 0.2, r.top() + w * 0.3, w * 0.6, w * 0.5);
        QPainterPath path;
        // Angles run counter-clockwise from three o'clock. Undo starts at 150, upper left, and
        // sweeps clockwise to the lower right; redo is its mirror image from 30. Without
        // arcMoveTo, arcTo would first draw a line from the path's origin.
        path.arcMoveTo(arc, undo ? 150 : 30);
        path.arcTo(arc, undo ? 150 : 30, undo ? -210 : 210);
        painter.drawPath(path);
        const QPointF tip = path.pointAtPercent(0);
        // Mirrors the two strokes of the arrowhead, so that they point towards the middle of the
        // icon in both cases.
        const double side = undo ? 1 : -1;
        painter.drawLine(tip, tip + QPointF(side * w * 0.22, -w * 0.02));
        painter.drawLine(tip, tip + QPointF(side * w * 0.02, -w * 0.22));
        break;
    }
    case Glyph::add:
        painter.drawLine(QPointF(c.x(), r.top() + w * 0.2), QPointF(c.x(), r.bottom() - w * 0.2));
        painter.drawLine(QPointF(r.left() + w * 0.2, c.y()), QPointF(r.right() - w * 0.2, c.y()));
        break;
    case Glyph::arrowUp:
    case Glyph::arrowDown: {
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        // top is the tip of the triangle, which for arrowDown is the lower end. The shape covers
        // the middle half of the height and the full width.
        const double top = glyph == Glyph::arrowUp ? r.top() + w * 0.25 : r.bottom() - w * 0.25;
        const double base = glyph == Glyph::arrowUp ? r.bottom() - w * 0.25 : r.top() + w * 0.25;
        painter.drawPolygon(QPolygonF({QPointF(c.x(), top), QPointF(r.right(), base), QPointF(r.left(), base)}));
        break;
    }
    case Glyph::bold:
    case Glyph::italic: {
        // Qt substitutes another font if this family is not available, so the letter is still
        // drawn.
        QFont font(u"SourceHanSans"_s);
        font.setPixelSize(int(w));
        font.setBold(glyph == Glyph::bold);
        font.setItalic(glyph == Glyph::italic);
        painter.setFont(font);
        painter.drawText(r, Qt::AlignCenter, glyph == Glyph::bold ? u"B"_s : u"I"_s);
        break;
    }
    }
    painter.restore();
}

ScrollWidget::ScrollWidget(Qt::Orientation axis, QWidget *child, QWidget *parent) : QScrollArea(parent), _axis(axis)
{
    // The scroll area takes ownership of child.
    setWidget(child);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    const bool vertical = axis == Qt::Vertical;
    // The bar along the axis is shown even when everything fits, so the room for the content does
    // not change as the content grows.
    setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    // Keeps a 10-pixel strip free between the content and the bar.
    setViewportMargins(0, 0, vertical ? 10 : 0, vertical ? 0 : 10);
}

void ScrollWidget::wheelEvent(QWheelEvent *event)
{
    // The vertical wheel drives the area's own axis, stopped at both ends.
    QScrollBar *bar = _axis == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
    // Wheel deltas are positive when turned away from the user, while bar values grow downwards,
    // hence the minus. Pixel deltas are preferred where the device gives them. One usual notch of
    // 120 moves a bar from 200 to 80, and from 50 to 0.
    const int delta = event->pixelDelta().isNull() ? -event->angleDelta().y() : -event->pixelDelta().y();
    bar->setValue(std::clamp(bar->value() + delta, bar->minimum(), bar->maximum()));
    // Accepted even at either end, so that the wheel does not go on to scroll an outer area.
    event->accept();
}

ColorPickerWidget::ColorPickerWidget(QColor color, QWidget *parent) : QWidget(parent), _color(color)
{
    setFixedSize(40, 22);
    setCursor(Qt::PointingHandCursor);
}

void ColorPickerWidget::setColor(const QColor &color)
{
    _color = color;
    update();
}

void ColorPickerWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect swatch(5, 0, 35, 22);
    painter.setPen(QColor::fromRgba(theme::kLightGrey));
    // A one-pixel outline covers one pixel more than its rectangle to the right and below, hence
    // the -1. The colour is inset by 2, which leaves a one-pixel gap inside the outline.
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
    painter.fillRect(swatch.adjusted(2, 2, -2, -2), _color);
}

void ColorPickerWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        openPicker();
}

namespace {

// Moves a shown dialog over anchor's window, its frame inside the screen's
// free area (and shrinks it to that area when the screen is smaller).
void placeOnScreen(QWidget *dialog, const QWidget *anchor)
{
    const QWidget *window = anchor->window();
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect free = screen->availableGeometry();
    const QSize frame = dialog->frameGeometry().size() - dialog->geometry().size();
    // This has to come before the clamps below: std::clamp requires a lower limit not above the
    // upper one, and a dialog larger than the free area would reverse them.
    dialog->resize(dialog->size().boundedTo(free.size() - frame));
    QRect placed(QPoint(0, 0), dialog->frameGeometry().size());
    placed.moveCenter(window->frameGeometry().center());
    // QRect::right() is left + width - 1, hence the + 1. On a free area from 0 to 1919, a dialog
    // 400 wide can start at 1520 at most.
    placed.moveLeft(std::clamp(placed.left(), free.left(), free.right() - placed.width() + 1));
    placed.moveTop(std::clamp(placed.top(), free.top(), free.bottom() - placed.height() + 1));
    dialog->move(placed.topLeft());
}

} // namespace

void ColorPickerWidget::openPicker()
{
    // open() returns at once, so the dialog must outlive this method; it is on the heap and
    // deletes itself when closed.
    auto *dialog = new QDialog(this);
    dialog->setObjectName(u"ColorPickerDialog"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    auto *picker = new QColorDialog(_color, dialog);
    // Turns the colour dialog from a window of its own into a plain child that can sit in the
    // layout. It also needs Qt's own dialog, as a native one cannot be embedded.
    picker->setWindowFlags(Qt::Widget);
    picker->setOptions(QColorDialog::ShowAlphaChannel | QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
    // The picker shows RGB and HSV values and the hex code; HSL goes below.
    auto *hsl = new QLabel(dialog);
    hsl->setObjectName(u"hslValues"_s);
    const auto showHsl = [hsl](const QColor &color) {
        // The hue of a grey is -1 and is shown as 0. Pure red reads 0°, 100%, 50%.
        hsl->setText(u"HSL: %1°, %2%, %3%"_s.arg(std::max(0, color.hslHue()))
                         .arg(qRound(color.hslSaturationF() * 100))
                         .arg(qRound(color.lightnessF() * 100)));
    };
    showHsl(_color);
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *confirm = buttons->addButton(S::current().confirm(), QDialogButtonBox::AcceptRole);
    confirm->setObjectName(u"confirmButton"_s);
    confirm->setDefault(true);
    buttons->addButton(S::current().cancel(), QDialogButtonBox::RejectRole)->setObjectName(u"cancelButton"_s);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // The embedded picker is a dialog too: Escape or Enter in it would hide
    // just the picker and leave an empty box. They answer the whole dialog.
    connect(picker, &QDialog::rejected, dialog, &QDialog::reject);
    connect(picker, &QDialog::accepted, dialog, &QDialog::accept);

    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(picker);
    layout->addWidget(hsl);
    layout->addWidget(buttons);
    connect(picker, &QColorDialog::currentColorChanged, this, [this, showHsl](const QColor &color) {
        showHsl(color);
        setColor(color);
        // setColor only stores and repaints, so the signal is sent here.
        emit colorChanged(color);
    });
    // Copied before the dialog can change _color. Confirming needs no handler, since each change
    // has already been applied; rejecting restores this copy, and reports it only if the colour
    // differs.
    const QColor opened = _color;
    connect(dialog, &QDialog::rejected, this, [this, opened] {
        if (_color == opened)
            return;
        setColor(opened);
        emit colorChanged(opened);
    });
    dialog->open();
    // Placed after open(), because the frame size is not known before the window is shown.
    placeOnScreen(dialog, this);
}

QIcon glyphIcon(IconWithHoverEffect::Glyph glyph, const QColor &color, int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap has undefined content, so it must be cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paintGlyph(painter, glyph, QRectF(0, 0, size, size), color);
    // The painter must let go of the pixmap before the icon takes it.
    painter.end();
    return QIcon(pixmap);
}
