/*
 * Lets the user edit the custom logos in a two-part dialog: the entries on the left, the fields
 * and image of one entry on the right. Three members hold the state: the entry list, the selected
 * entry (null while a new one is being typed) and the path of the image to show. Clicking an entry
 * or choosing an image changes that state, and _refresh() then redraws the widgets from it. save()
 * checks the texts, copies a newly chosen image through _storeImage(), and only then has
 * _saveLogoList() write the list. The image must be stored first because the written entry carries
 * its path.
 */
#include "view/dialog/logo_setting_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "common/common_panel.h"
#include "common/common_widget.h"
#include "l10n.h"
#include "model/camera_logo_store.h"
#include "service/photo_service.h"
#include "utils/common_utils.h"
#include "utils/constant.h"
#include "utils/file_access.h"
#include "utils/image_decoding.h"
#include "view/dialog/base_dialog.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const Logger logger{u"LogoSettingDialog"_s};

// Builds a new label at each call, because a widget can sit in only one place and both the name
// row and the value row need a mark.
QLabel *requiredMark()
{
    auto *mark = new QLabel(u"("_s + S::current().labelRequired() + u')');
    mark->setStyleSheet(u"color: red;"_s);
    mark->setContentsMargins(5, 4, 0, 0);
    return mark;
}

// Copies source to target whole through a temporary file, so that a failed
// copy never leaves a cut image under the target's name. A file copied onto
// itself is left as it is.
bool copyWhole(const QString &source, const QString &target, QString &error)
{
    // canonicalFilePath() is empty for a file that does not exist, so two missing files would
    // compare as equal. The test that target exists keeps that case from passing as a finished
    // copy.
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath() && QFileInfo::exists(target)) {
        return true;
    }
    // The source is read completely, up to kMaxLogoFileBytes, before target is touched, so a
    // failed read leaves an existing target unchanged.
    const FileContent in = readRegularFile(source, kMaxLogoFileBytes);
    if (!in.ok()) {
        error = in.error;
        return false;
    }
    const QByteArray &bytes = in.bytes;
    error = writeWholeFile(target, bytes);
    return error.isEmpty();
}

// Why a chosen file cannot be a logo; empty when it is a PNG image that decodes.
QString logoImageProblem(const QString &path)
{
    const FileContent file = readRegularFile(path, kMaxLogoFileBytes);
    if (!file.ok())
        return file.error;
    // The format is told from the bytes and not from the file name, so a JPEG image renamed to end
    // in .png is refused here.
    if (sniffImageFormat(file.bytes) != u"PNG"_s)
        return u"not a PNG image"_s;
    // Bytes that look like PNG can still be cut short or damaged, so the image is decoded once
    // before it is accepted.
    if (decodeImage(file.bytes, ImageFormat::png).isNull())
        return u"the PNG image cannot be decoded"_s;
    return {};
}

} // namespace

// The list is loaded from the store once, here. After that _logoList is the working copy, and each
// save or deletion hands it back whole.
LogoSettingDialog::LogoSettingDialog(PhotoService &service, FileDialogs dialogs, QWidget *parent)
    : FramedDialog(parent), _service(service), _dialogs(std::move(dialogs)), _logoList(CameraLogoStore::loadLogoList()),
      _list(new QListWidget), _preview(new QLabel), _name(new CommonTextField(220)), _value(new CommonTextField(220))
{
    setObjectName(u"LogoSettingDialog"_s);
    setFixedSize(800, 500);
    const S &s = S::current();

    auto *addEntry = new CommonButton(
        s.add(), [this] { startNewEntry(); }, 113);
    addEntry->setObjectName(u"addEntryButton"_s);
    auto *deleteEntry = new CommonButton(
        s.delete_(), [this] { deleteSelected(); }, 113);
    deleteEntry->setObjectName(u"deleteEntryButton"_s);
    addEntry->setIcon(glyphIcon(IconWithHoverEffect::Glyph::add, Qt::white, 14));
    deleteEntry->setIcon(glyphIcon(IconWithHoverEffect::Glyph::remove, Qt::white, 14));
    _deleteButton = deleteEntry;
    auto *listButtons = new QHBoxLayout;
    listButtons->setSpacing(2);
    listButtons->addWidget(addEntry);
    listButtons->addWidget(deleteEntry);
    _list->setObjectName(u"logoEntries"_s);
    _list->setMouseTracking(true);
    // A row number serves as an index into _logoList because _refresh() adds one line for each
    // entry in the same order. The row is looked up before clickEntry() runs, since that rebuilds
    // the list and deletes item.
    connect(_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { clickEntry(_list->row(item)); });
    auto *left = new QVBoxLayout;
    left->addLayout(listButtons);
    left->addWidget(_list, 1);
    auto *leftWidget = new QWidget;
    leftWidget->setFixedWidth(230);
    leftWidget->setLayout(left);

    _preview->setObjectName(u"logoImagePreview"_s);
    _preview->setFixedSize(240, 72);
    _preview->setAlignment(Qt::AlignCenter);
    _preview->setStyleSheet(u"background: white; color: grey;"_s);
    auto *selectImageButton = new CommonButton(
        s.selectImage(), [this] { selectImage(); }, 80);
    selectImageButton->setObjectName(u"selectImageButton"_s);
    auto *pngHint = new QLabel(s.messageOnlySupportPng());
    pngHint->setFixedWidth(160);
    pngHint->setWordWrap(true);
    _name->setObjectName(u"logoNameField"_s);
    _value->setObjectName(u"logoValueField"_s);
    // The editor scrolls when the dialog is smaller than its content (large
    // system fonts, long translated labels).
    auto *editorArea = new QScrollArea;
    editorArea->setObjectName(u"logoEditorArea"_s);
    // Lets the content grow to the width of the area. Without it the content would keep its own
    // preferred size.
    editorArea->setWidgetResizable(true);
    editorArea->setFrameShape(QFrame::NoFrame);
    auto *editorContent = new QWidget;
    auto *editor = new QVBoxLayout(editorContent);
    editor->setContentsMargins(0, 0, 0, 0);
    editor->addWidget(_preview, 0, Qt::AlignLeft);
    editor->addSpacing(20);
    editor->addWidget(new CommonTwoCellRow(160, {selectImageButton, pngHint}, s.labelLogoImageSelection() + u':'));
    editor->addSpacing(15);
    editor->addWidget(new CommonTwoCellRow(160, {_name, requiredMark()}, s.labelName() + u':'));
    editor->addSpacing(8);
    editor->addWidget(new CommonTwoCellRow(160, {_value, requiredMark()}, s.labelValue() + u':'));
    editor->addStretch();
    editorArea->setWidget(editorContent);

    auto *body = new QHBoxLayout;
    body->addWidget(leftWidget);
    body->addWidget(editorArea, 1);

    _saveButton = new CommonButton(
        s.add(), [this] { save(); }, 80);
    _saveButton->setObjectName(u"saveButton"_s);
    auto *cancel = new CommonButton(
        s.cancel(), [this] { reject(); }, 80);
    cancel->setObjectName(u"cancelButton"_s);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(7, 1, 7, 1);
    layout->addWidget(dialogTitleBar(*this, s.customLogo(), QColor(0x9E, 0x9E, 0x9E)));
    layout->addLayout(body, 1);
    layout->addWidget(dialogButtonRow({_saveButton, cancel}));
    // Must come after both buttons are created: _refresh() uses _deleteButton and _saveButton,
    // which have no value until the body above sets them.
    _refresh();
}

bool LogoSettingDialog::showsImage() const
{
    return !_preview->pixmap().isNull();
}

QString LogoSettingDialog::saveButtonText() const
{
    return _saveButton->text();
}

// Goes back to the state of a new entry. It clears the two fields but not the list, the buttons or
// the preview, so its callers follow it with _refresh().
void LogoSettingDialog::_reset()
{
    _selectedLogo = nullptr;
    _selectLogoFile.reset();
    _isNewLogoFile = false;
    _name->clear();
    _value->clear();
}

// Rebuilds the list, the buttons and the preview from the members. The name and value fields are
// left alone, so text being typed survives the choice of an image.
void LogoSettingDialog::_refresh()
{
    _list->clear();
    for (const CammeraLogoRef &logo : std::as_const(_logoList)) {
        auto *line = new QListWidgetItem(logo->label, _list);
        // clear() drops the list's own selection with its items, so the selected entry is marked
        // by a background that can be set again at each rebuild.
        if (_selectedLogo && logo->value == _selectedLogo->value)
            line->setBackground(QColor(0x5A, 0x5A, 0x5A));
    }
    _deleteButton->setVisible(_selectedLogo != nullptr);
    // save() decides between adding and changing by the same test on _selectedLogo, so the
    // button's text matches what a click will do.
    _saveButton->setText(_selectedLogo ? S::current().modify() : S::current().add());

    QPixmap image;
    if (_selectLogoFile) {
        image = QPixmap::fromImage(
            decodeImage(readRegularFile(*_selectLogoFile, kMaxLogoFileBytes).bytes, ImageFormat::png));
        if (image.isNull())
            logger.severe(u"Logo file read faild!!! Filepath:"_s + QFileInfo(*_selectLogoFile).absoluteFilePath());
    }
    if (image.isNull()) {
        // showsImage() asks this label for its pixmap, so the state without an image must leave
        // none behind.
        _preview->setPixmap({});
        _preview->setText(S::current().labelNoPicture());
    } else {
        // boundedTo() keeps a small image from being enlarged. An image of 1000 x 500 is bounded
        // to 210 x 72 and, keeping its shape, becomes 144 x 72; one of 50 x 40 stays as it is.
        _preview->setPixmap(
            image.scaled(QSize(210, 72).boundedTo(image.size()), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
}

void LogoSettingDialog::clickEntry(int index)
{
    if (index < 0 || index >= _logoList.size())
        return;
    // This is the same shared object that _logoList holds, not a copy, so what save() writes
    // through it changes the entry in the list.
    _selectedLogo = _logoList[index];
    _selectLogoFile.reset();
    if (!_selectedLogo->assetPath.isEmpty()) {
        const QString file = CameraLogoStore::resolveStoredPath(_selectedLogo->assetPath);
        // An entry whose image is gone can still be opened: _selectLogoFile stays empty and the
        // preview shows its text instead.
        if (QFileInfo::exists(file))
            _selectLogoFile = file;
        else
            logger.severe(u"The select LogoFile is not exists!"_s);
    }
    _name->setText(_selectedLogo->label);
    _value->setText(_selectedLogo->value);
    _refresh();
    logger.fine(u"Clicked "_s + _selectedLogo->label);
}

void LogoSettingDialog::startNewEntry()
{
    _reset();
    _refresh();
}

void LogoSettingDialog::selectImage()
{
    // Without a picker function the result is the same as a cancelled dialog, and an image chosen
    // earlier stays chosen.
    const std::optional<QString> file = _dialogs.pickPng ? _dialogs.pickPng(this) : std::nullopt;
    if (!file) {
        logger.fine(u"No logo file has been selected!"_s);
        return;
    }
    if (const QString reason = logoImageProblem(*file); !reason.isEmpty()) {
        logger.warning(u"Logo image refused: "_s + *file + u": "_s + reason);
        BaseDialog::notify(this, S::current().messageFailed() + u" error:"_s + reason);
        return;
    }
    // Only the path is remembered here. The flag tells save() that the image still has to be
    // copied into the store.
    _selectLogoFile = *file;
    _isNewLogoFile = true;
    _refresh();
}

bool LogoSettingDialog::_storeImage(CammeraLogo &entry)
{
    // The entry records the image's path relative to the store's folder.
    const QString target = CameraLogoStore::customLogoImagePath(entry.value, entry.id);
    const QString imageFolder = CameraLogoStore::resolveStoredPath(Constants::customLogoDir());
    QString error;
    // mkpath() also succeeds when the folder is there already. A folder path that did not resolve
    // is reported under its stored name, as there is no full path to show.
    if (imageFolder.isEmpty() || !QDir().mkpath(imageFolder)) {
        error = u"cannot create "_s + (imageFolder.isEmpty() ? Constants::customLogoDir() : imageFolder);
    } else if (!_selectLogoFile) {
        logger.severe(u"Save custom cameraLogo png file faild."_s);
        // The order matters: the old image is considered only after the copy has succeeded, and
        // only when its path differs from target. With equal paths the copy has just replaced the
        // old file, and deleting it would remove the new image.
        return false;
    } else if (copyWhole(*_selectLogoFile, CameraLogoStore::resolveStoredPath(target), error) &&
               entry.assetPath != target) {
        // The old image goes only when it lies in the store's own folder.
        if (!entry.assetPath.isEmpty() && CameraLogoStore::isInsideCustomLogoDir(entry.assetPath))
            CommonUtils::deleteFile(CameraLogoStore::resolveStoredPath(entry.assetPath));
        entry.assetPath = target;
    }
    if (!error.isEmpty()) {
        logger.severe(u"更新保存图片失败，"_s + error);
        BaseDialog::notify(this, S::current().messageFailed() + u" error:"_s + error);
        return false;
    }
    // From here the preview reads the stored copy, so it no longer depends on the file the user
    // picked.
    _selectLogoFile = CameraLogoStore::resolveStoredPath(entry.assetPath);
    logger.fine(u"Update or add logo file path:"_s + entry.assetPath);
    return true;
}

void LogoSettingDialog::save()
{
    logger.fine(u"Clicked confirm button"_s);
    const QString name = _name->text();
    const QString value = _value->text();
    if (name.isEmpty() || value.isEmpty()) {
        BaseDialog::notify(this, S::current().messageLabelAndValueMust());
        return;
    }
    const bool adding = _selectedLogo == nullptr;
    // A new entry gets its id now, so the duplicate check below can tell it from the others. It
    // joins the list only further down, so an early return simply drops it.
    CammeraLogoRef entry =
        adding ? std::make_shared<CammeraLogo>(QString(), CommonUtils::generateUniqueId(), name, value, 0, 0, true)
               : _selectedLogo;
    entry->label = name;
    entry->value = value;
    // The entry's own id is skipped, or saving it with its value unchanged would be refused. The
    // comparison minds case: "ABC" and "abc" count as two values.
    for (const CammeraLogoRef &other : std::as_const(_logoList)) {
        if (other->id != entry->id && other->value == value) {
            BaseDialog::notify(this, S::current().messageDisplayValueInfo(value));
            return;
        }
    }
    if (_isNewLogoFile && !_storeImage(*entry))
        return;
    if (adding) {
        _logoList.append(entry);
        _saveLogoList();
        _reset();
    } else {
        _saveLogoList();
        // The entry stays selected after a change, so the flag is cleared by hand; otherwise the
        // next save would copy the same image again. When adding, _reset() does this.
        _isNewLogoFile = false;
    }
    _refresh();
    BaseDialog::notify(this, adding ? S::current().messageAddSuccess() : S::current().messageUpdateSuccess());
}

void LogoSettingDialog::_saveLogoList()
{
    if (CameraLogoStore::saveLogoList(_logoList))
        logger.fine(u"String written to file successfully. Path:"_s +
                    CameraLogoStore::resolveStoredPath(Constants::cstomLogoDataFile()));
    else
        logger.fine(u"Error: the custom logo store could not be written"_s);
    if (_service.currentPhoto())
        _service.reloadLogoOptions();
    else
        BorderSettingInfo::loadCameraLogo();
}

void LogoSettingDialog::deleteSelected()
{
    // _refresh() hides the delete button while nothing is selected; the second test covers a call
    // that comes another way.
    if (!BaseDialog::ask(this, S::current().messageConfirmDelete()) || !_selectedLogo)
        return;
    // Holds the entry after it has left the list and _reset() has dropped the selection, because
    // its image path is still needed below.
    const CammeraLogoRef removed = _selectedLogo;
    _logoList.removeIf([&](const CammeraLogoRef &logo) { return logo == removed; });
    _saveLogoList();
    // The image goes after the list is written. Stopping between the two leaves an unused image,
    // not a stored entry whose image is missing.
    if (!removed->assetPath.isEmpty())
        CameraLogoStore::deleteCustomLogoImage(*removed);
    _reset();
    _refresh();
}
