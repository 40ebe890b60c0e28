/*
 * Shows a message box in the middle of a dimmed picture of its parent's window. The constructor
 * builds the box, its buttons and the callbacks. showEvent() then takes the picture and stretches
 * the dialog over the window, and paintEvent() draws that picture under a dark layer. ask() blocks
 * and returns the answer, while notify() returns at once and leaves the opening to openWhenFree(),
 * which queues behind a dialog that is already showing.
 */
#include "view/dialog/base_dialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "l10n.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The returned widget has no parent yet; the BaseDialog constructor hands it to the box, which
// then owns it.
QWidget *messageContent(const QString &message, std::optional<IconWithHoverEffect::Glyph> icon, QColor iconColor)
{
    auto *content = new QWidget;
    auto *layout = new QHBoxLayout(content);
    layout->addStretch();
    if (icon) {
        auto *mark = new IconWithHoverEffect(*icon, iconColor, 16, {0, 0, 6, 0});
        mark->setCursor(Qt::ArrowCursor);
        layout->addWidget(mark);
    }
    auto *text = new QLabel(message);
    text->setObjectName(u"dialogMessage"_s);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    // Room for every line of a long message at the dialog's width.
    QFont font = text->font();
    font.setPixelSize(14);
    // Starts from the box width of 350 and takes off 2 for the box margins, 20 for the content
    // margins, 22 for the icon (16 plus 6 padding) and 20 more. That leaves 286 with an icon and
    // 308 without.
    const int textWidth = 350 - 2 - 20 - (icon ? 22 : 0) - 20;
    text->setMinimumHeight(
        QFontMetrics(font).boundingRect(QRect(0, 0, textWidth, 10'000), Qt::TextWordWrap, message).height());
    layout->addWidget(text, 1);
    layout->addStretch();
    return content;
}

} // namespace

BaseDialog::BaseDialog(QWidget *content, std::function<void()> onConfirm, const QString &title, int buttonMode,
                       std::function<void()> onCancel, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(u"BaseDialog"_s);
    setModal(true);
    // The dialog covers its window with a dimmed barrier; a click on the
    // barrier closes it without a result. The box itself is 350 x 150,
    // growing downwards only when a long message needs the room.
    _box = new FramedBox(this);
    _box->setFixedWidth(350);
    _box->setMinimumHeight(150);

    QList<QWidget *> buttons;
    if (buttonMode == confirmAndCancel || buttonMode == confirmOnly) {
        auto *confirm = new CommonButton(
            S::current().confirm(),
            [this, onConfirm] {
                // The action may close the dialog itself, so accept() runs only while it is still
                // visible and a result set by the action stays.
                if (onConfirm)
                    onConfirm();
                if (isVisible())
                    accept();
            },
            80, _box);
        confirm->setObjectName(u"confirmButton"_s);
        buttons.append(confirm);
    }
    if (buttonMode == confirmAndCancel) {
        auto *cancel = new CommonButton(
            S::current().cancel(),
            [this, onCancel] {
                if (onCancel)
                    onCancel();
                if (isVisible())
                    reject();
            },
            80, _box);
        cancel->setObjectName(u"cancelButton"_s);
        buttons.append(cancel);
    }

    auto *layout = new QVBoxLayout(_box);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(dialogTitleBar(*this, title, Qt::white));
    content->setParent(_box);
    content->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(content, 1);
    layout->addWidget(dialogButtonRow(buttons));
    // The height is settled here because the dialog copies it below: a hint of 120 gives 150, a
    // hint of 210 gives 210. Without a parent the dialog keeps this size.
    _box->resize(350, std::max(150, _box->sizeHint().height()));

    auto *outer = new QGridLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Centre alignment keeps the box at its own size when showEvent() enlarges the dialog to the
    // whole window.
    outer->addWidget(_box, 0, 0, Qt::AlignCenter);
    resize(_box->size());
}

void BaseDialog::showEvent(QShowEvent *event)
{
    if (QWidget *owner = parentWidget()) {
        QWidget *window = owner->window();
        // grab() renders the window and its child widgets, not this separate top-level dialog.
        // With no parent the picture stays null and paintEvent() draws nothing.
        _backdrop = window->grab();
        setGeometry(window->geometry());
    }
    QDialog::showEvent(event);
}

void BaseDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!_backdrop.isNull()) {
        painter.drawPixmap(rect(), _backdrop);
        painter.fillRect(rect(), QColor(0, 0, 0, 138));
    }
}

void BaseDialog::mousePressEvent(QMouseEvent *event)
{
    // Presses that the box's children ignore also arrive here, so the position decides: only one
    // outside the box rejects.
    if (!_box->geometry().contains(event->position().toPoint()))
        reject();
}

void FramedBox::paintEvent(QPaintEvent *)
{
    paintDialogBox(*this);
}

bool BaseDialog::ask(QWidget *parent, const QString &message, std::optional<IconWithHoverEffect::Glyph> icon,
                     QColor iconColor)
{
    BaseDialog dialog(messageContent(message, icon, iconColor), {}, S::current().prompt(), confirmAndCancel, {},
                      parent);
    return dialog.exec() == QDialog::Accepted;
}

BaseDialog *BaseDialog::notify(QWidget *parent, const QString &message, std::function<void()> onConfirm,
                               std::optional<IconWithHoverEffect::Glyph> icon, QColor iconColor)
{
    auto *dialog = new BaseDialog(messageContent(message, icon, iconColor), std::move(onConfirm), S::current().prompt(),
                                  confirmOnly, {}, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    openWhenFree(dialog);
    return dialog;
}

// Each waiting dialog checks again when its turn comes. If B and C both wait for A, closing A
// opens B first; C then finds B showing and waits for B. The queued call lets A finish closing,
// and a waiting dialog that is destroyed drops its connection.
void BaseDialog::openWhenFree(QDialog *dialog)
{
    // Never over another prompt: a click aimed at it would land on this one.
    if (auto *showing = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        showing && showing != dialog && showing->isVisible()) {
        connect(
            showing, &QDialog::finished, dialog, [dialog] { openWhenFree(dialog); }, Qt::QueuedConnection);
        return;
    }
    dialog->open();
}
