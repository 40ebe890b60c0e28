#pragma once
// The engine's failure messages name the step that failed in Chinese
// ("加载图片失败: <libvips's reason>"), as its log lines do. Users read them
// in English: the step in words, the library's own reason after it.

#include <QString>

// message with the engine's step names in English and any other Chinese
// fragment left out ("加载图片失败: source: bad seek" gives "the image could not
// be loaded: source: bad seek").
QString readableEngineReason(const QString &message);
