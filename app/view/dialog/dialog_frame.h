#pragma once
// What every dialog of the application shares: a dark box with a light
// border, a title bar with a close mark, a bottom row of buttons.

#include <QColor>
#include <QDialog>
#include <QList>
#include <QString>

// Fills widget with the dialog background and draws its border.
void paintDialogBox(QWidget &widget);

// A frameless modal dialog drawn as one box.
class FramedDialog : public QDialog {
    Q_OBJECT
public:
    explicit FramedDialog(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The title bar, 30 high: the title at the left and a close mark at the
// right, named "closeMark", that closes dialog without a result.
QWidget *dialogTitleBar(QDialog &dialog, const QString &title, const QColor &closeColor);

// The bottom row, 50 high: the buttons at the right, 10 apart.
QWidget *dialogButtonRow(const QList<QWidget *> &buttons);
