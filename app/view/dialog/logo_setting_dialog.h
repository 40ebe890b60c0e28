#pragma once
// The custom half of the logo catalogue: add, change and delete entries (a
// name, a display value that is also the matching key, a PNG image). Every
// saved change rewrites the store and reloads the logo options of all photos.

#include "view/dialog/dialog_frame.h"

#include <QDialog>
#include <QLabel>
#include <QListWidget>

#include <optional>

#include "extra/platform_services.h"
#include "model/camera_logo_entity.h"

class CommonButton;
class CommonTextField;
class PhotoService;

class LogoSettingDialog : public FramedDialog {
    Q_OBJECT
public:
    LogoSettingDialog(PhotoService &service, FileDialogs dialogs, QWidget *parent = nullptr);

    const QList<CammeraLogoRef> &logoList() const { return _logoList; }
    const CammeraLogoRef &selectedLogo() const { return _selectedLogo; }
    CommonTextField *nameField() const { return _name; }
    CommonTextField *valueField() const { return _value; }
    bool showsImage() const;
    QString saveButtonText() const;

    void clickEntry(int index);
    void startNewEntry();
    void selectImage();
    // The Add / Modify button.
    void save();
    // Asks first; deletes the selected entry and its image on Confirm.
    void deleteSelected();

private:
    void _reset();
    void _refresh();
    // Copies the chosen image into the store for entry; false (after telling
    // the user) when that failed.
    bool _storeImage(CammeraLogo &entry);
    void _saveLogoList();

    PhotoService &_service;
    FileDialogs _dialogs;
    QList<CammeraLogoRef> _logoList;
    CammeraLogoRef _selectedLogo;
    std::optional<QString> _selectLogoFile;
    bool _isNewLogoFile = false;
    QListWidget *_list;
    QLabel *_preview;
    CommonTextField *_name;
    CommonTextField *_value;
    CommonButton *_saveButton;
    QWidget *_deleteButton;
};
