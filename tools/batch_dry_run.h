#pragma once
// What a run would write, without writing it: one JSON object per photo.

#include <QByteArray>
#include <QString>

class PhotoExport;
class ImageDetailInfo;

struct DryRunLine {
    QByteArray json; // one line, without its line break
    bool failed = false;
};

// The photo's line of a dry run: its input and output paths, the template,
// the frame's pixel size, the texts the frame would carry by key (the logo
// as "logo") and the engine's path for the frame ("lossless", "lossless-turned"
// or "reencode: <reason>"), or its error. Lays the photo's frame out (as the real run does).
DryRunLine dryRunLine(const PhotoExport &exporter, ImageDetailInfo &photo, const QString &outputPath);
