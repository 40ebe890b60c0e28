/*
 * Converts logo entries to and from the store's JSON and loads the images of built-in ones. toJson
 * lists the members in a fixed order and toCompactJson writes the text itself, because a
 * QJsonObject would sort them by name. In the other direction fromJson takes an entry whole or not
 * at all.
 */
#include "model/camera_logo_entity.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <utility>

#include "utils/app_assets.h"
#include "utils/app_logging.h"
#include "utils/image_decoding.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const Logger logger{u"CammeraLogo"_s};

QByteArray compactValue(const QJsonValue &value)
{
    // A one-element array is the shortest way to have Qt escape a lone value.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Drops the two brackets: ["a"] has 5 bytes, and the 3 from index 1 on are "a" with its quotes
    // and escapes.
    return array.mid(1, array.size() - 2);
}

// A JSON number written without fraction or exponent, as the store's integers are.
std::optional<qint64> integerMember(const QJsonObject &object, const QString &name)
{
    // A missing member gives an invalid QVariant, so it is refused below just as a string or a
    // fraction is.
    const QVariant value = object.value(name).toVariant();
    if (value.typeId() != QMetaType::LongLong && value.typeId() != QMetaType::Int)
        return std::nullopt;
    return value.toLongLong();
}

std::optional<QString> stringMember(const QJsonObject &object, const QString &name)
{
    const QJsonValue value = object.value(name);
    // Only the type is tested: an empty string counts as present.
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

} // namespace

QByteArray toCompactJson(const QList<OrderedJsonObject> &array)
{
    QByteArray json = "[";
    // The comma goes before each element but the first, so an empty list comes out as [].
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (i > 0)
            json += ',';
        json += '{';
        for (qsizetype m = 0; m < array[i].size(); ++m) {
            if (m > 0)
                json += ',';
            json += compactValue(array[i][m].first) + ':' + compactValue(array[i][m].second);
        }
        json += '}';
    }
    return json + ']';
}

CammeraLogo::CammeraLogo(QString assetPath, qint64 id, QString label, QString value, int width, int height,
                         bool isCustom)
    : DropdownOption{std::move(label), std::move(value)}, id(id), assetPath(std::move(assetPath)), width(width),
      height(height), isCustom(isCustom)
{
    // The parameters have the members' names, and assetPath has been moved from by now; without
    // this-> the test would read the emptied parameter.
    if (!this->isCustom && !this->assetPath.isEmpty())
        _loadAsset();
}

void CammeraLogo::_loadAsset()
{
    std::optional<QByteArray> bytes = readAppAsset(assetPath);
    if (!bytes) {
        logger.severe(u"Logo asset not found: "_s + assetPath);
        // The entry stays usable without an image: imageData is empty and the size is what the
        // caller passed.
        return;
    }
    // Stored before the size is read, so bytes can be present while width and height still hold
    // the passed values.
    imageData = *bytes;
    const QSize size = decodedImageSize(*imageData, ImageFormat::png);
    if (!size.isValid()) {
        logger.severe(u"Logo asset is not a readable image: "_s + assetPath);
        return;
    }
    width = size.width();
    height = size.height();
}

OrderedJsonObject CammeraLogo::toJson() const
{
    return {
        {u"id"_s, QJsonValue(id)}, {u"assetPath"_s, assetPath}, {u"width"_s, width},       {u"height"_s, height},
        {u"label"_s, label},       {u"value"_s, value},         {u"isCustom"_s, isCustom},
    };
}

CammeraLogoRef CammeraLogo::fromJson(const QJsonObject &object)
{
    const auto id = integerMember(object, u"id"_s);
    const auto width = integerMember(object, u"width"_s);
    const auto height = integerMember(object, u"height"_s);
    const auto assetPath = stringMember(object, u"assetPath"_s);
    const auto label = stringMember(object, u"label"_s);
    const auto value = stringMember(object, u"value"_s);
    const QJsonValue isCustom = object.value(u"isCustom"_s);
    if (!id || !width || !height || !assetPath || !label || !value || !isCustom.isBool())
        return nullptr;
    // A stored 3000000000 fits qint64 but exceeds the int limit of 2147483647; the casts below
    // would change it silently.
    if (!std::in_range<int>(*width) || !std::in_range<int>(*height))
        return nullptr;
    // The constructor runs its usual rule here too: an entry stored with isCustom false and a path
    // loads its asset, whose size replaces the stored one.
    return std::make_shared<CammeraLogo>(*assetPath, *id, *label, *value, int(*width), int(*height), isCustom.toBool());
}
