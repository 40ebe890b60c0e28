/*
 * Supplies the shared look of the frameless dialogs: a filled panel with a thin border, a title
 * bar and a row of buttons. Having no system frame, a dialog gets its title and close mark from
 * dialogTitleBar(), whose mark rejects the dialog. The bar and the button row are returned without
 * a parent, for the caller's layout to adopt.
 */
#include "view/dialog/dialog_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "common/common_widget.h"

using namespace Qt::Literals::StringLiterals;

void paintDialogBox(QWidget &widget)
{
    QPainter painter(&widget);
    painter.fillRect(widget.rect(), QColor::fromRgba(theme::kPanel));
    painter.setPen(QColor::fromRgba(theme::kLightGrey));
    // A one-pixel outline extends one pixel past the rectangle's size, so at a width of 380 it is
    // drawn with 379 and its right edge stays visible.
    painter.drawRect(widget.rect().adjusted(0, 0, -1, -1));
}

FramedDialog::FramedDialog(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setModal(true);
}

void FramedDialog::paintEvent(QPaintEvent *)
{
    paintDialogBox(*this);
}

QWidget *dialogTitleBar(QDialog &dialog, const QString &title, const QColor &closeColor)
{
    auto *bar = new QWidget;
    bar->setFixedHeight(30);
    auto *text = new QLabel(title, bar);
    text->setObjectName(u"dialogTitle"_s);
    auto *close = new IconWithHoverEffect(IconWithHoverEffect::Glyph::close, closeColor, 16, {4, 4, 4, 4}, bar);
    close->setObjectName(u"closeMark"_s);
    QObject::connect(close, &IconWithHoverEffect::tapped, &dialog, &QDialog::reject);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(10, 0, 4, 0);
    layout->addWidget(text);
    layout->addStretch();
    layout->addWidget(close);
    return bar;
}

QWidget *dialogButtonRow(const QList<QWidget *> &buttons)
{
    auto *row = new QWidget;
    row->setFixedHeight(50);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(10);
    // The leading stretch pushes the buttons to the right, in list order.
    layout->addStretch();
    for (QWidget *button : buttons)
        layout->addWidget(button);
    return row;
}
