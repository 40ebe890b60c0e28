/*
 * Turns a frame template's JSON into a FrameTemplateSpec, applies tweaks to such a spec and works
 * out its lengths in pixels. readFrameTemplate checks size and syntax, then specOf walks the
 * object from the top down, handing each part to a reader that gets the JSON value and the path it
 * stands at, for messages. A wrong value throws TemplateError through fail, and the one catch in
 * readFrameTemplate turns it into the reading's error. Members notes the keys taken from an object
 * and warns, when it goes out of scope, of those left over; such warnings do not stop the reading.
 */
#include "model/frame_template_spec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

// The texts a pattern may name: the frame's own texts.
const QStringList kFields = {u"cameraBrand"_s, u"cameraModel"_s, u"lensModel"_s, u"rightInfo"_s,
                             u"shootDateTime"_s};

constexpr double kLargestShare = 4;          // a length is at most four times its side
constexpr double kLargestFraction = 100000;  // numerator and denominator of "a/b"
constexpr qsizetype kLongestText = 200;      // a pattern, a key, a name, a label
constexpr qsizetype kMostLinesOfSide = 2;
constexpr qsizetype kMostLinesCentred = 4;
constexpr qsizetype kMostItemsOfLine = 4;

// A type of its own, so that the catch in readFrameTemplate takes template faults only and lets
// other exceptions pass.
struct TemplateError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Being noreturn, it lets a function such as choiceOf end in a call to it without returning a
// value. The message travels as UTF-8 and is read back with QString::fromStdString.
[[noreturn]] void fail(const QString &what)
{
    throw TemplateError(what.toStdString());
}

// Reads the members of one object, noting those it is not asked for.
class Members {
public:
    // Keeps its own copy of the object, so the temporary that objectOf returns may be passed in.
    // The warnings are held by reference and must outlive the reader.
    Members(const QJsonObject &object, QString where, QStringList &warnings)
        : _object(object), _where(std::move(where)), _warnings(warnings)
    {
        if (_object.size() > kMaxTemplateEntries)
            fail(u"%1 has %2 members; at most %3 are read"_s.arg(_where).arg(_object.size()).arg(kMaxTemplateEntries));
    }
    // Reports at the end of the scope, when each key the template format knows has had its chance
    // to be taken. It also runs while a fail unwinds the stack, when keys not reached yet count as
    // unknown too.
    ~Members()
    {
        for (auto it = _object.begin(); it != _object.end(); ++it) {
            if (!_read.contains(it.key()))
                _warnings.append(u"%1: unknown key \"%2\" ignored"_s.arg(_where, it.key().left(kLongestText)));
        }
    }

    bool has(const QString &key) const { return _object.contains(key); }
    // Marks the key as read even if the object lacks it and then gives an undefined value, which
    // the type checks of textOf, numberIn, objectOf and arrayOf refuse. A required member
    // therefore needs no has() before it; an optional one does.
    QJsonValue take(const QString &key)
    {
        _read.append(key);
        return _object.value(key);
    }
    // The dotted place used in messages: within "texts.left[0]", the key "style" gives
    // "texts.left[0].style".
    QString path(const QString &key) const { return _where + u"."_s + key; }

private:
    QJsonObject _object;
    QString _where;
    QStringList &_warnings;
    QStringList _read;
};

QString textOf(const QJsonValue &value, const QString &where)
{
    if (!value.isString())
        fail(where + u" must be a text"_s);
    const QString text = value.toString();
    if (text.size() > kLongestText)
        fail(u"%1 is longer than %2 characters"_s.arg(where).arg(kLongestText));
    return text;
}

// Both bounds are themselves allowed. A NaN would pass the two comparisons, hence the test for a
// finite number ahead of them.
double numberIn(const QJsonValue &value, const QString &where, double low, double high)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        fail(where + u" must be a number"_s);
    const double number = value.toDouble();
    if (number < low || number > high)
        fail(u"%1 must be from %2 to %3, not %4"_s.arg(where).arg(low).arg(high).arg(number));
    return number;
}

// The value of a choice among names: the one the text names.
template <typename Value>
Value choiceOf(const QJsonValue &value, const QString &where, const QList<std::pair<QString, Value>> &names)
{
    const QString text = textOf(value, where);
    // Collects the names that did not match, so that when none does the message can list the whole
    // choice.
    QStringList known;
    for (const auto &[name, meaning] : names) {
        if (name == text)
            return meaning;
        known.append(name);
    }
    fail(where + u" must be "_s + known.join(u", "_s));
}

QJsonObject objectOf(const QJsonValue &value, const QString &where)
{
    if (!value.isObject())
        fail(where + u" must be an object"_s);
    return value.toObject();
}

// most is inclusive, and an empty list passes; a caller that needs an entry has to check for it.
QJsonArray arrayOf(const QJsonValue &value, const QString &where, qsizetype most)
{
    if (!value.isArray())
        fail(where + u" must be a list"_s);
    const QJsonArray array = value.toArray();
    if (array.size() > most)
        fail(u"%1 has %2 entries; at most %3"_s.arg(where).arg(array.size()).arg(most));
    return array;
}

// One leading letter or digit and up to 63 further characters make the 64 of the message. A name
// that starts with a dot or a hyphen is refused.
QString identifierOf(const QJsonValue &value, const QString &where)
{
    static const QRegularExpression identifier(u"^[A-Za-z0-9][A-Za-z0-9_.-]{0,63}$"_s);
    const QString text = textOf(value, where);
    if (!identifier.match(text).hasMatch())
        fail(where + u" must be 1 to 64 letters, digits, '-', '_' or '.', starting with a letter or digit"_s);
    return text;
}

// The two names match in lower case only. With eight digits the first two are the opacity:
// #80FF0000 is a half-transparent red.
QColor colourOf(const QJsonValue &value, const QString &where)
{
    static const QRegularExpression hex(u"^#([0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"_s);
    const QString text = textOf(value, where);
    if (text == u"white"_s)
        return Qt::white;
    if (text == u"black"_s)
        return Qt::black;
    if (!hex.match(text).hasMatch())
        fail(where + u" must be white, black, #RRGGBB or #AARRGGBB"_s);
    return QColor::fromString(text);
}

// A share: a number, or "a/b" (the side times a, divided by b: exact for whole sides).
FrameLength::Share shareOf(const QJsonValue &value, const QString &where)
{
    FrameLength::Share share;
    // Numerator and denominator are kept apart rather than divided here, so that shareOfSides can
    // multiply by the side first.
    if (value.isString()) {
        static const QRegularExpression fraction(u"^\\s*(\\d{1,6})\\s*/\\s*(\\d{1,6})\\s*$"_s);
        const QRegularExpressionMatch match = fraction.match(value.toString());
        if (!match.hasMatch())
            fail(where + u" must be a number or a fraction \"a/b\""_s);
        share.numerator = match.captured(1).toDouble();
        share.denominator = match.captured(2).toDouble();
        // The pattern lets six digits through, up to 999999, so the limit of 100000 is still to be
        // tested. The denominator is tested first, which keeps the division from meeting a zero.
        // "4/1" passes; "9/2" is 4.5 and fails.
        if (share.denominator < 1 || share.numerator > kLargestFraction || share.denominator > kLargestFraction ||
            share.numerator / share.denominator > kLargestShare)
            fail(u"%1 must be a fraction from 0 to %2 with a denominator of at least 1"_s.arg(where).arg(kLargestShare));
        return share;
    }
    share.numerator = numberIn(value, where, 0, kLargestShare);
    return share;
}

FrameLength lengthOf(const QJsonValue &value, const QString &where, QStringList &warnings)
{
    Members members(objectOf(value, where), where, warnings);
    FrameLength length;
    const std::pair<QString, FrameLengthBase> bases[] = {{u"photoWidth"_s, FrameLengthBase::photoWidth},
                                                         {u"photoHeight"_s, FrameLengthBase::photoHeight},
                                                         {u"band"_s, FrameLengthBase::band}};
    // The shares add up, so {"photoWidth": 0.05, "band": "1/2"} means a twentieth of the width
    // plus half the band. They are stored in the order of bases, whatever the order in the file,
    // and a share of zero is left out; an empty object is a length of zero.
    for (const auto &[name, base] : bases) {
        if (!members.has(name))
            continue;
        FrameLength::Share share = shareOf(members.take(name), members.path(name));
        share.base = base;
        if (share.numerator > 0)
            length.shares.append(share);
    }
    return length;
}

TextStyle styleOf(const QJsonValue &value, const QString &where, QStringList &warnings)
{
    Members members(objectOf(value, where), where, warnings);
    TextStyle style;
    style.fontFamily = u"Aileron"_s;
    style.height = 1.0;
    style.color = members.has(u"colour"_s) ? colourOf(members.take(u"colour"_s), members.path(u"colour"_s))
                                           : QColor(Qt::black);
    // The one member a style must have: when it is absent, numberIn fails on the undefined value.
    // The others fall back to the values set here or to TextStyle's own.
    style.fontSize = numberIn(members.take(u"size"_s), members.path(u"size"_s), 0.1, 10);
    if (members.has(u"weight"_s))
        style.fontWeight = int(numberIn(members.take(u"weight"_s), members.path(u"weight"_s), 100, 900));
    if (members.has(u"italic"_s)) {
        const QJsonValue italic = members.take(u"italic"_s);
        if (!italic.isBool())
            fail(members.path(u"italic"_s) + u" must be true or false"_s);
        style.fontPosture = italic.toBool() ? FontPosture::italic : FontPosture::normal;
    }
    if (members.has(u"font"_s))
        style.fontFamily = textOf(members.take(u"font"_s), members.path(u"font"_s));
    return style;
}

// A pattern needs at least one field, and each must be one of kFields. Empty braces count as a
// field with an empty name and fail as an unknown text.
QString patternOf(const QJsonValue &value, const QString &where)
{
    const QString pattern = textOf(value, where);
    const QStringList fields = patternFields(pattern);
    if (fields.isEmpty())
        fail(where + u" names no text: write a field in braces, as {cameraModel}"_s);
    for (const QString &field : fields) {
        if (!kFields.contains(field))
            fail(u"%1 names {%2}; the texts are %3"_s.arg(where, field.left(kLongestText), kFields.join(u", "_s)));
    }
    return pattern;
}

// Looks only among the styles handed in, so these must be complete before a slot or a style name
// is read.
QString styleNameOf(const QJsonValue &value, const QString &where, const QHash<QString, TextStyle> &styles)
{
    const QString name = textOf(value, where);
    if (!styles.contains(name))
        fail(u"%1 names the style \"%2\", which the template does not define"_s.arg(where, name));
    return name;
}

TextLineSpec lineOf(const QJsonValue &value, const QString &where, const QHash<QString, TextStyle> &styles,
                    TextArrangement arrangement, QStringList &warnings)
{
    Members members(objectOf(value, where), where, warnings);
    TextLineSpec line;
    // Takes the reader as a parameter, because the text and style stand either in an entry of
    // "items" or directly in the line, and both forms are read alike.
    const auto itemOf = [&](Members &item) {
        return TextItemSpec{patternOf(item.take(u"text"_s), item.path(u"text"_s)),
                            styleNameOf(item.take(u"style"_s), item.path(u"style"_s), styles)};
    };
    if (members.has(u"logo"_s)) {
        const QJsonValue logo = members.take(u"logo"_s);
        if (!logo.isBool())
            fail(members.path(u"logo"_s) + u" must be true or false"_s);
        line.logo = logo.toBool();
        if (line.logo && arrangement != TextArrangement::centred)
            fail(members.path(u"logo"_s) + u": a side's logo is the texts' \"logo\" setting, not a line's"_s);
    }
    // "items" wins over a "text" beside it: that one is never taken, so it ends as an unknown-key
    // warning.
    if (members.has(u"items"_s)) {
        const QJsonArray items = arrayOf(members.take(u"items"_s), members.path(u"items"_s), kMostItemsOfLine);
        for (qsizetype index = 0; index < items.size(); ++index) {
            const QString at = members.path(u"items"_s) + u"[%1]"_s.arg(index);
            Members item(objectOf(items[index], at), at, warnings);
            line.items.append(itemOf(item));
        }
    } else if (members.has(u"text"_s)) {
        line.items.append(itemOf(members));
    }
    // Also catches an empty "items" list, which arrayOf lets through.
    if (line.items.isEmpty() && !line.logo)
        fail(where + u" holds neither a text nor the logo"_s);
    // Counts the items read, so a side's line may use "items" as long as it has a single entry.
    if (line.items.size() > 1 && arrangement != TextArrangement::centred)
        fail(where + u": a side's line holds one text"_s);
    if (members.has(u"aloneStyle"_s))
        line.aloneStyle = styleNameOf(members.take(u"aloneStyle"_s), members.path(u"aloneStyle"_s), styles);
    if (members.has(u"shownBy"_s)) {
        line.shownBy = choiceOf<LineSwitch>(members.take(u"shownBy"_s), members.path(u"shownBy"_s),
                                            {{u"lensParameters"_s, LineSwitch::lensParameters},
                                             {u"shootingDate"_s, LineSwitch::shootingDate}});
    }
    return line;
}

// An absent slot is an empty one, not a fault. The caller's reader is passed in so that the slot's
// key is marked as read there.
TextSlotSpec slotOf(Members &texts, const QString &name, const QHash<QString, TextStyle> &styles,
                    TextArrangement arrangement, QStringList &warnings)
{
    TextSlotSpec slot;
    if (!texts.has(name))
        return slot;
    const qsizetype most = arrangement == TextArrangement::sides ? kMostLinesOfSide : kMostLinesCentred;
    const QJsonArray lines = arrayOf(texts.take(name), texts.path(name), most);
    for (qsizetype index = 0; index < lines.size(); ++index)
        slot.lines.append(lineOf(lines[index], texts.path(name) + u"[%1]"_s.arg(index), styles, arrangement, warnings));
    return slot;
}

TextLayoutSpec textsOf(const QJsonValue &value, const QString &where, QStringList &warnings)
{
    Members members(objectOf(value, where), where, warnings);
    TextLayoutSpec texts;
    // Read first, because the arrangement decides how many lines a slot may hold, what a line may
    // contain and the defaults of the flags further down.
    texts.arrangement = choiceOf<TextArrangement>(
        members.take(u"arrangement"_s), members.path(u"arrangement"_s),
        {{u"sides"_s, TextArrangement::sides}, {u"centred"_s, TextArrangement::centred}});
    if (members.has(u"unitPerBand"_s))
        texts.unitPerBand = numberIn(members.take(u"unitPerBand"_s), members.path(u"unitPerBand"_s), 1, 20);

    // Styles come before the slots, since each line's style name is looked up in texts.styles;
    // where they stand in the file does not matter. Their keys are names the template chooses, so
    // they are not read through Members, and the limit on entries has to be checked here.
    const QJsonObject styles = objectOf(members.take(u"styles"_s), members.path(u"styles"_s));
    if (styles.size() > kMaxTemplateEntries)
        fail(u"%1 defines %2 styles; at most %3"_s.arg(members.path(u"styles"_s)).arg(styles.size()).arg(kMaxTemplateEntries));
    for (auto it = styles.begin(); it != styles.end(); ++it)
        texts.styles.insert(it.key(), styleOf(it.value(), members.path(u"styles"_s) + u"."_s + it.key(), warnings));

    // All three slots are read whatever the arrangement, and the misplaced ones are refused
    // afterwards by their lines. An empty list in the wrong slot is therefore accepted.
    texts.left = slotOf(members, u"left"_s, texts.styles, texts.arrangement, warnings);
    texts.centre = slotOf(members, u"centre"_s, texts.styles, texts.arrangement, warnings);
    texts.right = slotOf(members, u"right"_s, texts.styles, texts.arrangement, warnings);
    if (texts.arrangement == TextArrangement::centred && (!texts.left.lines.isEmpty() || !texts.right.lines.isEmpty()))
        fail(where + u": centred texts go in the centre slot only"_s);
    if (texts.arrangement == TextArrangement::sides && !texts.centre.lines.isEmpty())
        fail(where + u": the centre of a band with texts on its sides is the logo's; set \"logo\""_s);

    const auto flag = [&](const QString &name, bool fallback) {
        if (!members.has(name))
            return fallback;
        const QJsonValue value = members.take(name);
        if (!value.isBool())
            fail(members.path(name) + u" must be true or false"_s);
        return value.toBool();
    };
    // Unless the template says otherwise, texts on the sides come with logo and divider, centred
    // ones with neither; the brand is on for both.
    texts.logo = flag(u"logo"_s, texts.arrangement == TextArrangement::sides);
    texts.brand = flag(u"brand"_s, true);
    texts.divider = flag(u"divider"_s, texts.arrangement == TextArrangement::sides);
    if (members.has(u"dividerColour"_s))
        texts.dividerColour = colourOf(members.take(u"dividerColour"_s), members.path(u"dividerColour"_s));
    if (members.has(u"logoHeight"_s))
        texts.logoHeight = numberIn(members.take(u"logoHeight"_s), members.path(u"logoHeight"_s), 0.5, 10);
    // Required in both arrangements, whereas brandStyle may be left out when the texts are
    // centred.
    texts.customStyle = styleNameOf(members.take(u"customStyle"_s), members.path(u"customStyle"_s), texts.styles);
    if (members.has(u"brandStyle"_s))
        texts.brandStyle = styleNameOf(members.take(u"brandStyle"_s), members.path(u"brandStyle"_s), texts.styles);
    else if (texts.arrangement == TextArrangement::sides)
        fail(where + u" needs a brandStyle: the brand is written where no logo can be drawn"_s);
    return texts;
}

CanvasRatio canvasOf(const QJsonValue &value, const QString &where)
{
    return choiceOf(value, where, canvasRatios());
}

FrameTemplateSpec specOf(const QJsonObject &root, const BaseTemplateLookup &baseOf, QStringList &warnings)
{
    Members members(root, u"template"_s, warnings);
    // The version is checked before the other members, so a file in another format is told so
    // instead of failing on some member that it writes differently.
    const QJsonValue version = members.take(u"lumoraFrameTemplate"_s);
    if (!version.isDouble())
        fail(u"not a Lumora frame template: \"lumoraFrameTemplate\", its format version, is missing"_s);
    if (version.toDouble() != FrameTemplateSpec::kFormatVersion)
        fail(u"format version %1 is not one this Lumora reads (it reads %2)"_s.arg(version.toDouble())
                 .arg(FrameTemplateSpec::kFormatVersion));

    // A template based on a built-in takes everything it does not set from it.
    std::optional<FrameTemplateSpec> base;
    if (members.has(u"basedOn"_s)) {
        const QString basedOn = identifierOf(members.take(u"basedOn"_s), u"basedOn"_s);
        // An empty lookup function knows no template, so any basedOn fails then with the same
        // message as an unknown name.
        base = baseOf ? baseOf(basedOn) : std::nullopt;
        if (!base)
            fail(u"basedOn names \"%1\", which is no built-in template"_s.arg(basedOn));
    }
    // Starts from the whole base, then drops what belongs to the template itself. The key must be
    // given anew, and a missing name falls back to that key, not to the base's name.
    FrameTemplateSpec spec = base.value_or(FrameTemplateSpec{});
    spec.order = 0;
    spec.label.clear();
    spec.key = identifierOf(members.take(u"key"_s), u"key"_s);
    spec.name = members.has(u"name"_s) ? identifierOf(members.take(u"name"_s), u"name"_s) : spec.key;
    if (members.has(u"order"_s))
        spec.order = int(numberIn(members.take(u"order"_s), u"order"_s, 0, 1000000));
    if (members.has(u"label"_s))
        spec.label = textOf(members.take(u"label"_s), u"label"_s).trimmed();

    const QString bandHeight = u"bandHeight"_s;
    // Without a base the member is required: take gives an undefined value and objectOf fails.
    // Where it is given, both landscape and portrait must be there, even over a base.
    if (!base || members.has(bandHeight)) {
        Members band(objectOf(members.take(bandHeight), bandHeight), bandHeight, warnings);
        spec.bandLandscape = numberIn(band.take(u"landscape"_s), band.path(u"landscape"_s), 0, 1);
        spec.bandPortrait = numberIn(band.take(u"portrait"_s), band.path(u"portrait"_s), 0, 1);
    }

    if (members.has(u"margins"_s)) {
        // Margins are replaced as a set. Over a base with margins on four sides, {"top": {"band":
        // 1}} leaves the left, right and bottom at zero.
        spec.left = spec.top = spec.right = spec.bottom = FrameLength{};
        Members margins(objectOf(members.take(u"margins"_s), u"margins"_s), u"margins"_s, warnings);
        for (auto [name, length] : {std::pair{u"left"_s, &spec.left}, std::pair{u"top"_s, &spec.top},
                                    std::pair{u"right"_s, &spec.right}, std::pair{u"bottom"_s, &spec.bottom}}) {
            if (margins.has(name))
                *length = lengthOf(margins.take(name), margins.path(name), warnings);
        }
    }
    // Without "band", a template based on a built-in keeps the built-in's.
    if (!base || members.has(u"band"_s)) {
        spec.band = choiceOf<BandPlace>(members.take(u"band"_s), u"band"_s,
                                        {{u"below"_s, BandPlace::below},
                                         {u"above"_s, BandPlace::above},
                                         {u"overPhoto"_s, BandPlace::overPhoto}});
    }
    if (members.has(u"textBand"_s))
        spec.textBand = lengthOf(members.take(u"textBand"_s), u"textBand"_s, warnings);

    // Absent over a base keeps the base's background, "blur" selects the blurred one, and other
    // values must be a colour. Absent without a base matches none of the branches and leaves the
    // spec's default.
    const QJsonValue background = members.take(u"background"_s);
    if (background.isUndefined() && base) {
        if (members.has(u"blur"_s))
            fail(u"blur: say \"background\": \"blur\" with it"_s);
    } else if (background.isString() && background.toString() == u"blur"_s) {
        spec.blurredBackground = true;
        // The strength is required with "blur"; corner radius and shadow, when absent, stay as the
        // base or the default has them.
        Members blur(objectOf(members.take(u"blur"_s), u"blur"_s), u"blur"_s, warnings);
        spec.backgroundBlur = lengthOf(blur.take(u"strength"_s), blur.path(u"strength"_s), warnings);
        if (blur.has(u"cornerRadius"_s))
            spec.cornerRadius = lengthOf(blur.take(u"cornerRadius"_s), blur.path(u"cornerRadius"_s), warnings);
        if (blur.has(u"shadow"_s))
            spec.shadowBlur = lengthOf(blur.take(u"shadow"_s), blur.path(u"shadow"_s), warnings);
    } else if (!background.isUndefined()) {
        spec.background = colourOf(background, u"background"_s);
        // A colour written with opacity loses it here: #80FF0000 becomes a solid red.
        spec.background.setAlpha(255);
        spec.blurredBackground = false;
        if (members.has(u"blur"_s))
            fail(u"blur: corner radius and shadow belong to the blurred background"_s);
    }
    if (members.has(u"canvas"_s))
        spec.canvas = canvasOf(members.take(u"canvas"_s), u"canvas"_s);
    // textsOf starts from an empty layout, so "texts" replaces the base's as a whole, and its
    // lines cannot name a style that only the base defines.
    if (!base || members.has(u"texts"_s))
        spec.texts = textsOf(members.take(u"texts"_s), u"texts"_s, warnings);
    return spec;
}

} // namespace

// Gives the names in the order they stand, repeats included. A brace without its partner is plain
// text: "{a{b}" yields only b.
QStringList patternFields(const QString &pattern)
{
    static const QRegularExpression field(u"\\{([^{}]*)\\}"_s);
    QStringList fields;
    for (const QRegularExpressionMatch &match : field.globalMatch(pattern))
        fields.append(match.captured(1));
    return fields;
}

// canvasOf reads templates against this list, so an entry added here becomes a valid "canvas"
// value and appears in the message for a wrong one.
const QList<std::pair<QString, CanvasRatio>> &canvasRatios()
{
    static const QList<std::pair<QString, CanvasRatio>> ratios = {
        {u"free"_s, CanvasRatio{}},      {u"1:1"_s, CanvasRatio{1, 1}},   {u"4:5"_s, CanvasRatio{4, 5}},
        {u"3:2"_s, CanvasRatio{3, 2}},   {u"16:9"_s, CanvasRatio{16, 9}}, {u"9:16"_s, CanvasRatio{9, 16}},
    };
    return ratios;
}

// Works on its own copy, so the caller's spec stays as it was. A background tweak has no effect on
// a blurred background.
FrameTemplateSpec tweakedSpec(FrameTemplateSpec spec, const FrameTweaks &tweaks)
{
    if (tweaks.background && tweaks.background->isValid() && !spec.blurredBackground) {
        spec.background = *tweaks.background;
        spec.background.setAlpha(255);
    }
    if (tweaks.canvas)
        spec.canvas = *tweaks.canvas;
    if (tweaks.bandScale) {
        // The scale is brought into its range first, and the product is then capped at 1, the same
        // upper bound specOf sets for bandHeight.
        const double scale = std::clamp(*tweaks.bandScale, FrameTweaks::kMinBandScale, FrameTweaks::kMaxBandScale);
        spec.bandLandscape = std::min(1.0, spec.bandLandscape * scale);
        spec.bandPortrait = std::min(1.0, spec.bandPortrait * scale);
    }
    return spec;
}

bool FrameTemplateSpec::hasLineSwitches() const
{
    for (const TextSlotSpec *slot : {&texts.left, &texts.centre, &texts.right}) {
        for (const TextLineSpec &line : slot->lines) {
            if (line.shownBy != LineSwitch::none)
                return true;
        }
    }
    return false;
}

// The first field stands for the pattern: "{cameraBrand} {cameraModel}" gives cameraBrand. A
// pattern without fields gives an empty key.
QString patternKey(const QString &pattern)
{
    return patternFields(pattern).value(0);
}

namespace {

// One share of a length, uncut: a written number multiplies as the side times
// the number; "a/b" divides the side times a by b, exactly for whole sides.
double shareOfSides(const FrameLength::Share &share, const FrameLength::Sides &sides)
{
    const int side = share.base == FrameLengthBase::photoWidth    ? sides.photoWidth
                     : share.base == FrameLengthBase::photoHeight ? sides.photoHeight
                                                                  : sides.band;
    // Multiplying first matters where pixels cuts the result: "29/100" of a side of 100 is 2900 /
    // 100 = 29, while 0.29 times 100 comes out just below 29 and is cut to 28.
    return share.denominator == 1 ? side * share.numerator : side * share.numerator / share.denominator;
}

} // namespace

// Cuts each share to whole pixels before adding, so the total can fall short of exact. Half of a
// width of 101 and half of a height of 51 give 50 + 25 = 75 here, but 50.5 + 25.5 = 76 there.
int FrameLength::pixels(const Sides &sides) const
{
    int total = 0;
    for (const Share &share : shares)
        total += int(shareOfSides(share, sides));
    return total;
}

double FrameLength::exact(const Sides &sides) const
{
    double total = 0;
    for (const Share &share : shares)
        total += shareOfSides(share, sides);
    return total;
}

FrameTemplateReading readFrameTemplate(const QByteArray &json, const BaseTemplateLookup &baseOf)
{
    FrameTemplateReading reading;
    // Tested before parsing, so an oversized file costs no parse.
    if (json.size() > kMaxTemplateFileBytes) {
        reading.error = u"the file is %1 bytes; a template file is at most %2"_s.arg(json.size()).arg(kMaxTemplateFileBytes);
        return reading;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        reading.error = u"not valid JSON at byte %1: %2"_s.arg(parseError.offset).arg(parseError.errorString());
        return reading;
    }
    if (!document.isObject()) {
        reading.error = u"not a Lumora frame template: the file holds no JSON object"_s;
        return reading;
    }
    try {
        // The spec is assigned only once specOf has returned, so a failed reading never holds a
        // half-filled one.
        reading.spec = specOf(document.object(), baseOf, reading.warnings);
    } catch (const TemplateError &error) {
        reading.error = QString::fromStdString(error.what());
        // Readers destroyed on the way out of a failure report keys they merely had not reached,
        // so those warnings would mislead beside the error.
        reading.warnings.clear();
    }
    return reading;
}
