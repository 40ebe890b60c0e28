/*
 * Builds a small modal prompt with two radio buttons and hands the picked type back to the caller.
 * A click on a radio goes through choose(), which stores the type and sets both marks to match it.
 * Confirm accepts and Cancel rejects. ask() wraps the whole exchange and reads the stored type
 * only after an accept.
 */
#include "view/dialog/add_custom_text_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "common/common_panel.h"
#include "common/common_widget.h"
#include "l10n.h"
#include "model/border_setting_info.h"
#include "utils/app_logging.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const Logger logger{u"AddCustomTextDialog"_s};

} // namespace

AddCustomTextDialog::AddCustomTextDialog(QWidget *parent)
    : FramedDialog(parent), _common(new QRadioButton(S::current().radioLabelCommon())),
      _address(new QRadioButton(S::current().radioLabelAddress()))
{
    setObjectName(u"AddCustomTextDialog"_s);
    setFixedSize(380, 220);
    const S &s = S::current();

    _common->setObjectName(u"commonRadio"_s);
    _address->setObjectName(u"addressRadio"_s);
    // Matches the initial value of _customTextType, so confirming without touching a radio returns
    // the type that is shown as picked.
    _common->setChecked(true);
    // clicked comes from a press, not from setChecked(), so choose() can set the marks without
    // being called again.
    connect(_common, &QRadioButton::clicked, this, [this] { choose(CustomText::kTypeCommon); });
    connect(_address, &QRadioButton::clicked, this, [this] { choose(CustomText::kTypeAddress); });
    auto *radios = new QWidget;
    auto *radioLayout = new QHBoxLayout(radios);
    radioLayout->setContentsMargins(0, 0, 0, 0);
    radioLayout->setSpacing(10);
    radioLayout->addWidget(_common);
    radioLayout->addWidget(_address);

    auto *confirm = new CommonButton(
        s.confirm(),
        [this] {
            logger.fine(u"Clicked confirm button"_s);
            accept();
        },
        80);
    confirm->setObjectName(u"confirmButton"_s);
    auto *cancel = new CommonButton(
        s.cancel(), [this] { reject(); }, 80);
    cancel->setObjectName(u"cancelButton"_s);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(dialogTitleBar(*this, s.labelTitleAddCustomText(), QColor::fromRgba(theme::kLightGrey)));
    layout->addSpacing(10);
    layout->addWidget(new CommonTwoCellRow(120, {radios}, s.labelCustomTextType() + u':'));
    layout->addStretch();
    layout->addWidget(dialogButtonRow({confirm, cancel}));
}

void AddCustomTextDialog::choose(const QString &type)
{
    _customTextType = type;
    _common->setChecked(type == CustomText::kTypeCommon);
    _address->setChecked(type == CustomText::kTypeAddress);
}

std::optional<QString> AddCustomTextDialog::ask(QWidget *parent)
{
    // exec() blocks until the dialog closes, and the type is copied into the result before this
    // local dialog is destroyed.
    AddCustomTextDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.customTextType();
}
