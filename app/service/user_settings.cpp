#include "service/user_settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <atomic>

#include <sys/stat.h>

#include "utils/app_logging.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const Logger logger{u"UserSettings"_s};

std::atomic<bool> userToldOfSaveFailure = false;

// The folder of the user's settings files. QSettings names no such folder,
// so it is read from the file name of settings that no file holds (opening
// them reads nothing, as their files do not exist).
QString userSettingsFolder()
{
    const QSettings probe(QSettings::NativeFormat, QSettings::UserScope, u".lumora-settings-probe"_s, u"probe"_s);
    return QFileInfo(QFileInfo(probe.fileName()).path()).path();
}

// Why the file at path is not read, or empty when it may be (a regular file
// of a sane size, or none at all).
QString unreadableReason(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {}; // missing, or unreadable: QSettings reports that itself
    if (!S_ISREG(info.st_mode))
        return u"it is not a regular file"_s;
    if (info.st_size > UserSettings::kMaxFileBytes)
        return u"it is %1 bytes, more than the %2 a settings file may have"_s.arg(info.st_size)
            .arg(UserSettings::kMaxFileBytes);
    return {};
}

} // namespace

namespace UserSettings {

std::unique_ptr<QSettings> open(const QString &organization, const QString &application)
{
    // QSettings reads the application's file and the organization's shared one.
    const QString folder = userSettingsFolder() + u'/';
    const QString files[] = {folder + organization + u'/' + application + u".conf"_s,
                             folder + organization + u".conf"_s};
    for (const QString &file : files) {
        if (const QString reason = unreadableReason(file); !reason.isEmpty()) {
            logger.warning(u"The settings file "_s + file + u" is not read ("_s + reason +
                           u"); the defaults are used and nothing is kept"_s);
            return nullptr;
        }
    }
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, organization, application);
}

std::unique_ptr<QSettings> open()
{
    // As QSettings() names them.
    QString organization = QCoreApplication::organizationName();
    if (organization.isEmpty())
        organization = QCoreApplication::organizationDomain();
    if (organization.isEmpty())
        organization = u"Unknown Organization"_s;
    return open(organization, QCoreApplication::applicationName());
}

bool keep(QSettings &settings)
{
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return true;
    logger.warning(u"The settings could not be kept in "_s + settings.fileName());
    return false;
}

bool firstSaveFailure()
{
    return !userToldOfSaveFailure.exchange(true);
}

void forgetSaveFailure()
{
    userToldOfSaveFailure = false;
}

} // namespace UserSettings
