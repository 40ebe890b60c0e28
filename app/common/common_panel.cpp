/*
 * Lays out a titled panel and a row of a label with its controls; nearly all the work happens in
 * the constructors. The panel stacks a fixed title bar over the body, which gets the remaining
 * height, and paints its own background behind both. Widgets passed in are taken over through the
 * layouts, so Qt deletes them together with the panel or row.
 */
#include "common/common_panel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

CommonPanel::CommonPanel(QWidget *child, const QString &title, int titleAlign, const QList<QWidget *> &titleBarItems,
                         Qt::Alignment alignment, QWidget *parent)
    : QWidget(parent), _title(new QLabel(title, this)), _body(child)
{
    setObjectName(u"CommonPanel"_s);
    _title->setObjectName(u"panelTitle"_s);
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(8, 0, 8, 0);
    // This stretch pushes the content right and the one after the loop pushes it left;
    // AlignHCenter adds both, which centres it.
    if (alignment & (Qt::AlignRight | Qt::AlignHCenter))
        titleRow->addStretch();
    QList<QWidget *> row;
    if (titleAlign == 1)
        row = QList<QWidget *>{_title} + titleBarItems;
    else
        row = titleBarItems + QList<QWidget *>{_title};
    // Spread: the title at one end, the items at the other.
    const bool spread = alignment & Qt::AlignJustify;
    for (qsizetype i = 0; i < row.size(); ++i) {
        // With the title first, the items begin at index 1; otherwise the title itself opens the
        // second group. A title with items A and B gets its gap before A, or before the title in
        // the order A, B, title. Without items there is no gap.
        const bool secondGroup = titleAlign == 1 ? i == 1 : row[i] == _title;
        if (spread && i > 0 && secondGroup)
            titleRow->addStretch();
        titleRow->addWidget(row[i], 0, Qt::AlignVCenter);
    }
    if (alignment & (Qt::AlignLeft | Qt::AlignHCenter))
        titleRow->addStretch();
    auto *titleBar = new QWidget(this);
    titleBar->setFixedHeight(30);
    // Setting the layout moves the title and the items under titleBar, although the title was
    // created as a child of the panel.
    titleBar->setLayout(titleRow);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(titleBar);
    // Without a child there is just the title bar, and body() returns null.
    if (child)
        layout->addWidget(child, 1);
}

void CommonPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x2E, 0x2E, 0x2E));
    painter.setPen(QColor(0x49, 0x49, 0x49));
    painter.drawLine(0, 0, width(), 0);
    // Rows 29 and 30: the last row of the title bar and the first one under it.
    painter.fillRect(0, 29, width(), 2, QColor(0x1E, 0x1E, 0x1E));
}

CommonTwoCellRow::CommonTwoCellRow(double labelWidth, const QList<QWidget *> &children, const QString &label,
                                   QWidget *parent)
    : QWidget(parent), _label(new QLabel(label, this))
{
    // At least the given width. A longer label is set a little smaller (down
    // to 9 px) so that the controls of every row stay aligned; one still too
    // long widens its row instead of being cut.
    _label->setMinimumWidth(int(labelWidth));
    QFont font = _label->font();
    for (int pixels = 11; pixels >= 9; --pixels) {
        // Each pass tries one pixel larger first. A label that fits at 12 px therefore leaves the
        // loop with no style sheet set; one that fits only at 10 px fails at 12 and 11 and then
        // gets 10.
        font.setPixelSize(pixels + 1);
        if (QFontMetrics(font).horizontalAdvance(label) <= labelWidth)
            break;
        font.setPixelSize(pixels);
        if (QFontMetrics(font).horizontalAdvance(label) <= labelWidth || pixels == 9) {
            _label->setStyleSheet(u"font-size: %1px;"_s.arg(pixels));
            break;
        }
    }
    _label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    _label->setContentsMargins(0, 5, 0, 0);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(4);
    layout->addWidget(_label, 0, Qt::AlignTop);
    for (QWidget *child : children)
        layout->addWidget(child, 0, Qt::AlignTop);
    layout->addStretch();
}
