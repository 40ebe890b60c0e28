#pragma once
// The Template Settings panel: the current photo's template, its options and
// "Apply to all".

#include <QCheckBox>
#include <QWidget>

#include <functional>

#include "model/template_setting_info.h"

class ColorPickerWidget;
class CommonDropdown;
class CommonInputNumberWidget;
class PhotoService;

class TemplateSettings : public QWidget {
    Q_OBJECT
public:
    explicit TemplateSettings(PhotoService &service, QWidget *parent = nullptr);

    void chooseTemplate(const QString &value);
    void setTextAndLogo(bool on);
    void setShootingDate(bool on);
    void setLensParameters(bool on);
    // The look of the current photo's template: a plain background's colour,
    // the canvas's ratio ("free", "1:1", ...) and the band's height in percent
    // of the template's own.
    void setBackground(const QColor &colour);
    void setCanvas(const QString &ratio);
    void setBandHeight(int percent);
    // Asks first; acts only on Confirm.
    void applyToAll();
    void applyLookToAll();

    CommonDropdown *templateDropdown() const { return _templates; }
    QCheckBox *textAndLogoBox() const { return _textAndLogo; }
    QCheckBox *shootingDateBox() const { return _shootingDate; }
    QCheckBox *lensParametersBox() const { return _lensParameters; }
    ColorPickerWidget *backgroundPicker() const { return _background; }
    CommonDropdown *canvasDropdown() const { return _canvas; }
    CommonInputNumberWidget *bandHeightField() const { return _bandHeight; }

private:
    void _refresh();
    // Gives the current photo its options with the change made to a copy.
    void _changeOptions(const std::function<void(TemplateOptions &)> &change);

    PhotoService &_service;
    CommonDropdown *_templates;
    QWidget *_optionRow;
    QCheckBox *_textAndLogo;
    QCheckBox *_shootingDate;
    QCheckBox *_lensParameters;
    QWidget *_lookRow;
    QWidget *_backgroundRow;
    ColorPickerWidget *_background;
    CommonDropdown *_canvas;
    CommonInputNumberWidget *_bandHeight;
};
