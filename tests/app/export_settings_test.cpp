// The export choices remembered between runs: read back as saved; a missing
// or damaged file, or a value out of range, gives the default.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>
#include <future>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "service/export_settings.h"
#include "service/user_settings.h"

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


// Issue 26, item 9: settings lost without a word. A FIFO at the settings file
// blocked the start for ever, a huge file was held in memory, and a save that
// failed went unnoticed. The file is read only when it is a regular file of
// at most UserSettings::kMaxFileBytes; otherwise the defaults are used and
// nothing is written over it; a failed save is reported.
class SettingsLostWithoutAWord : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        ASSERT_TRUE(QDir(dir.path()).mkpath(u"Lumora"_s));
    }
    QString settingsFile() const { return dir.filePath(u"Lumora/Lumora.conf"_s); }

    // ExportSettings::load, given up after a few seconds (a FIFO with no
    // writer would block it for ever; the writer opened here then ends it).
    std::optional<ExportSettings> loadWithin(std::chrono::seconds limit)
    {
        auto loading = std::async(std::launch::async, [] { return ExportSettings::load(); });
        if (loading.wait_for(limit) == std::future_status::ready)
            return loading.get();
        const int writer = ::open(QFile::encodeName(settingsFile()).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
        loading.wait();
        return std::nullopt;
    }

    QTemporaryDir dir;
};

TEST_F(SettingsLostWithoutAWord, ASettingsFileThatIsNoSaneFileIsNeitherReadNorWritten)
{
    const ExportSettings chosen{u"/photos/framed"_s, u"filename_no"_s,
                                ExportOptions{ExportMetadata::none, true, 2048, 85}};
    const struct {
        const char *name;
        std::function<void(const QString &)> make;
    } cases[] = {
        {"a FIFO", [](const QString &path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }},
        {"a 200 MB file",
         [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("[export]\nmetadata=none\n");
             ASSERT_TRUE(file.resize(200LL * 1024 * 1024)); // sparse: takes no disk
         }},
        {"a file just beyond the bound",
         [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("[export]\nmetadata=none\n");
             ASSERT_TRUE(file.resize(UserSettings::kMaxFileBytes + 1));
         }},
        {"a FIFO as the organization's shared file",
         [this](const QString &) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(u"Lumora.conf"_s)).constData(), 0600), 0);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(settingsFile());
        QFile::remove(dir.filePath(u"Lumora.conf"_s));
        c.make(settingsFile());
        const QFileInfo before(settingsFile());
        const std::optional<ExportSettings> loaded = loadWithin(std::chrono::seconds(5));
        ASSERT_TRUE(loaded.has_value()) << "the start is not blocked";
        EXPECT_EQ(*loaded, ExportSettings{});
        EXPECT_FALSE(chosen.save()) << "nothing is written over it, and the caller hears of it";
        const QFileInfo after(settingsFile());
        EXPECT_EQ(after.size(), before.size());
        EXPECT_EQ(after.isFile(), before.isFile());
    }
    // A file of a sane size is read as before.
    QFile::remove(settingsFile());
    QFile::remove(dir.filePath(u"Lumora.conf"_s));
    EXPECT_TRUE(chosen.save());
    EXPECT_EQ(ExportSettings::load(), chosen);
}

TEST_F(SettingsLostWithoutAWord, ASaveThatFailsIsReported)
{
    // Tests run as root, where permission bits do not stop a write: the
    // settings folder's parent is a regular file, so no folder can be made.
    const QString blocker = dir.filePath(u"not-a-folder"_s);
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocker);
    const ExportSettings chosen{{}, u"filename_no"_s, ExportOptions{ExportMetadata::none, false, 0, 100}};
    EXPECT_FALSE(chosen.save());
    EXPECT_EQ(ExportSettings::load(), ExportSettings{});

    UserSettings::forgetSaveFailure();
    EXPECT_TRUE(UserSettings::firstSaveFailure()) << "the user is told the first time";
    EXPECT_FALSE(UserSettings::firstSaveFailure()) << "and only then";
}

} // namespace
