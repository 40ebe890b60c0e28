#pragma once
// Files the application ships with it (the built-in logos), built into the
// program and addressed by their relative path, e.g. "assets/camera/logo/others.png".

#include <QByteArray>
#include <QString>

#include <optional>

// None unless assetPath names a file inside the application's assets folder;
// no path, however written, reaches outside it.
std::optional<QByteArray> readAppAsset(const QString &assetPath);
