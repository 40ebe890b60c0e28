#pragma once
// Application-wide values, each made on first use and never changed.

#include <QString>

#include "model/text_style.h"

class Constants {
public:
    static const TextStyle &detaultTextStyle();
    static const TextStyle &detaultButtonTextStyle();
    static const TextStyle &smallTextStyle();
    static const TextStyle &redButtonTextStyle();

    // The pattern of every date-time text the application shows.
    static const QString &dateFormat();

    // Folder of custom logo images, with its trailing separator; relative to the
    // logo store's folder (CameraLogoStore::storeFolder), as the store's
    // entries record their images.
    static const QString &customLogoDir();
    // Data file of custom logos; relative to the logo store's folder.
    static const QString &cstomLogoDataFile();
};
