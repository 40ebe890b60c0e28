#pragma once
// The photographer's own templates: template files in the application-data
// folder (Lumora/templates), shared by the desktop program and lumora-batch.
// A file may be complete or based on a built-in ("basedOn"), taking from it
// what it does not set.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "model/frame_template_spec.h"

namespace SavedTemplates {

// The most saved templates read; more files are reported and left alone.
inline constexpr int kMaxSavedTemplates = 200;

// The folder of the saved templates; empty when there is no data folder.
QString folder();

// A template file read, with its "basedOn" resolved among the built-ins.
FrameTemplateReading read(const QByteArray &json);

struct LoadReport {
    int loaded = 0;
    QStringList problems; // one line each: the file and what is wrong with it
};

// Reads every template file of the folder and makes each known by its key
// and name for the rest of the run. A file that cannot be read, is no
// template or takes a built-in's name is reported and skipped.
LoadReport loadAll();

} // namespace SavedTemplates
