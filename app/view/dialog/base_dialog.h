#pragma once
// The one prompt dialog: a title bar with a close mark, one message, and
// Confirm / Cancel buttons by mode.

#include <QDialog>
#include <QLabel>
#include <QPixmap>

#include <functional>
#include <optional>

#include "common/common_widget.h"
#include "view/dialog/dialog_frame.h"

// The dialog's framed box.
class FramedBox : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class BaseDialog : public QDialog {
    Q_OBJECT
public:
    enum ButtonMode { confirmAndCancel = 1, confirmOnly = 2, noButtons = 3 };

    // content becomes the dialog's body; onConfirm runs on Confirm (the
    // dialog then closes with true unless the action closed it already).
    BaseDialog(QWidget *content, std::function<void()> onConfirm, const QString &title, int buttonMode,
               std::function<void()> onCancel = {}, QWidget *parent = nullptr);

    // The prompt pattern: title "Prompt", one centred message, an optional icon.
    // Returns true only for Confirm; Cancel, the close mark and a click
    // outside give false.
    static bool ask(QWidget *parent, const QString &message,
                    std::optional<IconWithHoverEffect::Glyph> icon = std::nullopt, QColor iconColor = Qt::white);
    // A notice with Confirm only; onConfirm runs when it is confirmed. One
    // prompt at a time: while another modal dialog is open the notice waits
    // and opens when that one closes. Deletes itself when closed.
    static BaseDialog *notify(QWidget *parent, const QString &message, std::function<void()> onConfirm = {},
                              std::optional<IconWithHoverEffect::Glyph> icon = std::nullopt,
                              QColor iconColor = Qt::white);

    QWidget *box() const { return _box; }
    // Opens dialog (window-modal, not blocking) once no other modal dialog is open.
    static void openWhenFree(QDialog *dialog);

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QWidget *_box;
    QPixmap _backdrop;
};
