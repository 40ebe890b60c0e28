#pragma once
// Reading and writing the files the user names. Reads take only regular
// files (after following links), never more than a cap, and never block on a
// FIFO or a device. Writes are whole or nothing and say why they failed.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// What identifies a file's content well enough to notice it was replaced or
// rewritten: which file it is, its size and its modification time to the
// nanosecond.
struct FileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

struct FileContent {
    QByteArray bytes;
    FileStamp stamp;
    QString error; // empty when bytes hold the whole file
    bool ok() const { return error.isEmpty(); }
};

// Far above any real photo; a larger "photo" is refused rather than read.
inline constexpr qint64 kMaxPhotoFileBytes = qint64(1) << 30;
// Logos are small wordmarks: a few megabytes at most.
inline constexpr qint64 kMaxLogoFileBytes = qint64(8) << 20;

// Reads the whole file when it is a regular file of at most maxBytes. A FIFO,
// a device, a folder, a dangling link or a larger file gives an error that
// says which, in words a user understands.
FileContent readRegularFile(const QString &path, qint64 maxBytes);

// Which file a path names: its device and inode.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    friend auto operator<=>(const FileIdentity &, const FileIdentity &) = default;
};
enum class LastLink { followed, notFollowed };
// The identity of whatever path names (a symbolic link at its end followed or
// taken as itself); none when nothing is there.
std::optional<FileIdentity> fileIdentity(const QString &path, LastLink link);

// The stamp of a regular file; none when it is missing or not a regular file.
std::optional<FileStamp> regularFileStamp(const QString &path);

// Writes the file whole through a temporary file in its folder renamed over
// it, so a failure leaves any earlier file as it was (and no temporary file).
// A symbolic link at path is replaced by the file, never written through.
// The error is the system's reason ("No space left on device"); empty on
// success.
QString writeWholeFile(const QString &path, QByteArrayView bytes);

// Whether a file found at a write's name may be replaced (given its path).
using ReplaceCheck = bool (*)(const QString &path);
// As above, but a file at path is replaced only when mayReplace says so, as
// the rename happens: a file that appeared there since the name was chosen
// is kept, and the write fails with kKeptFileReason.
QString writeWholeFile(const QString &path, QByteArrayView bytes, ReplaceCheck mayReplace);
extern const QString kKeptFileReason;

// For a program that is being stopped: removes the temporary files of the
// writes in flight and makes every write from now on fail without touching
// its target, so no half file is left and no file appears afterwards.
// Files already written stay. The number of temporary files removed. Not
// for a signal handler: it takes a lock.
int stopWritesAndRemoveTemporaries();
// How many files writeWholeFile has written in this process; after
// stopWritesAndRemoveTemporaries the number no longer changes.
qint64 wholeFileWritesCompleted();

// Why writeWholeFile(path) would fail before writing a byte: a file name too
// long for its folder's file system, a folder (or the nearest one that
// exists, when it is still to be made) that is not a writable folder, or a
// folder, FIFO, device or socket at the name itself (a regular file or a
// symbolic link there is replaced). Empty when nothing stands in the way.
QString unwritablePathReason(const QString &path);

// Why a path that exists cannot be read as a photo ("a folder", "a FIFO",
// "a device", "a dangling symbolic link", ...); empty for a regular file.
QString notRegularFileReason(const QString &path);

// The absolute folder path names, resolved the way the system resolves it
// when a file in it is opened: each symbolic link replaced by its target
// before the ".." after it is taken, so "link/../real" is the sibling of
// the link's target, not of the link. The part that does not exist yet is
// appended as written, "." and ".." taken by name. One reading of the folder
// for every use (a dry run and a real run, the check and the write).
QString resolvedFolderPath(const QString &path);
