#include "batch_dry_run.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "service/photo_export.h"
#include "utils/terminal_text.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QJsonObject frameTexts(const ImageDetailInfo &photo)
{
    const TemplateSettingInfo &settings = photo.templateSettingInfo;
    QJsonObject texts;
    for (const TextWatermarkRef &text : settings.textWatermarkList)
        texts.insert(text->key, text->text);
    for (const LogoPaintInfoRef &logo : settings.logoPaintInfoList) {
        if (logo->logo)
            texts.insert(u"logo"_s, logo->logo->value);
    }
    return texts;
}

} // namespace

DryRunLine dryRunLine(const PhotoExport &exporter, ImageDetailInfo &photo, const QString &outputPath)
{
    QJsonObject line{{u"input"_s, photo.file}, {u"output"_s, outputPath}};
    bool failed = false;
    try {
        // What the real run finds before rendering, the dry run finds too.
        if (const QString problem = PhotoExport::exportWriteProblem(outputPath); !problem.isEmpty())
            throw FrameRenderError(problem.toStdString());
        const FrameRenderJob job = exporter.exportJob(photo);
        line.insert(u"template"_s, photo.templateSettingInfo.selectValue());
        line.insert(u"width"_s, job.geometry.frameWidth);
        line.insert(u"height"_s, job.geometry.frameHeight);
        line.insert(u"texts"_s, job.drawItems ? frameTexts(photo) : QJsonObject());
        line.insert(u"path"_s, framePath(job));
    } catch (const std::exception &error) {
        line.insert(u"error"_s, QString::fromUtf8(error.what()));
        failed = true;
    }
    // Names can hold controls the JSON writer leaves raw (DEL, C1, a
    // right-to-left override) that would drive the terminal showing the line.
    return {terminalSafeJson(QJsonDocument(line).toJson(QJsonDocument::Compact)), failed};
}
