#pragma once
// Small utilities below the photo model: numbers, fractions, fixed decimals,
// ids and deleting a file.

#include <QString>

#include <optional>

// The number a text reads as, in the C locale: whitespace at either end is
// allowed, anything else around or inside the number is not ("1 .5", "1,5",
// "2px"). None for an empty text or a lone "-". Exponents, "inf" and "nan"
// read as Qt reads them.
std::optional<double> parseNumber(const QString &text);

class CommonUtils {
public:
    // The value of a fraction text "a/b"; none for an empty text, anything but
    // exactly two parts, a part that is no number, or a zero denominator.
    static std::optional<double> evelSimpleDivisionExpression(const QString &text);

    // value with exactly `decimals` decimals, ties rounded away from zero.
    static QString toFixed(double value, int decimals);

    // The current time in whole milliseconds since the epoch, or one more
    // than the id made before it when that is later: no two ids of one
    // process are equal, and each is larger than the one before.
    static qint64 generateUniqueId();

    // Deletes the file at path if it exists. True when it is gone afterwards;
    // false when the check or the deletion failed. Never throws.
    static bool deleteFile(const QString &path);
};
