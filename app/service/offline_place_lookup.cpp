#include "service/offline_place_lookup.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QStringList>
#include <QtEndian>

#include <cmath>
#include <memory>
#include <vector>

// GIO's headers name a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
extern "C" {
#include <geonames.h>
}
#pragma pop_macro("signals")

#include "utils/app_logging.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const Logger logger{u"OfflinePlaceLookup"_s};

constexpr double kEarthRadiusKm = 6371.0088; // mean radius
constexpr double kPi = 3.14159265358979323846;

// A point on the unit sphere. The nearest place by great-circle distance is
// the one at the shortest chord, so the search needs no trigonometry.
struct UnitVector {
    double x = 0, y = 0, z = 0;
};

UnitVector unitVectorOf(double latitude, double longitude)
{
    const double lat = latitude * kPi / 180.0;
    const double lon = longitude * kPi / 180.0;
    return {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}

double squaredChord(const UnitVector &a, const UnitVector &b)
{
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

double greatCircleKm(double squaredChordLength)
{
    const double halfChord = std::sqrt(squaredChordLength) / 2.0;
    return 2.0 * kEarthRadiusKm * std::asin(std::min(1.0, halfChord));
}

struct PlaceTable {
    std::vector<OfflinePlaceLookup::Place> places;
    std::vector<UnitVector> positions; // same order as places
};

QString textOf(const gchar *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// The layout of a city record in libgeonames 0.3: id, name, region code,
// region, country code, country, time zone, population, latitude, longitude.
constexpr const char *kCityRecordType = "(sssssssudd)";

QString stringChild(GVariant *record, gsize index)
{
    g_autoptr(GVariant) child = g_variant_get_child_value(record, index);
    return textOf(g_variant_get_string(child, nullptr));
}

// The record's members are read straight from it: the library's name
// accessor translates through gettext in the process's locale, but the table
// keeps the English names (the interface language is applied per answer).
OfflinePlaceLookup::Place placeOf(GeonamesCity *city)
{
    OfflinePlaceLookup::Place place;
    if (g_variant_is_of_type(city, G_VARIANT_TYPE(kCityRecordType))) {
        place.id = stringChild(city, 0);
        place.name = stringChild(city, 1);
        place.region = stringChild(city, 3);
        place.countryCode = stringChild(city, 4);
        place.country = stringChild(city, 5);
        g_autoptr(GVariant) population = g_variant_get_child_value(city, 7);
        g_autoptr(GVariant) latitude = g_variant_get_child_value(city, 8);
        g_autoptr(GVariant) longitude = g_variant_get_child_value(city, 9);
        place.population = g_variant_get_uint32(population);
        place.latitude = g_variant_get_double(latitude);
        place.longitude = g_variant_get_double(longitude);
        return place;
    }
    // Another layout: the accessors, and no id, so no translations.
    place.name = textOf(geonames_city_get_name(city));
    place.region = textOf(geonames_city_get_state(city));
    place.country = textOf(geonames_city_get_country(city));
    place.countryCode = textOf(geonames_city_get_country_code(city));
    place.latitude = geonames_city_get_latitude(city);
    place.longitude = geonames_city_get_longitude(city);
    place.population = geonames_city_get_population(city);
    return place;
}

// Reads every city of libgeonames once. Runs on whichever thread asks first;
// the others wait for it (a function-local static).
const PlaceTable &placeTable()
{
    static const PlaceTable table = [] {
        QElapsedTimer timer;
        timer.start();
        PlaceTable built;
        const gint count = geonames_get_n_cities();
        built.places.reserve(std::max(0, count));
        built.positions.reserve(std::max(0, count));
        bool otherLayout = false;
        for (gint index = 0; index < count; ++index) {
            g_autoptr(GeonamesCity) city = geonames_get_city(index);
            if (!city)
                continue;
            otherLayout = otherLayout || !g_variant_is_of_type(city, G_VARIANT_TYPE(kCityRecordType));
            OfflinePlaceLookup::Place place = placeOf(city);
            if (place.name.isEmpty() || !std::isfinite(place.latitude) || !std::isfinite(place.longitude) ||
                std::abs(place.latitude) > 90.0 || std::abs(place.longitude) > 180.0) {
                continue;
            }
            built.positions.push_back(unitVectorOf(place.latitude, place.longitude));
            built.places.push_back(std::move(place));
        }
        if (otherLayout)
            logger.warning(u"libgeonames has city records of another layout: place names are not translated"_s);
        logger.fine(u"Place table: %1 places read in %2 ms"_s.arg(built.places.size()).arg(timer.elapsed()));
        if (built.places.empty())
            logger.warning(u"libgeonames has no places: every offline lookup gives Unknown"_s);
        return built;
    }();
    return table;
}

// --- gettext catalogues ---

using Catalogue = QHash<QString, QString>;

// Reads a GNU .mo file: a header of 32-bit words in the file's byte order
// (magic, revision, count, offset of the originals' table, offset of the
// translations' table), each table holding (length, offset) pairs. A file that
// does not hold together gives an empty catalogue.
Catalogue readMoFile(const QString &path)
{
    Catalogue catalogue;
    QFile file(path);
    if (!file.exists())
        return catalogue;
    if (!file.open(QIODevice::ReadOnly)) {
        logger.warning(u"Cannot read place name translations %1: %2"_s.arg(path, file.errorString()));
        return catalogue;
    }
    const QByteArray data = file.readAll();
    const auto size = quint64(data.size());
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    if (size < 20) {
        logger.warning(u"Place name translations %1 are not a gettext catalogue"_s.arg(path));
        return catalogue;
    }
    bool bigEndian = false;
    if (qFromLittleEndian<quint32>(bytes) == 0x950412deU)
        bigEndian = false;
    else if (qFromBigEndian<quint32>(bytes) == 0x950412deU)
        bigEndian = true;
    else {
        logger.warning(u"Place name translations %1 are not a gettext catalogue"_s.arg(path));
        return catalogue;
    }
    const auto word = [&](quint64 offset) -> std::optional<quint32> {
        if (offset + 4 > size)
            return std::nullopt;
        return bigEndian ? qFromBigEndian<quint32>(bytes + offset) : qFromLittleEndian<quint32>(bytes + offset);
    };
    const auto string = [&](quint64 entry) -> std::optional<QString> {
        const auto length = word(entry);
        const auto offset = word(entry + 4);
        if (!length || !offset || quint64(*offset) + *length > size)
            return std::nullopt;
        return QString::fromUtf8(data.constData() + *offset, qsizetype(*length));
    };
    const quint32 count = word(8).value_or(0);
    const quint64 originals = word(12).value_or(0);
    const quint64 translations = word(16).value_or(0);
    for (quint64 index = 0; index < count; ++index) {
        const auto original = string(originals + index * 8);
        const auto translation = string(translations + index * 8);
        if (!original || !translation) {
            logger.warning(u"Place name translations %1 are cut short"_s.arg(path));
            break;
        }
        if (!original->isEmpty() && !translation->isEmpty())
            catalogue.insert(*original, *translation);
    }
    return catalogue;
}

// Each language's catalogue, read once from the catalogue folder.
struct CatalogueCache {
    QMutex mutex;
    QString dir = u"/usr/share/locale"_s;
    QHash<QString, std::shared_ptr<const Catalogue>> catalogues;
};

CatalogueCache &catalogueCache()
{
    static CatalogueCache cache;
    return cache;
}

std::shared_ptr<const Catalogue> catalogueFor(const QString &language)
{
    CatalogueCache &cache = catalogueCache();
    QMutexLocker lock(&cache.mutex);
    auto found = cache.catalogues.constFind(language);
    if (found != cache.catalogues.cend())
        return *found;
    auto catalogue =
        std::make_shared<const Catalogue>(readMoFile(cache.dir + u'/' + language + u"/LC_MESSAGES/geonames.mo"_s));
    cache.catalogues.insert(language, catalogue);
    return catalogue;
}

// The catalogue names to search for a locale name, most specific first.
QStringList catalogueNamesFor(const QString &localeName)
{
    QString name = localeName;
    name.replace(u'-', u'_');
    const qsizetype cut = name.indexOf(u'.'); // "zh_CN.UTF-8"
    if (cut >= 0)
        name.truncate(cut);
    const QString language = name.section(u'_', 0, 0).toLower();
    if (language.isEmpty())
        return {};
    if (language == u"zh"_s) {
        const QString upper = name.toUpper();
        const bool traditional =
            upper.contains(u"TW"_s) || upper.contains(u"HK"_s) || upper.contains(u"MO"_s) || upper.contains(u"HANT"_s);
        return {traditional ? u"zh_TW"_s : u"zh_CN"_s, u"zh"_s};
    }
    QStringList names;
    if (name != language)
        names << name;
    names << language;
    return names;
}

} // namespace

QString OfflinePlaceLookup::catalogueDir()
{
    CatalogueCache &cache = catalogueCache();
    QMutexLocker lock(&cache.mutex);
    return cache.dir;
}

void OfflinePlaceLookup::setCatalogueDir(const QString &dir)
{
    CatalogueCache &cache = catalogueCache();
    QMutexLocker lock(&cache.mutex);
    cache.dir = dir;
    cache.catalogues.clear();
}

int OfflinePlaceLookup::placeCount()
{
    return int(placeTable().places.size());
}

void OfflinePlaceLookup::warmUp()
{
    placeTable();
}

std::optional<OfflinePlaceLookup::Match> OfflinePlaceLookup::nearest(double latitude, double longitude)
{
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::abs(latitude) > 90.0 ||
        std::abs(longitude) > 180.0) {
        return std::nullopt;
    }
    const PlaceTable &table = placeTable();
    if (table.places.empty())
        return std::nullopt;
    // A straight scan: about 24,000 chords of three products each, well under
    // a millisecond, so no spatial index is needed.
    const UnitVector target = unitVectorOf(latitude, longitude);
    std::size_t best = 0;
    double bestChord = squaredChord(target, table.positions[0]);
    for (std::size_t index = 1; index < table.positions.size(); ++index) {
        const double chord = squaredChord(target, table.positions[index]);
        if (chord < bestChord) {
            bestChord = chord;
            best = index;
        }
    }
    return Match{table.places[best], greatCircleKm(bestChord)};
}

QString OfflinePlaceLookup::joinParts(const QStringList &parts)
{
    QStringList kept;
    for (const QString &part : parts) {
        const QString trimmed = part.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (!kept.isEmpty()) {
            const QString &before = kept.constLast();
            if (trimmed.compare(before, Qt::CaseInsensitive) == 0 ||
                trimmed.startsWith(before + u' ', Qt::CaseInsensitive)) {
                continue;
            }
        }
        kept << trimmed;
    }
    return kept.join(u", "_s);
}

std::optional<QString> OfflinePlaceLookup::translatedName(const QString &id, const QString &localeName)
{
    if (id.isEmpty())
        return std::nullopt;
    const QStringList names = catalogueNamesFor(localeName);
    for (const QString &name : names) {
        const std::shared_ptr<const Catalogue> catalogue = catalogueFor(name);
        const auto found = catalogue->constFind(id);
        if (found != catalogue->cend())
            return *found;
    }
    return std::nullopt;
}

std::optional<QString> OfflinePlaceLookup::describe(double latitude, double longitude, const QString &localeName)
{
    const std::optional<Match> match = nearest(latitude, longitude);
    if (!match)
        return std::nullopt;
    const Place &place = match->place;
    if (match->distanceKm > kPlaceRadiusKm) {
        if (match->distanceKm > kCountryRadiusKm || place.country.isEmpty())
            return std::nullopt;
        return place.country;
    }
    // Repeats are judged on the English names ("Shanghai" against "Shanghai
    // Municipality"); only then does the place's name become the translation.
    const QString english = joinParts({place.name, place.region, place.country});
    const std::optional<QString> translated = translatedName(place.id, localeName);
    if (!translated || !english.startsWith(place.name))
        return english;
    return *translated + english.mid(place.name.size());
}
