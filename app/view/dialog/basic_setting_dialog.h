#pragma once
// The system settings dialog: the interface language.

#include "view/dialog/dialog_frame.h"

class CommonDropdown;
class PhotoService;

class BasicSettingDialog : public FramedDialog {
    Q_OBJECT
public:
    explicit BasicSettingDialog(PhotoService &service, QWidget *parent = nullptr);

    const QString &selectValue() const { return _selectValue; }
    CommonDropdown *languageDropdown() const { return _dropdown; }
    // The option value a locale preselects: a language-and-country match wins
    // at once; otherwise the last option of the same language; else "en".
    static QString preselectedValue(PhotoService &service);

    void choose(const QString &value);
    void confirm();

private:
    void _refresh();

    PhotoService &_service;
    QString _selectValue = QStringLiteral("en");
    CommonDropdown *_dropdown;
};
