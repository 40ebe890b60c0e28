#pragma once
// The My Gear dialog: the photographer's cameras and lenses as two tables
// of names to show in place of what the camera records. Save writes the
// gear file and hands the gear to the photo service, so the frames of the
// photos in the list and of every photo imported later follow it (texts
// the user edited stay).

#include <optional>

#include "model/my_gear.h"
#include "view/dialog/dialog_frame.h"

class PhotoService;
class QLabel;
class QTableWidget;

class MyGearDialog : public FramedDialog {
    Q_OBJECT
public:
    explicit MyGearDialog(PhotoService &service, QWidget *parent = nullptr);

    QTableWidget *cameraTable() const { return _cameras; }
    QTableWidget *lensTable() const { return _lenses; }
    // What the dialog says is wrong: why the gear file could not be read
    // when it opened, or why the tables could not be saved; empty when nothing is.
    QString problem() const;

    // A new row, filled from the selected photo's recorded camera (maker and
    // model, not the body's serial number) or, for a lens, its recorded lens
    // (its camera when it records none); when a row has that key already,
    // that row is selected instead.
    void addCamera();
    void addLens();
    // Removes the selected row of the table.
    void removeCamera();
    void removeLens();
    // The gear the tables hold, rows without any text left out; none, with
    // the reason shown above the tables, when a row cannot be kept (its
    // cell is selected).
    std::optional<MyGear> gearInTables();
    // Keeps the gear in the file and gives it to the photo service, then
    // closes. When the file cannot be written the gear still applies until
    // the program closes, and the user is told.
    void save();

private:
    void showProblem(const QString &text);

    PhotoService &_service;
    QTableWidget *_cameras;
    QTableWidget *_lenses;
    QLabel *_problem;
};
