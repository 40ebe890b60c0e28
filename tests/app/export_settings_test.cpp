// The export choices remembered between runs: read back as saved; a missing
// or damaged file, or a value out of range, gives the default.

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "service/export_settings.h"

using namespace Qt::Literals::StringLiterals;

namespace {

class ExportSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString filePath() const { return dir.filePath(u"Lumora.conf"_s); }
    QSettings settings() const { return QSettings(filePath(), QSettings::IniFormat); }

    void writeFile(const QByteArray &content) const
    {
        QFile file(filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QTemporaryDir dir;
};

TEST_F(ExportSettingsTest, WhatWasSavedIsLoadedAgain)
{
    const ExportSettings saved{u"/photos/framed"_s, u"filename_no"_s,
                               ExportOptions{ExportMetadata::noLocation, true, 2048, 85}};
    {
        QSettings file = settings();
        saved.save(file);
    }
    QSettings file = settings();
    EXPECT_EQ(ExportSettings::load(file), saved);
    EXPECT_EQ(file.value(u"export/longEdge"_s).toInt(), 2048) << "kept under the export group";
}

TEST_F(ExportSettingsTest, AMissingDamagedOrOutOfRangeFileGivesTheDefaults)
{
    const struct {
        const char *name;
        QByteArray content; // none: no file at all
        bool missing;
    } cases[] = {
        {"no file", {}, true},
        {"not a settings file", QByteArray("\xff\xfe\x00\x01[export\nfolder=\x01\x02", 19), false},
        {"values out of range", "[export]\nnaming=yyyy\nmetadata=some\nreencode=maybe\nlongEdge=-5\nquality=101\n",
         false},
        {"values that are no numbers", "[export]\nlongEdge=abc\nquality=\nreencode=1\n", false},
        {"a long edge below the smallest", "[export]\nlongEdge=10\nquality=0\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(filePath());
        if (!c.missing)
            writeFile(c.content);
        QSettings file = settings();
        const ExportSettings loaded = ExportSettings::load(file);
        EXPECT_EQ(loaded.namingScheme, u"datetime_filename"_s);
        EXPECT_EQ(loaded.options, ExportOptions{});
    }
}

} // namespace
