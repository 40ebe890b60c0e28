/*
 * Edits the current photo's frame: the panel handles the logo, the fixed text rows and the user's
 * own texts, and the editor inside it handles the style and scale of the component selected in the
 * preview. User input goes to PhotoService, and the service's signals bring both widgets back to
 * their _refresh, which copies the model's state into the controls. Text fields are then filled
 * with setTextQuietly, apart from the signals that report user input. The panel works on
 * currentPhoto and the editor on selectedItem, and either can be null.
 */
#include "view/border_settings.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "common/common_panel.h"
#include "common/common_widget.h"
#include "l10n.h"
#include "model/frame_texts.h"
#include "service/frame_layout.h"
#include "utils/image_decoding.h"
#include "service/photo_service.h"
#include "utils/app_fonts.h"
#include "utils/common_utils.h"
#include "utils/image_utils.h"
#include "view/dialog/add_custom_text_dialog.h"
#include "view/dialog/base_dialog.h"
#include "view/dialog/logo_setting_dialog.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const Logger panelLogger{u"BorderSettings"_s};
const Logger editorLogger{u"_DrawComponentEditorState"_s};

// Colour of the bold and italic icons while their style is on. QRgb holds alpha in the top byte,
// so 0xFF makes it opaque.
constexpr QRgb kActiveIcon = 0xFF19ECF0;

// Builds the label and value pairs for the logo dropdown. They are built again at each panel
// refresh, so a change to the shared logo list shows up then.
QList<DropdownOption> logoOptions()
{
    QList<DropdownOption> options;
    // "Others" is no brand's name: it is said in the interface language.
    for (const CammeraLogoRef &logo : BorderSettingInfo::cameraLogoOptions) {
        // Both tests are needed: a custom logo keeps the label its user knows, even if its value
        // equals kNoLogo.
        const bool others = logo->value == BorderSettingInfo::kNoLogo && !logo->isCustom;
        options.append({others ? S::current().others() : logo->label, logo->value});
    }
    return options;
}

} // namespace

// ---------------------------------------------------------------- style editor

DrawComponentEditor::DrawComponentEditor(PhotoService &service, QWidget *parent)
    : QWidget(parent), _service(service), _textSettings(new QWidget(this)), _logoSettings(new QWidget(this)),
      _font(new FontFamilyDropdown(210)),
      _textScale(new CommonInputNumberWidget(0.2, 3, 0.02, PreserveInputFormatter::unsignedTwoDecimals(), 40)),
      _color(new ColorPickerWidget(Qt::black)),
      _bold(new IconWithHoverEffect(IconWithHoverEffect::Glyph::bold, QColor::fromRgba(theme::kLightGrey), 16)),
      _italic(new IconWithHoverEffect(IconWithHoverEffect::Glyph::italic, QColor::fromRgba(theme::kLightGrey), 16)),
      _letterSpacing(new CommonInputNumberWidget(-2, 20, 0.1, PreserveInputFormatter::signedTwoDecimals(), 80)),
      _logoScale(new CommonInputNumberWidget(0.2, 15, 0.02, PreserveInputFormatter::unsignedTwoDecimals(), 80))
{
    const S &s = S::current();
    // These starting texts are set before the signals are connected below, so they cannot reach
    // the service as edits.
    _textScale->field()->setText(u"1.0"_s);
    _letterSpacing->field()->setText(u"0"_s);
    _logoScale->field()->setText(u"1.0"_s);
    _bold->setObjectName(u"boldButton"_s);
    _italic->setObjectName(u"italicButton"_s);

    auto *styleLine = new QWidget;
    auto *styleLayout = new QHBoxLayout(styleLine);
    styleLayout->setContentsMargins(0, 0, 0, 0);
    styleLayout->setSpacing(5);
    styleLayout->addWidget(new CommonTwoCellRow(35, {_textScale}, s.labelScale() + u':'));
    styleLayout->addWidget(new CommonTwoCellRow(30, {_color}, s.labelColor() + u':'));
    styleLayout->addWidget(_bold);
    styleLayout->addWidget(_italic);
    auto *textLayout = new QVBoxLayout(_textSettings);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->addWidget(new CommonTwoCellRow(60, {_font}, s.labelFontFamily() + u':'));
    textLayout->addWidget(new CommonTwoCellRow(60, {styleLine}, s.labelFontStyle() + u':'));
    textLayout->addWidget(new CommonTwoCellRow(60, {_letterSpacing}, s.labelLetterSpacing() + u':'));
    auto *logoLayout = new QVBoxLayout(_logoSettings);
    logoLayout->setContentsMargins(0, 0, 0, 0);
    logoLayout->addWidget(new CommonTwoCellRow(60, {_logoScale}, s.labelScale() + u':'));

    auto *separator = new QFrame;
    separator->setFrameShape(QFrame::HLine);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 15, 0, 0);
    layout->addWidget(separator);
    layout->addWidget(_textSettings);
    layout->addWidget(_logoSettings);

    connect(_font, &CommonDropdown::valueChosen, this, &DrawComponentEditor::chooseFontFamily);
    connect(_textScale, &CommonInputNumberWidget::changed, this, &DrawComponentEditor::setTextScale);
    connect(_color, &ColorPickerWidget::colorChanged, this, &DrawComponentEditor::setColor);
    connect(_bold, &IconWithHoverEffect::tapped, this, &DrawComponentEditor::toggleBold);
    connect(_italic, &IconWithHoverEffect::tapped, this, &DrawComponentEditor::toggleItalic);
    connect(_letterSpacing, &CommonInputNumberWidget::changed, this, &DrawComponentEditor::setLetterSpacing);
    connect(_logoScale, &CommonInputNumberWidget::changed, this, &DrawComponentEditor::setLogoScale);
    // The three signals share one slot that takes no arguments: it asks the service for the
    // selected component itself, so it does not matter which photo a signal is about.
    connect(&_service, &PhotoService::selectionChanged, this, &DrawComponentEditor::_refresh);
    connect(&_service, &PhotoService::photoChanged, this, &DrawComponentEditor::_refresh);
    connect(&_service, &PhotoService::previewChanged, this, &DrawComponentEditor::_refresh);
    _refresh();
}

// Null when nothing is selected and also when the selection is a logo or a line, so the callers
// need only one test before they change a text style.
std::shared_ptr<const TextWatermark> DrawComponentEditor::_selectedText() const
{
    return std::dynamic_pointer_cast<const TextWatermark>(_service.selectedItem());
}

bool DrawComponentEditor::showsTextSettings() const
{
    // isHidden looks only at this widget's own flag. isVisible would also be false while the
    // window or a parent is not shown, and would give the wrong answer before the panel appears.
    return !_textSettings->isHidden();
}

bool DrawComponentEditor::showsLogoSettings() const
{
    return !_logoSettings->isHidden();
}

void DrawComponentEditor::_refresh()
{
    // At most one of the two casts succeeds for a plain text or logo, and it decides which group
    // of settings is shown. With neither, the whole editor disappears, separator included.
    const DrawComponentRef component = _service.selectedItem();
    const TextWatermarkRef text = std::dynamic_pointer_cast<TextWatermark>(component);
    const LogoPaintInfoRef logo = std::dynamic_pointer_cast<LogoPaintInfo>(component);
    setVisible(text || logo);
    _textSettings->setVisible(text != nullptr);
    _logoSettings->setVisible(logo != nullptr);
    if (!text && !logo) {
        // Nothing selected, or the divider line, which has no settings.
        _lastComponent = nullptr;
        return;
    }
    // The number fields are filled only when another component object is selected. While the same
    // one stays selected, a half-typed number such as "1." is left alone, although each edit may
    // bring a refresh. The reset to null above makes a component count as new when it is selected
    // again after an empty selection.
    if (component != _lastComponent) {
        _lastComponent = component;
        if (text) {
            editorLogger.fine(u"drawComponent changed, init value"_s);
            const double spacing = text->textStyle.letterSpacing;
            _letterSpacing->field()->setTextQuietly(spacing == 0 ? u"0"_s : numberText(spacing));
            _textScale->field()->setTextQuietly(numberText(text->scale));
        } else {
            _logoScale->field()->setTextQuietly(numberText(logo->scale));
        }
    }
    // Unlike the number fields, these controls hold no half-typed input, so they follow the style
    // at each refresh.
    if (text) {
        const TextStyle &style = text->textStyle;
        // An empty family means that the style names none. The dropdown then shows the layout's
        // font, and the style itself stays empty.
        _font->showFamily(style.fontFamily.isEmpty() ? kLayoutFontFamily : style.fontFamily);
        _color->setColor(style.color);
        const QColor off = QColor::fromRgba(theme::kLightGrey);
        // Only a weight of exactly 700 lights the icon; a weight of 600 shows as off. toggleBold
        // makes the same test, so icon and click agree.
        _bold->setColor(style.fontWeight == 700 ? QColor::fromRgba(kActiveIcon) : off);
        _italic->setColor(style.fontPosture == FontPosture::italic ? QColor::fromRgba(kActiveIcon) : off);
    }
}

// Applies one change to a copy of the selected text's style and hands the whole copy to the
// service, so the other style values are carried along unchanged. Without a selected text nothing
// happens. The change runs before this method returns, which is why callers may capture their
// arguments by reference. Colour and letter spacing pass a fixed coalesceKey; font, bold and
// italic pass none.
void DrawComponentEditor::_restyle(const std::function<void(TextStyle &)> &change, const QString &coalesceKey)
{
    const auto text = _selectedText();
    if (!text)
        return;
    TextStyle style = text->textStyle;
    change(style);
    _service.setItemStyle(style, coalesceKey);
}

void DrawComponentEditor::chooseFontFamily(const QString &family)
{
    if (_selectedText())
        editorLogger.fine(u"Select "_s + family);
    _restyle([&](TextStyle &style) { style.fontFamily = family; });
}

void DrawComponentEditor::setTextScale(const QString &value)
{
    editorLogger.fine(u"Try to change value: "_s + value);
    const auto scale = parseNumber(value);
    // setItemScale is also used for logos, so the selection must be a text here. Input that
    // parseNumber cannot read leaves the scale as it was.
    if (!_selectedText() || !scale)
        return;
    editorLogger.fine(u"message: parseValue: "_s + QString::number(*scale));
    _service.setItemScale(*scale);
    editorLogger.fine(u"Changed value: "_s + QString::number(*scale));
}

void DrawComponentEditor::setColor(const QColor &color)
{
    if (_selectedText())
        editorLogger.fine(u"Color changed: "_s + color.name(QColor::HexArgb));
    _restyle([&](TextStyle &style) { style.color = color; }, u"color"_s);
}

void DrawComponentEditor::toggleBold()
{
    if (_selectedText())
        editorLogger.fine(u"clicked icon format_bold"_s);
    // Switches between two weights only: 700 becomes 400, and everything else becomes 700. A text
    // that began at 500 therefore ends at 400 after two clicks.
    _restyle([](TextStyle &style) { style.fontWeight = style.fontWeight == 700 ? 400 : 700; });
}

void DrawComponentEditor::toggleItalic()
{
    _restyle([](TextStyle &style) {
        // Whatever is not italic becomes italic, the same test that colours the icon in _refresh.
        style.fontPosture = style.fontPosture == FontPosture::italic ? FontPosture::normal : FontPosture::italic;
    });
}

void DrawComponentEditor::setLetterSpacing(const QString &value)
{
    // Only the number is checked here; whether a text is selected is left to _restyle.
    const auto spacing = parseNumber(value);
    if (!spacing)
        return;
    _restyle([&](TextStyle &style) { style.letterSpacing = *spacing; }, u"letterSpacing"_s);
    editorLogger.fine(u"Changed value: "_s + QString::number(*spacing));
}

void DrawComponentEditor::setLogoScale(const QString &value)
{
    editorLogger.fine(u"Try to change value: "_s + value);
    const auto scale = parseNumber(value);
    // The counterpart of the test in setTextScale: both reach the same setItemScale, which is
    // given no component, so the kind of the selected one is checked before the call.
    const bool logoSelected = std::dynamic_pointer_cast<const LogoPaintInfo>(_service.selectedItem()) != nullptr;
    if (!logoSelected || !scale)
        return;
    _service.setItemScale(*scale);
    editorLogger.fine(u"Changed value: "_s + QString::number(*scale));
}

// ---------------------------------------------------------------- panel

BorderSettings::BorderSettings(PhotoService &service, FileDialogs dialogs, QWidget *parent)
    : QWidget(parent), _service(service), _dialogs(std::move(dialogs)), _content(new QWidget(this)),
      _logoPreview(new QLabel), _logoDropdown(new CommonDropdown(180)), _customRows(new QVBoxLayout),
      _styleEditor(new DrawComponentEditor(service))
{
    const S &s = S::current();
    _logoPreview->setObjectName(u"logoPreview"_s);
    _logoPreview->setFixedSize(200, 60);
    _logoPreview->setAlignment(Qt::AlignCenter);
    _logoPreview->setStyleSheet(u"background: white;"_s);
    auto *gear = new IconWithHoverEffect(IconWithHoverEffect::Glyph::gear, QColor(0x9E, 0x9E, 0x9E), 16, {3, 3, 3, 3});
    gear->setObjectName(u"logoSettingsMark"_s);
    connect(gear, &IconWithHoverEffect::tapped, this, &BorderSettings::openLogoSettings);
    connect(_logoDropdown, &CommonDropdown::valueChosen, this, &BorderSettings::chooseLogo);

    auto *layout = new QVBoxLayout(_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(_logoPreview, 0, Qt::AlignHCenter);
    layout->addWidget(new CommonTwoCellRow(90, {_logoDropdown, gear}, s.cameraLogo() + u':'));
    // One row for each text in borderSettingRows, with its field stored under the text's key.
    // _refresh walks the same list and uses each looked-up field without a null check, so the two
    // loops must keep using the same source.
    for (const FrameText *text : borderSettingRows()) {
        auto *field = new CommonTextField(180);
        field->setObjectName(text->key + u"Field"_s);
        _fields.insert(text->key, field);
        auto *row = new CommonTwoCellRow(90, {field}, text->localizedLabel() + text->rowUnit + u':');
        row->setObjectName(text->key + u"Row"_s);
        _textRows.append(row);
        layout->addWidget(row);
        // textEdited is sent for typing but not for text set by the program, so values written by
        // _refresh do not come back as user edits. The key is copied into the lambda, which
        // outlives this loop.
        connect(field, &QLineEdit::textEdited, this, [this, key = text->key] { _fieldEdited(key); });
    }
    // Holds the place of the user's own texts between the fixed rows and the style editor. It
    // stays empty until _syncCustomTextRows puts rows in.
    layout->addLayout(_customRows);
    layout->addWidget(_styleEditor);
    auto *add = new CommonButton(
        s.labelAddCustomText(), [this] { addCustomText(); }, 120);
    add->setObjectName(u"addCustomTextButton"_s);
    auto *revertButton = new CommonButton(
        s.labelRevert(), [this] { revert(); }, 80);
    revertButton->setObjectName(u"revertButton"_s);
    auto *buttons = new QWidget;
    auto *buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->setSpacing(10);
    buttonLayout->addWidget(add);
    buttonLayout->addWidget(revertButton);
    layout->addWidget(new CommonTwoCellRow(90, {buttons}, {}));
    layout->addStretch();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 5, 0, 5);
    // Everything sits in _content so that _refresh can hide the panel's controls in one call while
    // this widget stays in its parent's layout.
    outer->addWidget(_content);
    connect(&_service, &PhotoService::selectionChanged, this, &BorderSettings::_refresh);
    connect(&_service, &PhotoService::listChanged, this, &BorderSettings::_refresh);
    connect(&_service, &PhotoService::photoChanged, this, [this](const ImageDetailInfoRef &photo) {
        if (photo == _service.currentPhoto())
            _refresh();
    });
    _refresh();
}

void BorderSettings::_refresh()
{
    const auto current = _service.currentPhoto();
    // A photo whose border settings are not initialized yet is treated like no photo: the controls
    // stay hidden and keep their old contents.
    const bool shown = current && current->borderSettingInfo.isInitialized;
    _content->setVisible(shown);
    if (!shown)
        return;
    const BorderSettingInfo &border = current->borderSettingInfo;
    if (!border.selectLogo.isEmpty()) {
        _selectLogoValue = border.selectLogo;
        _selectLogoOption = border.getSelectLogoItem();
    }
    for (const FrameText *text : borderSettingRows())
        _fields.value(text->key)->setTextQuietly(border.textOf(text->key));
    // The dropdown and the preview read the logo value and option stored above, so they come after
    // that step.
    _logoDropdown->setOptions(logoOptions(), _selectLogoValue);
    _showLogoPreview();
    _syncCustomTextRows();
}

// Draws the chosen logo, or clears the preview: the pixmap stays null when there is no option, no
// bytes or nothing decodable, and a null pixmap removes the logo shown before.
void BorderSettings::_showLogoPreview()
{
    QPixmap pixmap;
    if (_selectLogoOption) {
        const std::optional<QByteArray> bytes = ImageUtils::getLogoBytesData(*_selectLogoOption);
        if (bytes)
            pixmap = QPixmap::fromImage(decodeImage(*bytes, ImageFormat::png));
        else if (_selectLogoOption->isCustom && !_selectLogoOption->assetPath.isEmpty())
            panelLogger.severe(u"Logo file read faild!!! Filepath: "_s + _selectLogoOption->assetPath);
    }
    // The label is 200 x 60, so 170 x 60 is left for the logo. boundedTo keeps small logos from
    // being enlarged: one of 50 x 40 stays so, while one of 400 x 100 is scaled to about 170 x 42.
    const QSize box = _logoPreview->size() - QSize(30, 0);
    _logoPreview->setPixmap(
        pixmap.isNull() ? QPixmap()
                        : pixmap.scaled(box.boundedTo(pixmap.size()), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Brings the custom rows in line with the current photo's list: first it takes out rows whose id
// is not in the list, then it creates missing rows and puts all listed ones in order. Rows and
// editors are kept in two maps by text id. The current photo is used without a null check, so this
// may be called only after _refresh has made sure there is one.
void BorderSettings::_syncCustomTextRows()
{
    const auto current = _service.currentPhoto();
    QList<qint64> shownIds;
    for (const CustomTextRef &custom : current->borderSettingInfo.customTextList)
        shownIds.append(custom->id);
    // Rows of texts that are gone (or of another photo) leave the panel; their
    // editors stay, so a text shown again keeps what was typed.
    for (auto it = _customRowWidgets.begin(); it != _customRowWidgets.end();) {
        if (!shownIds.contains(it.key())) {
            // Taking a widget out of a layout does not hide it, so both calls are needed. The map
            // entry stays, and the second loop can show the row again.
            it.value()->hide();
            _customRows->removeWidget(it.value());
        }
        ++it;
    }
    int position = 0;
    for (const CustomTextRef &custom : current->borderSettingInfo.customTextList) {
        if (!_customFields.contains(custom->id)) {
            auto *field = new CommonTextField(180);
            field->setObjectName(u"customTextField"_s);
            field->setText(custom->text);
            _customFields.insert(custom->id, field);
            // The handlers keep the id rather than the text object, so the service finds the text
            // again at each call and the row does not depend on that object's lifetime.
            const qint64 id = custom->id;
            connect(field, &QLineEdit::textEdited, this,
                    [this, id](const QString &text) { _service.setCustomText(id, text); });
            auto *remove =
                new IconWithHoverEffect(IconWithHoverEffect::Glyph::remove, QColor(0x9E, 0x9E, 0x9E), 16, {3, 3, 3, 3});
            remove->setObjectName(u"deleteCustomText"_s);
            connect(remove, &IconWithHoverEffect::tapped, this, [this, id] { deleteCustomText(id); });
            const QString label = (custom->type == CustomText::kTypeAddress ? S::current().labelCustomAddress()
                                                                            : S::current().labelCustomCommon()) +
                                  u':';
            auto *row = new CommonTwoCellRow(90, {field, remove}, label);
            _customRowWidgets.insert(id, row);
            // Runs once, when the row is first built; a row that is hidden and shown again does
            // not ask again.
            _lookUpAddress(custom);
        }
        QWidget *row = _customRowWidgets.value(custom->id);
        // Inserting a row that is already in the layout moves it, so the rows end up in list
        // order. With rows 7 and 9 shown and a list of 9, 7, row 9 goes to position 0 and row 7 to
        // position 1.
        _customRows->insertWidget(position++, row);
        row->show();
        // Done for reused editors as well, because the text may have changed while the row was out
        // of the panel.
        _customFields.value(custom->id)->setTextQuietly(custom->text);
    }
}

void BorderSettings::_lookUpAddress(const CustomTextRef &custom)
{
    // The service delivers the answer to the text by its id, whichever panel
    // shows it by then.
    _service.lookUpAddress(_service.currentItem(), custom->id);
}

// Sends the field's whole text to the service at each user edit. The brand also goes to the log
// together with the logo value, since the two are set separately.
void BorderSettings::_fieldEdited(const QString &key)
{
    if (key == FrameTextKey::cameraBrand) {
        panelLogger.fine(u"You selected "_s + _selectLogoValue + u" camera logo. brandController.txt="_s +
                         _fields.value(key)->text());
    }
    _service.setFrameText(key, _fields.value(key)->text());
}

void BorderSettings::chooseLogo(const QString &chosen)
{
    // An empty choice is turned into kNoLogo, the value that logoOptions labels as "Others", so
    // the service is not given an empty string. No control is changed here; the preview is drawn
    // by _refresh.
    const QString value = chosen.isEmpty() ? BorderSettingInfo::kNoLogo : chosen;
    _service.chooseLogo(value);
    panelLogger.fine(u"You selected "_s + value + u" camera logo."_s);
}

void BorderSettings::addCustomText()
{
    const std::optional<QString> type = AddCustomTextDialog::ask(window());
    // The photo is checked after the dialog has closed, because the selection can change while it
    // waits for an answer. No type means that the user chose none.
    if (!type || !_service.currentPhoto())
        return;
    // The service refuses by returning false, and the user is then told that the number of texts
    // is not valid.
    if (!_service.addCustomText(*type))
        BaseDialog::notify(window(), S::current().messageCustomTextCountNotValid());
}

void BorderSettings::deleteCustomText(qint64 id)
{
    if (!BaseDialog::ask(window(), S::current().messageConfirmDeleteCustomText()))
        return;
    // Checked after the question for the same reason as in addCustomText.
    if (!_service.currentPhoto())
        return;
    delete _customRowWidgets.take(id);
    // Both maps must lose the id together: _syncCustomTextRows looks only at _customFields before
    // it builds a row, and with an entry left there it would take a null row from the other map.
    _customFields.remove(id);
    _service.deleteCustomText(id);
}

void BorderSettings::revert()
{
    _service.revertEdits();
}

void BorderSettings::openLogoSettings()
{
    panelLogger.fine(u"Clicked config logo"_s);
    // The dialog shares this panel's service and file dialogs and lives only until exec returns,
    // so each opening starts with a new one.
    LogoSettingDialog dialog(_service, _dialogs, window());
    dialog.exec();
}
