#include "utils/common_utils.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "utils/app_logging.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const Logger logger{u"CommonUtils"_s};

} // namespace

std::optional<double> parseNumber(const QString &text)
{
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

std::optional<double> CommonUtils::evelSimpleDivisionExpression(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QStringList parts = text.split(u'/');
    if (parts.size() != 2)
        return std::nullopt;
    const auto numerator = parseNumber(parts[0]);
    const auto denominator = parseNumber(parts[1]);
    if (!numerator || !denominator || *denominator == 0)
        return std::nullopt;
    return *numerator / *denominator;
}

QString CommonUtils::toFixed(double value, int decimals)
{
    // Qt writes the exact decimal expansion of the double and rounds its ties
    // away from zero.
    return QString::number(value, 'f', decimals);
}

qint64 CommonUtils::generateUniqueId()
{
    // Texts and logos made within one millisecond (a batch giving every photo
    // a place text, say) still get ids of their own: the clock, or one past
    // the last id when the clock has not moved on. Any thread may ask.
    static std::atomic<qint64> last{0};
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    qint64 previous = last.load();
    qint64 id = 0;
    do {
        id = std::max(now, previous + 1);
    } while (!last.compare_exchange_weak(previous, id));
    return id;
}

bool CommonUtils::deleteFile(const QString &path)
{
    QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    if (QFile::remove(path))
        return true;
    logger.warning(u"Cannot delete "_s + path);
    return false;
}
