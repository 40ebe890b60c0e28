#pragma once
// A titled panel and a label-and-controls row.

#include <QLabel>
#include <QList>
#include <QWidget>

// A title row 30 high (the title with optional items beside it) above a body.
class CommonPanel : public QWidget {
    Q_OBJECT
public:
    // titleAlign 1: the title, then the items; any other value: the items,
    // then the title. alignment places the row's content; Qt::AlignJustify
    // puts the title at one end of the row and the items at the other.
    CommonPanel(QWidget *child, const QString &title, int titleAlign = 1, const QList<QWidget *> &titleBarItems = {},
                Qt::Alignment alignment = Qt::AlignLeft, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return _title; }
    QWidget *body() const { return _body; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *_title;
    QWidget *_body;
};

// A label box `labelWidth` wide (right-aligned, the caller adds ":"), then
// the controls, all aligned to the top of the row.
class CommonTwoCellRow : public QWidget {
    Q_OBJECT
public:
    CommonTwoCellRow(double labelWidth, const QList<QWidget *> &children, const QString &label,
                     QWidget *parent = nullptr);
    QLabel *label() const { return _label; }

private:
    QLabel *_label;
};
