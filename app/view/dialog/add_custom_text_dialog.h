#pragma once
// Asks for the type of a new custom text: "common" (typed by the user) or
// "address" (looked up from the photo's position).

#include "view/dialog/dialog_frame.h"

#include <QDialog>
#include <QRadioButton>

#include <optional>

class AddCustomTextDialog : public FramedDialog {
    Q_OBJECT
public:
    explicit AddCustomTextDialog(QWidget *parent = nullptr);

    const QString &customTextType() const { return _customTextType; }
    void choose(const QString &type);
    // Opens the dialog and waits: the chosen type, or none when cancelled or closed.
    static std::optional<QString> ask(QWidget *parent);

private:
    QString _customTextType = QStringLiteral("common");
    QRadioButton *_common;
    QRadioButton *_address;
};
