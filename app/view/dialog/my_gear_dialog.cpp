/*
 * Edits the user's cameras and lenses in two tables, where each row is one entry and the first
 * three columns are its key. The constructor fills the rows from the gear the photo service holds.
 * Both Add actions go through addOrSelectRow(), which looks for the key before it appends a row.
 * Until save() the edits live only in the table cells. save() has gearInTables() turn the cells
 * into a MyGear, which either succeeds as a whole or stops at the first row it must refuse,
 * leaving the dialog open.
 */
#include "view/dialog/my_gear_dialog.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/common_widget.h"
#include "l10n.h"
#include "model/my_gear_file.h"
#include "service/photo_service.h"
#include "view/dialog/base_dialog.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const Logger logger{u"MyGearDialog"_s};

// The values are column indexes, so their order must match the headers and the row texts listed in
// the constructor. The key columns must stay the first three, because rowWithKey() compares
// exactly those.
enum CameraColumn { cameraMaker, cameraModel, cameraSerial, cameraBrand, cameraName, cameraColumns };
enum LensColumn { lensRecorded, lensCameraMaker, lensCameraModel, lensName, lensFocalLength, lensFNumber, lensColumns };

// The columns keep their width as the user drags them; the last takes the
// rest. A cell's whole text is its tooltip, for names wider than the column.
QTableWidget *gearTable(const QString &objectName, const QStringList &headers, const QList<int> &initialWidths)
{
    auto *table = new QTableWidget(0, int(headers.size()));
    table->setObjectName(objectName);
    table->setHorizontalHeaderLabels(headers);
    QHeaderView *header = table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    header->setMinimumSectionSize(60);
    // The callers give one width fewer than there are headers (4 for 5 columns, 5 for 6), since
    // the last column stretches over what is left.
    for (int column = 0; column < initialWidths.size(); ++column)
        header->resizeSection(column, initialWidths[column]);
    table->verticalHeader()->setVisible(false);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setStyleSheet(u"QTableWidget { background: #1E1E1E; color: #E0E0E0; gridline-color: #5A5A5A; "
                         "border: 1px solid #5A5A5A; } QHeaderView::section { background: #2E2E2E; color: #D2D2D2; "
                         "border: 1px solid #5A5A5A; }"_s);
    // Setting a tooltip is itself a change of the item and raises itemChanged again. The
    // comparison ends that: the second call finds tooltip and text equal and does nothing.
    QObject::connect(table, &QTableWidget::itemChanged, table, [](QTableWidgetItem *item) {
        if (item->toolTip() != item->text())
            item->setToolTip(item->text());
    });
    return table;
}

// texts may be shorter than the row: value() gives an empty string past its end, so {maker, model}
// fills two columns and leaves the rest blank. Each cell gets an item, which addOrSelectRow()
// needs when it scrolls to one.
void appendRow(QTableWidget &table, const QStringList &texts)
{
    const int row = table.rowCount();
    table.insertRow(row);
    for (int column = 0; column < table.columnCount(); ++column) {
        auto *item = new QTableWidgetItem(texts.value(column));
        item->setToolTip(item->text());
        table.setItem(row, column, item);
    }
    // The new row becomes the current one, so Delete acts on it straight after Add.
    table.setCurrentCell(row, 0);
}

// The checks, the key search and the saved gear read cells through here, so they agree on what a
// cell holds. The text is trimmed before it is cut, so leading spaces do not use up the length.
// The cell itself keeps what was typed.
QString cellText(const QTableWidget &table, int row, int column)
{
    const QTableWidgetItem *item = table.item(row, column);
    return item ? item->text().trimmed().left(MyGearFile::kMaxTextLength) : QString();
}

// A cell with only spaces counts as empty, so a row that was added and never filled in does not
// hold up saving.
bool isEmptyRow(const QTableWidget &table, int row)
{
    for (int column = 0; column < table.columnCount(); ++column) {
        if (!cellText(table, row, column).isEmpty())
            return false;
    }
    return true;
}

// The first columns of both tables key an entry: maker, model and serial of
// a camera; recorded lens, camera maker and model of a lens.
constexpr int kKeyColumns = 3;

// The row keyed as texts (compared as entries are matched to photos:
// trimmed, regardless of case); -1 when there is none.
int rowWithKey(const QTableWidget &table, const QStringList &texts)
{
    // The first match wins. The texts {"acme ", "a1"} match a row of "Acme", "A1" and no serial
    // number, but not one with the serial number "123", because the missing third text is compared
    // as empty.
    for (int row = 0; row < table.rowCount(); ++row) {
        bool same = true;
        for (int column = 0; column < kKeyColumns && same; ++column)
            same = cellText(table, row, column).compare(texts.value(column).trimmed(), Qt::CaseInsensitive) == 0;
        if (same)
            return row;
    }
    return -1;
}

// A new row of texts, or, when a row has their key already, that row selected.
void addOrSelectRow(QTableWidget &table, const QStringList &texts)
{
    // Without any key text the search is skipped, so Add with no photo selected appends a blank
    // row even when another blank row exists. std::min keeps the end of the range inside a list
    // shorter than three, the empty one included.
    const bool keyed = std::any_of(texts.cbegin(), texts.cbegin() + std::min<qsizetype>(kKeyColumns, texts.size()),
                                   [](const QString &text) { return !text.trimmed().isEmpty(); });
    if (const int row = keyed ? rowWithKey(table, texts) : -1; row >= 0) {
        table.setCurrentCell(row, 0);
        table.scrollToItem(table.item(row, 0));
        return;
    }
    appendRow(table, texts);
}

void removeCurrentRow(QTableWidget &table)
{
    // currentRow() is -1 when no cell is current, for example in an empty table; Delete then does
    // nothing.
    if (const int row = table.currentRow(); row >= 0)
        table.removeRow(row);
}

// The side of the tables: Add and Delete above the table.
QWidget *tableSection(const QString &title, QTableWidget *table, std::function<void()> add,
                      std::function<void()> remove, const QString &name)
{
    // The returned widget has no parent yet. Adding it to the dialog's layout gives it one, and
    // the table placed inside it belongs to it from then on.
    auto *section = new QWidget;
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *buttons = new QHBoxLayout;
    auto *label = new QLabel(title);
    label->setObjectName(u"dialogTitle"_s);
    auto *addButton = new CommonButton(S::current().add(), std::move(add), 80);
    // name sets the two buttons apart for lookup: "camera" gives "cameraAddButton" and
    // "cameraDeleteButton".
    addButton->setObjectName(name + u"AddButton"_s);
    addButton->setIcon(glyphIcon(IconWithHoverEffect::Glyph::add, Qt::white, 14));
    auto *removeButton = new CommonButton(S::current().delete_(), std::move(remove), 80);
    removeButton->setObjectName(name + u"DeleteButton"_s);
    removeButton->setIcon(glyphIcon(IconWithHoverEffect::Glyph::remove, Qt::white, 14));
    buttons->addWidget(label);
    buttons->addStretch();
    buttons->addWidget(addButton);
    buttons->addWidget(removeButton);
    layout->addLayout(buttons);
    layout->addWidget(table, 1);
    return section;
}

} // namespace

MyGearDialog::MyGearDialog(PhotoService &service, QWidget *parent)
    : FramedDialog(parent), _service(service),
      _cameras(gearTable(u"gearCameras"_s, {S::current().gearRecordedMaker(), S::current().gearRecordedModel(),
                                            S::current().gearSerialNumber(), S::current().gearShownBrand(),
                                            S::current().gearShownModel()},
                           {180, 180, 140, 150})),
      _lenses(gearTable(u"gearLenses"_s, {S::current().gearRecordedLens(), S::current().gearCameraMaker(),
                                          S::current().gearCameraModel(), S::current().gearShownLens(),
                                          S::current().gearShownFocalLength(), S::current().gearShownFNumber()},
                         {180, 140, 140, 150, 150})),
      _problem(new QLabel)
{
    setObjectName(u"MyGearDialog"_s);
    setFixedSize(900, 600);
    const S &s = S::current();
    // The rows come from the gear in use, not from the file, which is read below only for its
    // error. Gear that applies without having been written is therefore shown too. Without any
    // gear both tables start empty.
    if (const std::shared_ptr<const MyGear> gear = _service.gear()) {
        for (const GearCamera &camera : gear->cameras())
            appendRow(*_cameras, {camera.maker, camera.model, camera.serial, camera.brand, camera.name});
        for (const GearLens &lens : gear->lenses())
            appendRow(*_lenses, {lens.recordedName, lens.cameraMaker, lens.cameraModel, lens.name, lens.focalLength,
                                 lens.fNumber});
    }
    // A file that cannot be read applies no entry; saving keeps it aside.
    const QString problem = MyGearFile::load(MyGearFile::path()).error;
    _problem->setObjectName(u"gearFileProblem"_s);
    _problem->setWordWrap(true);
    _problem->setStyleSheet(u"color: #FA6C6C;"_s);
    // Its two lines are kept whether or not there is something to say, so a
    // refusal does not push the tables down; the whole text is its tooltip.
    _problem->ensurePolished();
    // Measured after ensurePolished(), so that the font of the style sheets is the one that
    // counts. With a line spacing of 15 the height is 2 * 15 + 2 = 32.
    _problem->setFixedHeight(2 * _problem->fontMetrics().lineSpacing() + 2);
    _problem->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    showProblem(problem.isEmpty() ? QString() : s.messageGearNotRead(problem));
    auto *hint = new QLabel(s.gearHint());
    hint->setObjectName(u"gearHint"_s);
    hint->setWordWrap(true);
    hint->setStyleSheet(u"color: #9E9E9E; font-size: 11px;"_s);

    auto *saveButton = new CommonButton(
        s.save(), [this] { save(); }, 80);
    saveButton->setObjectName(u"saveButton"_s);
    auto *cancelButton = new CommonButton(
        s.cancel(), [this] { reject(); }, 80);
    cancelButton->setObjectName(u"cancelButton"_s);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 4, 10, 0);
    body->addWidget(_problem);
    body->addWidget(hint);
    // Both sections are added with stretch 1, so the two tables share the height that the texts
    // above them leave free.
    body->addWidget(tableSection(
                        s.myGearCameras(), _cameras, [this] { addCamera(); }, [this] { removeCamera(); }, u"camera"_s),
                    1);
    body->addWidget(tableSection(
                        s.myGearLenses(), _lenses, [this] { addLens(); }, [this] { removeLens(); }, u"lens"_s),
                    1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(dialogTitleBar(*this, s.myGear(), Qt::white));
    layout->addLayout(body, 1);
    layout->addWidget(dialogButtonRow({saveButton, cancelButton}));
}

QString MyGearDialog::problem() const
{
    return _problem->text();
}

void MyGearDialog::showProblem(const QString &text)
{
    _problem->setText(text);
    _problem->setToolTip(text);
}

void MyGearDialog::addCamera()
{
    QStringList texts;
    // Without a selected photo texts stays empty and a blank row is added. A photo that records
    // only one of the two texts still gives a key.
    if (const auto photo = _service.selectedPhoto()) {
        const PhotoBasicEntity &entity = photo->basicEntity;
        // Not its serial number: a name given here is for every body of the
        // model unless the user types one to single a body out.
        texts = {entity.cameraMake.value_or(QString()), entity.cameraModel.value_or(QString())};
    }
    addOrSelectRow(*_cameras, texts);
}

void MyGearDialog::addLens()
{
    QStringList texts;
    if (const auto photo = _service.selectedPhoto()) {
        const PhotoBasicEntity &entity = photo->basicEntity;
        const QString lens = entity.lensModel.value_or(QString()).trimmed();
        // The recorded lens alone fills the first column. Otherwise that column stays blank and
        // the camera goes into the next two, as in {"", "Acme", "A1"}. If the photo records none
        // of these, the three empty texts count as no key and give a blank row.
        if (!lens.isEmpty())
            texts = {lens};
        else
            texts = {QString(), entity.cameraMake.value_or(QString()), entity.cameraModel.value_or(QString())};
    }
    addOrSelectRow(*_lenses, texts);
}

void MyGearDialog::removeCamera()
{
    removeCurrentRow(*_cameras);
}

void MyGearDialog::removeLens()
{
    removeCurrentRow(*_lenses);
}

// Reads the cameras first and then the lenses, and returns at the first row that cannot be kept,
// so the user sees one problem at a time. The cells are not changed.
std::optional<MyGear> MyGearDialog::gearInTables()
{
    // Said in the dialog, beside the cell: a prompt would wait for the dialog to close.
    const auto refuse = [this](QTableWidget &table, int row, int column, const QString &why) {
        // Makes the cell at fault current and gives its table the focus, so the user can correct
        // it at once.
        table.setCurrentCell(row, column);
        table.setFocus();
        logger.warning(u"Gear not saved: "_s + why);
        showProblem(why);
        // The empty value converts to the method's own return type, so each check can report and
        // leave in a single return statement.
        return std::nullopt;
    };
    const S &s = S::current();
    QList<GearCamera> cameras;
    for (int row = 0; row < _cameras->rowCount(); ++row) {
        if (isEmptyRow(*_cameras, row))
            continue;
        const auto text = [&](int column) { return cellText(*_cameras, row, column); };
        const GearCamera camera{text(cameraMaker), text(cameraModel), text(cameraSerial), text(cameraBrand),
                                text(cameraName)};
        // Only maker and model are passed to this test; a serial number does not help a row to
        // pass.
        if (!MyGear::namesCamera(camera.maker, camera.model))
            return refuse(*_cameras, row, cameraMaker, s.messageGearCameraNeedsModel());
        cameras.append(camera);
    }
    QList<GearLens> lenses;
    for (int row = 0; row < _lenses->rowCount(); ++row) {
        if (isEmptyRow(*_lenses, row))
            continue;
        const auto text = [&](int column) { return cellText(*_lenses, row, column); };
        GearLens lens{text(lensRecorded), text(lensCameraMaker), text(lensCameraModel),
                      text(lensName),     text(lensFocalLength), text(lensFNumber)};
        // A lens can be keyed in two ways, so the camera columns are tested only when the recorded
        // lens is blank.
        if (lens.recordedName.isEmpty() && !MyGear::namesCamera(lens.cameraMaker, lens.cameraModel))
            return refuse(*_lenses, row, lensRecorded, s.messageGearLensNeedsKey());
        const std::optional<QString> focalLength = MyGear::focalLengthNumber(lens.focalLength);
        if (!focalLength)
            return refuse(*_lenses, row, lensFocalLength, s.messageGearNotNumber());
        const std::optional<QString> fNumber = MyGear::fNumberNumber(lens.fNumber);
        if (!fNumber)
            return refuse(*_lenses, row, lensFNumber, s.messageGearNotNumber());
        // The entry takes the texts the two number checks returned, not the typed ones, while the
        // table goes on showing what was typed.
        lens.focalLength = *focalLength;
        lens.fNumber = *fNumber;
        lenses.append(lens);
    }
    // The limit is for both tables together: 3 cameras and 4 lenses count as 7. Blank rows were
    // skipped above and do not count.
    if (const qsizetype count = cameras.size() + lenses.size(); count > MyGearFile::kMaxEntries)
        return refuse(*_lenses, 0, 0, s.messageGearTooMany(int(count), MyGearFile::kMaxEntries));
    return MyGear(cameras, lenses);
}

void MyGearDialog::save()
{
    const std::optional<MyGear> gear = gearInTables();
    if (!gear)
        return;
    const QString error = MyGearFile::save(MyGearFile::path(), *gear);
    if (error.isEmpty())
        logger.fine(u"Gear saved: %1 cameras, %2 lenses"_s.arg(gear->cameras().size()).arg(gear->lenses().size()));
    // Done whether or not the file was written, so a failed write does not cost the user the names
    // for this session.
    _service.setGear(std::make_shared<const MyGear>(*gear));
    // The notice is given to the parent because accept() closes this dialog before the notice is
    // shown.
    QWidget *owner = parentWidget();
    accept();
    if (!error.isEmpty())
        BaseDialog::notify(owner, S::current().messageGearNotSaved(error), {}, IconWithHoverEffect::Glyph::warning,
                           QColor::fromRgba(theme::kWarning));
}
