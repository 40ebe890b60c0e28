#pragma once
// The door to the user's settings file (on Linux ~/.config/Lumora/Lumora.conf):
// it is read only when it is a regular file of a sane size, and a failure to
// keep what was set is reported to the caller, so that the user can be told.

#include <QSettings>
#include <QString>

#include <memory>

namespace UserSettings {

// The largest settings file that is read; a bigger one is not a settings
// file this program wrote, and reading it would hold it all in memory.
constexpr qint64 kMaxFileBytes = 1024 * 1024;

// The settings of organization and application in the user's scope, where
// QSettings keeps them (QSettings::setPath moves them). None, with a log
// line, when the file there, or the organization's shared file QSettings
// also reads, is not a regular file of at most kMaxFileBytes (a FIFO would
// block the start, a huge file fill the memory): the caller then uses its
// defaults and keeps nothing.
std::unique_ptr<QSettings> open(const QString &organization, const QString &application);
// The same with the application's own names, as QSettings() takes them.
std::unique_ptr<QSettings> open();

// Writes what settings holds to its file; false, with a log line, when it
// could not be kept (a read-only folder, a full disk).
bool keep(QSettings &settings);

// True the first time it is asked in this run, false after: the user is
// told once that the settings cannot be saved, not at every change.
bool firstSaveFailure();
// Forgets that the user was told (for tests that start anew).
void forgetSaveFailure();

} // namespace UserSettings
