#pragma once
// The system settings dialog: the interface language, and the forms of the
// frame's focal length and shooting date.

#include "view/dialog/dialog_frame.h"

class CommonDropdown;
class PhotoService;

class BasicSettingDialog : public FramedDialog {
    Q_OBJECT
public:
    explicit BasicSettingDialog(PhotoService &service, QWidget *parent = nullptr);

    const QString &selectValue() const { return _selectValue; }
    CommonDropdown *languageDropdown() const { return _dropdown; }
    CommonDropdown *focalLengthDropdown() const { return _focalLengthDropdown; }
    CommonDropdown *dateFormatDropdown() const { return _dateFormatDropdown; }
    // The option value a locale preselects: a language-and-country match wins
    // at once; otherwise the last option of the same language; else "en".
    static QString preselectedValue(PhotoService &service);

    void choose(const QString &value);
    // The focal length and date forms by their names ("both", "iso").
    void chooseFocalLength(const QString &name);
    void chooseDateFormat(const QString &name);
    // Keeps the choices for the next start and applies them.
    void confirm();

private:
    void _refresh();

    PhotoService &_service;
    QString _selectValue = QStringLiteral("en");
    CommonDropdown *_dropdown;
    CommonDropdown *_focalLengthDropdown;
    CommonDropdown *_dateFormatDropdown;
};
