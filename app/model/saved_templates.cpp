/*
 * Loads the user's frame templates from JSON files in a folder under the shared data location and
 * registers them with the program. A file passes through a size-limited read, parsing and
 * registration in turn; failure at one step adds a problem naming the file and moves on to the
 * next.
 */
#include "model/saved_templates.h"

#include <QDir>
#include <QStandardPaths>

#include "model/frame_templates.h"
#include "utils/file_access.h"

using namespace Qt::Literals::StringLiterals;

namespace SavedTemplates {

QString folder()
{
    // The desktop program's application name: lumora-batch, whose own name
    // differs, finds the same folder.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : data + u"/Lumora/templates"_s;
}

FrameTemplateReading read(const QByteArray &json)
{
    // The callback resolves a template that the JSON refers to by key or name; the first match in
    // list order wins.
    return readFrameTemplate(json, [](const QString &keyOrName) -> std::optional<FrameTemplateSpec> {
        for (const FrameTemplateInfo &builtIn : frameTemplates()) {
            if (builtIn.spec.key == keyOrName || builtIn.spec.name == keyOrName)
                return builtIn.spec;
        }
        return std::nullopt;
    });
}

LoadReport loadAll()
{
    LoadReport report;
    const QString path = folder();
    if (path.isEmpty())
        return report;
    // Sorting by name fixes which files fall past the limit; a missing folder yields no files and
    // an empty report.
    const QStringList files = QDir(path).entryList({u"*.json"_s}, QDir::Files, QDir::Name);
    for (qsizetype index = 0; index < files.size(); ++index) {
        const QString file = QDir(path).filePath(files[index]);
        // The limit counts files, not successes, so refused files use up places too.
        if (index >= kMaxSavedTemplates) {
            report.problems.append(u"%1: not read, the folder holds more than %2 templates"_s.arg(file).arg(kMaxSavedTemplates));
            continue;
        }
        const FileContent content = readRegularFile(file, kMaxTemplateFileBytes);
        if (!content.ok()) {
            report.problems.append(file + u": "_s + content.error);
            continue;
        }
        const FrameTemplateReading reading = read(content.bytes);
        if (!reading.spec) {
            report.problems.append(file + u": "_s + reading.error);
            continue;
        }
        // Warnings don't stop a template: it can be reported here and still count as loaded.
        for (const QString &warning : reading.warnings)
            report.problems.append(file + u": "_s + warning);
        QString error;
        if (!addFrameTemplate(*reading.spec, &error)) {
            report.problems.append(file + u": "_s + error);
            continue;
        }
        ++report.loaded;
    }
    return report;
}

} // namespace SavedTemplates
