#pragma once
// Names the place nearest to a position without asking anyone: the towns and
// cities of the world that Debian's libgeonames carries (about 24,000, each
// with region, country, position and population), with the translations of
// their names that come with it as gettext catalogues (domain "geonames",
// keyed by the place's geonames id).

#include <QString>

#include <optional>

class OfflinePlaceLookup {
public:
    // A position closer than this to its nearest place is named after it.
    static constexpr double kPlaceRadiusKm = 100.0;
    // Farther than kPlaceRadiusKm but closer than this: the nearest place's
    // country alone. There is no border data, so near a border this may name
    // the neighbour; beyond it (open sea) nothing is named.
    static constexpr double kCountryRadiusKm = 500.0;

    struct Place {
        QString id; // the geonames id, the key of the name's translations
        QString name;
        QString region; // first-level administrative division, may be empty
        QString country;
        QString countryCode;
        double latitude = 0;
        double longitude = 0;
        quint32 population = 0;
    };

    struct Match {
        Place place;
        double distanceKm = 0;
    };

    // The place nearest to the position by great-circle distance; none for a
    // position outside [-90, 90] x [-180, 180] or not a number, or when the
    // table is empty. Builds the table on first use (tens of milliseconds),
    // so the first call from the user-interface thread would stall it: call
    // from a worker, or call warmUp() early. Safe on any thread.
    static std::optional<Match> nearest(double latitude, double longitude);

    // The text for a position: "Place, Region, Country" for a place within
    // kPlaceRadiusKm (a part that repeats the one before left out), the
    // country alone within kCountryRadiusKm, else none. The place's name is
    // given in the language of localeName ("zh", "zh_CN", "zh_TW", "en_US"...,
    // the interface's locale name) when the catalogues have it, in English
    // otherwise. Safe on any thread; builds the table on first use.
    static std::optional<QString> describe(double latitude, double longitude, const QString &localeName);

    // The parts joined with ", ", leaving out empty parts and parts that
    // repeat the one before: equal to it (case aside), or it followed by a
    // blank and more ("Shanghai" then "Shanghai Municipality").
    static QString joinParts(const QStringList &parts);

    // The translated name of the place with this geonames id in the language
    // of localeName, or none. The catalogues are searched as gettext would for
    // that locale: the full name first, then the language alone ("zh_TW",
    // then "zh"); the interface's "zh" (Simplified Chinese) starts at "zh_CN".
    static std::optional<QString> translatedName(const QString &id, const QString &localeName);

    // Where the catalogues are read: <dir>/<language>/LC_MESSAGES/geonames.mo,
    // "/usr/share/locale" (where libgeonames-common puts them) unless set.
    // Setting it forgets the catalogues read so far. A missing or unreadable
    // catalogue counts as empty; one that does not hold together is read up
    // to where it breaks, with a warning in the log.
    static QString catalogueDir();
    static void setCatalogueDir(const QString &dir);

    // Number of places in the table; builds it if needed.
    static int placeCount();

    // Builds the table now. Safe on any thread; returns at once once built.
    static void warmUp();
};
