#pragma once
// One logo of the catalogue: a built-in entry whose image ships with the
// application, or a custom entry of the user's store under config/.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>

#include "model/common_entity.h"

class CammeraLogo;
using CammeraLogoRef = std::shared_ptr<CammeraLogo>;

// A JSON object whose members keep the order they were added in.
using OrderedJsonObject = QList<QPair<QString, QJsonValue>>;
QByteArray toCompactJson(const QList<OrderedJsonObject> &array);

class CammeraLogo : public DropdownOption {
public:
    // A built-in entry (isCustom false) with an asset path loads its image from
    // the application's assets at once; custom entries never load anything here.
    CammeraLogo(QString assetPath, qint64 id, QString label, QString value, int width = 0, int height = 0,
                bool isCustom = false);

    qint64 id = 0;
    QString assetPath;
    int width = 0;
    int height = 0;
    bool isCustom = false;
    // Built-in entries only: the asset's encoded bytes once loaded.
    std::optional<QByteArray> imageData;

    // The store's seven members in the store's order.
    OrderedJsonObject toJson() const;
    // Null unless all seven members are present with the store's types.
    static CammeraLogoRef fromJson(const QJsonObject &object);

private:
    void _loadAsset();
};
