#pragma once
// Which files are photos: JPEG, and HEIF/HEIC (read as JPEG, see
// ImageUtils::readPhoto). The file picker, drops and lumora-batch all ask here.

#include <QString>
#include <QStringList>
#include <QStringView>

// True when the name ends in a photo extension, in any letter case.
bool isPhotoFileName(QStringView name);

// The file picker's filter: "Photos (*.jpg *.jpeg ... *.HEIF)".
QString photoFileDialogFilter();
