/*
 * Fills the three pickers with Qt's file dialogs. Each blocks until the user answers and turns
 * Qt's empty answer into no value, so a caller that gets a value never has to check it for
 * emptiness.
 */
#include "extra/platform_services.h"

#include <QFileDialog>

#include "l10n.h"
#include "utils/photo_files.h"

using namespace Qt::Literals::StringLiterals;

FileDialogs FileDialogs::native()
{
    FileDialogs dialogs;
    dialogs.pickPhotos = [](QWidget *parent) -> std::optional<QStringList> {
        // The filter shows its name alone: its ten patterns would not fit the dialog.
        const QStringList files = QFileDialog::getOpenFileNames(parent, S::current().selectPhoto(), {},
                                                                photoFileDialogFilter(S::current().photoFiles()),
                                                                nullptr, QFileDialog::HideNameFilterDetails);
        // Cancelling gives an empty list, which becomes nullopt here.
        return files.isEmpty() ? std::nullopt : std::optional(files);
    };
    dialogs.pickFolder = [](QWidget *parent) -> std::optional<QString> {
        const QString folder = QFileDialog::getExistingDirectory(parent);
        return folder.isEmpty() ? std::nullopt : std::optional(folder);
    };
    dialogs.pickPng = [](QWidget *parent) -> std::optional<QString> {
        // Both spellings are listed because name filters can be case-sensitive.
        const QString file = QFileDialog::getOpenFileName(parent, {}, {}, u"PNG (*.png *.PNG)"_s);
        return file.isEmpty() ? std::nullopt : std::optional(file);
    };
    return dialogs;
}
