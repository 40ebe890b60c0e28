/*
 * Turns an engine failure message into one English line. Known step names are replaced first, then
 * the Chinese that is left is cut out and white space is tidied. The order matters: cutting first
 * would remove the step names before they could be matched.
 */
#include "extra/engine_reason.h"

#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace {

struct StepName {
    QString engine;
    QString english;
};

const QList<StepName> &stepNames()
{
    static const QList<StepName> names = {
        {u"加载图片失败"_s, u"the image could not be loaded"_s},
        {u"调整图片尺寸失败"_s, u"the image could not be resized"_s},
        {u"图片压缩失败"_s, u"the image could not be encoded"_s},
        {u"AutoRotate 处理失败"_s, u"the image could not be turned upright"_s},
        {u"ExportNative 处理失败"_s, u"the image could not be exported"_s},
        {u"无法解码图像"_s, u"the image could not be decoded"_s},
    };
    return names;
}

bool isHan(char32_t code)
{
    // CJK punctuation and full-width forms count too, so a full-width colon goes with its text.
    return (code >= 0x3000 && code <= 0x303F) || (code >= 0x3400 && code <= 0x9FFF) ||
           (code >= 0xF900 && code <= 0xFAFF) || (code >= 0xFF00 && code <= 0xFFEF) ||
           (code >= 0x20000 && code <= 0x3FFFF);
}

// Drops runs of Chinese characters with the blanks and colons around them.
QString withoutHan(const QString &text)
{
    QString kept;
    bool dropping = false;
    for (const char32_t code : text.toUcs4()) {
        if (isHan(code)) {
            dropping = true;
            continue;
        }
        // The flag outlives the run itself, so separators after it go as well: "错误: bad seek"
        // becomes "bad seek".
        if (dropping && (code == U' ' || code == U':'))
            continue;
        dropping = false;
        kept += QString::fromUcs4(&code, 1);
    }
    return kept;
}

} // namespace

QString readableEngineReason(const QString &message)
{
    QString text = message.trimmed();
    for (const StepName &step : stepNames())
        text.replace(step.engine, step.english);
    text = withoutHan(text).trimmed();
    static const QRegularExpression blanks(u"\\s+"_s);
    text.replace(blanks, u" "_s);
    // A message that was wholly unknown Chinese still yields a text; a blank one stays empty,
    // which callers can test for.
    return text.isEmpty() && !message.trimmed().isEmpty() ? u"the image engine failed"_s : text;
}
