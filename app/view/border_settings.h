#pragma once
// The Border Settings panel: the logo and the eight frame texts of the
// current photo, its custom texts, the style editor of the selected item,
// "Add Custom Text" and "Revert". Every edit goes to the photo service, which
// changes the photo's records and lays the frame's items out again.

#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "common/font_family_dropdown.h"
#include "extra/platform_services.h"
#include "model/border_setting_info.h"
#include "model/template_setting_info.h"

class ColorPickerWidget;
class CommonDropdown;
class CommonInputNumberWidget;
class CommonTextField;
class CommonTwoCellRow;
class IconWithHoverEffect;
class PhotoService;
class QVBoxLayout;

// Edits the style of the item selected in the photo editor.
class DrawComponentEditor : public QWidget {
    Q_OBJECT
public:
    explicit DrawComponentEditor(PhotoService &service, QWidget *parent = nullptr);

    void chooseFontFamily(const QString &family);
    void setTextScale(const QString &text);
    void setColor(const QColor &color);
    void toggleBold();
    void toggleItalic();
    void setLetterSpacing(const QString &text);
    void setLogoScale(const QString &text);

    CommonInputNumberWidget *textScaleInput() const { return _textScale; }
    CommonInputNumberWidget *letterSpacingInput() const { return _letterSpacing; }
    CommonInputNumberWidget *logoScaleInput() const { return _logoScale; }
    FontFamilyDropdown *fontDropdown() const { return _font; }
    bool showsTextSettings() const;
    bool showsLogoSettings() const;

private:
    void _refresh();
    std::shared_ptr<const TextWatermark> _selectedText() const;
    // Gives the selected text the style change made to a copy of its style.
    void _restyle(const std::function<void(TextStyle &)> &change, const QString &coalesceKey = {});

    PhotoService &_service;
    DrawComponentRef _lastComponent;
    QWidget *_textSettings;
    QWidget *_logoSettings;
    FontFamilyDropdown *_font;
    CommonInputNumberWidget *_textScale;
    ColorPickerWidget *_color;
    IconWithHoverEffect *_bold;
    IconWithHoverEffect *_italic;
    CommonInputNumberWidget *_letterSpacing;
    CommonInputNumberWidget *_logoScale;
};

class BorderSettings : public QWidget {
    Q_OBJECT
public:
    BorderSettings(PhotoService &service, FileDialogs dialogs, QWidget *parent = nullptr);

    // The eight frame text fields, by show-info key.
    CommonTextField *field(const QString &key) const { return _fields.value(key); }
    // The rows of those fields, top to bottom; each is named after its key ("cameraModelRow").
    const QList<CommonTwoCellRow *> &textRows() const { return _textRows; }
    CommonTextField *customTextField(qint64 id) const { return _customFields.value(id); }
    CommonDropdown *logoDropdown() const { return _logoDropdown; }
    DrawComponentEditor *styleEditor() const { return _styleEditor; }
    bool isShowingPhoto() const { return _content->isVisible(); }

    void chooseLogo(const QString &value);
    void addCustomText();
    void deleteCustomText(qint64 id);
    void revert();
    void openLogoSettings();

private:
    void _refresh();
    void _syncCustomTextRows();
    void _fieldEdited(const QString &key);
    void _lookUpAddress(const CustomTextRef &custom);
    void _showLogoPreview();

    PhotoService &_service;
    FileDialogs _dialogs;
    QWidget *_content;
    QLabel *_logoPreview;
    CommonDropdown *_logoDropdown;
    QHash<QString, CommonTextField *> _fields;
    QList<CommonTwoCellRow *> _textRows;
    QVBoxLayout *_customRows;
    QHash<qint64, CommonTextField *> _customFields;
    QHash<qint64, QWidget *> _customRowWidgets;
    DrawComponentEditor *_styleEditor;
    QString _selectLogoValue = QStringLiteral("Others");
    CammeraLogoRef _selectLogoOption;
};
