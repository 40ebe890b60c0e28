/*
 * Builds the main window's content, two fixed side columns around a stretching picture area with
 * the photo strip below, and turns window-wide input into calls on the photo service. The
 * constructor hooks the page into the application's events, the drop target and the window's close
 * request, and the destructor takes these hooks out again. Changes go to the service first; its
 * signals then come back to update the eye icon and to report photos that could not be read.
 * Clearing edited photos, importing dropped files and leaving the program each wait for the user's
 * answer to a prompt.
 */
#include "view/home.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cstdlib>

#include "common/common_panel.h"
#include "common/common_widget.h"
#include "l10n.h"
#include "service/photo_service.h"
#include "utils/photo_files.h"
#include "view/basic_info.h"
#include "view/border_settings.h"
#include "view/dialog/base_dialog.h"
#include "view/dialog/basic_setting_dialog.h"
#include "view/dialog/my_gear_dialog.h"
#include "view/export_configuration.h"
#include "view/photo_editor.h"
#include "view/photo_list.h"
#include "view/template_settings.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const Logger logger{u"AppHomePage"_s};

// Stacks the parts from top to bottom. A height above 0 is fixed, while 0 means that the part
// stretches over what is left: {infoPanel, 0}, {exportPanel, 290} gives the export panel 290
// pixels and the info panel the remaining height.
QWidget *column(const QList<QPair<QWidget *, int>> &parts, int width)
{
    auto *widget = new QWidget;
    widget->setFixedWidth(width);
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const auto &[part, height] : parts) {
        if (height > 0)
            part->setFixedHeight(height);
        layout->addWidget(part, height > 0 ? 0 : 1);
    }
    return widget;
}

} // namespace

AppHomePage::AppHomePage(PhotoService &service, PlatformServices &platform, ExportChoice &exportChoice, QWidget *parent)
    : QWidget(parent), _service(service), _platform(platform)
{
    setObjectName(u"AppHomePage"_s);
    const S &s = S::current();
    const QColor iconColor = QColor::fromRgba(theme::kLightGrey);

    auto *gear = new IconWithHoverEffect(IconWithHoverEffect::Glyph::gear, iconColor, 14, {4, 4, 4, 4});
    gear->setObjectName(u"settingsIcon"_s);
    connect(gear, &IconWithHoverEffect::tapped, this, &AppHomePage::openSettings);
    _eye = new IconWithHoverEffect(IconWithHoverEffect::Glyph::eyeOpen, iconColor, 14, {4, 4, 4, 4});
    _eye->setObjectName(u"showFrameIcon"_s);
    connect(_eye, &IconWithHoverEffect::tapped, this, &AppHomePage::toggleShowFrame);

    _basicInfo = new BasicInfo(service);
    _export = new ExportConfiguration(service, platform.fileDialogs, exportChoice);
    _editor = new PhotoEditor(service);
    _templates = new TemplateSettings(service);
    _photoList = new PhotoList(service);
    auto *border = new ScrollWidget(Qt::Vertical, new BorderSettings(service, platform.fileDialogs));

    // The photographer's own names for the camera data the panel lists.
    auto *myGearButton = new CommonButton(
        s.myGear(), [this] { openMyGear(); }, 80);
    myGearButton->setObjectName(u"myGearButton"_s);
    auto *infoPanel = new CommonPanel(_basicInfo, s.basicInfoTitle(), 1, {myGearButton, gear}, Qt::AlignJustify);
    // Clearing the list sits with Select Photo, which adds to it.
    auto *clearButton = new CommonButton(
        s.clearList(), [this] { clearList(); }, 80);
    clearButton->setObjectName(u"clearListButton"_s);
    auto *exportPanel = new CommonPanel(_export, s.exportTitle(), 1, {clearButton}, Qt::AlignJustify);
    auto *left = column({{infoPanel, 0}, {exportPanel, 290}}, 350);
    auto *borderPanel = new CommonPanel(border, s.borderSettings(), 2, {_eye}, Qt::AlignJustify);
    auto *templatePanel = new CommonPanel(_templates, s.templateSettings(), 1, {}, Qt::AlignRight);
    auto *right = column({{borderPanel, 0}, {templatePanel, 262}}, 350);

    auto *centre = new QWidget;
    centre->setObjectName(u"centreArea"_s);
    auto *centreLayout = new QVBoxLayout(centre);
    centreLayout->setContentsMargins(0, 0, 0, 0);
    centreLayout->addWidget(_editor);

    auto *working = new QHBoxLayout;
    working->setSpacing(0);
    working->addWidget(left);
    // The one stretch factor in this row: the side columns are fixed at 350 pixels, so extra
    // window width goes to the picture.
    working->addWidget(centre, 1);
    working->addWidget(right);

    auto *listPanel =
        new CommonPanel(_photoList, s.photoList(), 1, {new PhotoListTitleBarInfo(service)}, Qt::AlignLeft);
    listPanel->setFixedHeight(175);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(0);
    layout->addLayout(working, 1);
    layout->addWidget(listPanel);

    // Both platform services are optional and may be null. The handlers capture this, so the
    // destructor has to take them back.
    if (_platform.fileDropTarget)
        _platform.fileDropTarget->setDropHandler([this](const QStringList &paths) { handleDroppedFiles(paths); });
    if (_platform.windowManager)
        _platform.windowManager->setCloseListener([this] { onWindowClose(); });
    // Installed on the application rather than on this widget, so eventFilter sees a key press
    // before the focused widget does.
    qApp->installEventFilter(this);
    connect(&_service, &PhotoService::previewChanged, this, &AppHomePage::_refresh);
    connect(&_service, &PhotoService::importFinished, this, &AppHomePage::_reportFailedImports);
    // The connections above only bring later changes; this call gives the eye its first glyph.
    _refresh();
}

// Goes through the photos of the last import and collects the file names, without folders, of
// those that carry a load error. They are listed in one notice, such as "a.jpg, b.jpg" under the
// message; an import without failures stays silent.
void AppHomePage::_reportFailedImports()
{
    QStringList failed;
    for (const ImageDetailInfoRef &photo : _service.lastImport()) {
        if (!photo->loadError.isEmpty())
            failed.append(QFileInfo(photo->file).fileName());
    }
    if (failed.isEmpty())
        return;
    BaseDialog::notify(window(), S::current().messageFailed() + u"\n"_s + failed.join(u", "_s), {},
                       IconWithHoverEffect::Glyph::warning, QColor::fromRgba(theme::kWarning));
}

// The platform services are held by reference and can outlive the page. Empty handlers replace
// those that captured this, so that a later drop or close request does not call into a deleted
// object.
AppHomePage::~AppHomePage()
{
    qApp->removeEventFilter(this);
    if (_platform.fileDropTarget)
        _platform.fileDropTarget->setDropHandler({});
    if (_platform.windowManager)
        _platform.windowManager->setCloseListener({});
}

void AppHomePage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}

// The state is read from the service on each call and not stored here, so the glyph cannot drift
// from what the service reports.
void AppHomePage::_refresh()
{
    _eye->setGlyph(_service.isShowTemplate() ? IconWithHoverEffect::Glyph::eyeOpen
                                           : IconWithHoverEffect::Glyph::eyeClosed);
}

void AppHomePage::handleDroppedFiles(const QStringList &paths)
{
    // Folders give their photos; a dropped photo that is gone by now is
    // still imported, to fail there with its reason.
    const CollectedPhotos collected = collectPhotos(paths, GivenFiles::photoNamesOnly);
    QStringList photos = collected.photos;
    // Missing paths not named like a photo are left out. The others go behind the photos found:
    // dropping gone.jpg and then an existing a.jpg imports a.jpg, gone.jpg, and the question below
    // counts both.
    for (const QString &missing : collected.missing) {
        if (isPhotoFileName(missing))
            photos.append(missing);
    }
    if (photos.isEmpty()) {
        BaseDialog::notify(window(), S::current().messageFileTypeRestrict(), {}, IconWithHoverEffect::Glyph::warning,
                           QColor::fromRgba(theme::kWarning));
        return;
    }
    if (BaseDialog::ask(window(), S::current().messageConfirmImport(int(photos.size())),
                        IconWithHoverEffect::Glyph::info))
        _service.loadSelectedFiles(photos);
}

bool AppHomePage::handleArrowKey(int key)
{
    if (key != Qt::Key_Left && key != Qt::Key_Right)
        return false;
    const int count = int(_service.imageList().size());
    // With an empty list the key is still taken, so the focused widget does not get it, and the
    // wrapping below never works with a count of 0.
    if (count == 0)
        return true;
    int next = 0;
    if (key == Qt::Key_Right) {
        // With three photos, Right at index 2 gives 3, which equals the count and becomes 0; Left
        // at index 0 gives -1 and becomes 2.
        next = _service.selectFileIndex() + 1;
        if (next == count)
            next = 0;
    } else {
        next = _service.selectFileIndex() - 1;
        if (next < 0)
            next = count - 1;
    }
    _service.setSelectFileIndex(next);
    return true;
}

bool AppHomePage::eventFilter(QObject *watched, QEvent *event)
{
    // The arrow keys belong to the photo list wherever the focus is, text
    // fields included; a modal dialog keeps its keys.
    if (event->type() == QEvent::KeyPress && !QApplication::activeModalWidget() && isVisible()) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Returning true ends the event here, so the focused widget neither moves its cursor nor
        // runs its own undo. Only the key code is passed on for the arrows, so they work the same
        // with a modifier held.
        if (handleUndoKey(*key) || handleArrowKey(key->key()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool AppHomePage::handleUndoKey(const QKeyEvent &key)
{
    const bool control = key.modifiers() & Qt::ControlModifier;
    const bool shift = key.modifiers() & Qt::ShiftModifier;
    if (!control || (key.key() != Qt::Key_Z && key.key() != Qt::Key_Y))
        return false;
    // Ctrl+Z undoes; Ctrl+Shift+Z and Ctrl+Y redo. Text fields included: their
    // edits are the photo's edits.
    if (key.key() == Qt::Key_Z && !shift)
        _service.undoEdit();
    else
        _service.redoEdit();
    return true;
}

void AppHomePage::clearList()
{
    if (_service.hasEditedPhotos() && !BaseDialog::ask(window(), S::current().messageConfirmClearList()))
        return;
    _service.clearList();
}

void AppHomePage::toggleShowFrame()
{
    _service.setShowFrame(!_service.isShowTemplate());
}

void AppHomePage::openSettings()
{
    _openDimmed(new BasicSettingDialog(_service, window()));
}

void AppHomePage::openMyGear()
{
    _openDimmed(new MyGearDialog(_service, window()));
}

void AppHomePage::_openDimmed(QDialog *dialog)
{
    // open() returns at once, so the cleaning up hangs on deletion: closing deletes the dialog,
    // and its destroyed signal deletes the shade. Without this attribute the window would stay
    // dimmed after the dialog is closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The window is dimmed behind the dialog, as behind every prompt.
    auto *shade = new QWidget(window());
    shade->setObjectName(u"settingsShade"_s);
    shade->setAttribute(Qt::WA_StyledBackground);
    shade->setStyleSheet(u"background: rgba(0, 0, 0, 138);"_s);
    shade->setGeometry(window()->rect());
    shade->show();
    shade->raise();
    // The shade is the receiver, so Qt drops the connection by itself if the window deletes the
    // shade first.
    connect(dialog, &QObject::destroyed, shade, &QObject::deleteLater);
    dialog->open();
}

void AppHomePage::onWindowClose()
{
    if (!BaseDialog::ask(window(), S::current().messageConfirmExit()))
        return;
    logger.fine(u"Exit confirmed"_s);
    // Work still running finishes (or is dropped) before the engine goes.
    _service.shutdown();
    if (_platform.windowManager) {
        // Cleared before destroy(), so that a close reported while the window goes cannot ask the
        // exit question again.
        _platform.windowManager->setCloseListener({});
        _platform.windowManager->destroy();
    }
    // std::exit does not unwind the stack, so nothing here may count on destructors of local
    // objects up the call chain; the service is shut down explicitly above for that reason.
    if (exitProcess)
        exitProcess(0);
    else
        std::exit(0);
}
