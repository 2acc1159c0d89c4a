/*
 * Moves the program's settings record TOptions to and from an INI file and supplies the value
 * conversions that this needs. One static table, OptionKeys(), lists every key with its section,
 * value kind, member of TOptions, default, permitted range or test and what a save does with it.
 * The TOptions constructor applies the table's defaults, LoadIniFile reads every key in table
 * order, and SaveIniFile writes them into a copy that replaces the target only after every key has
 * been written. Passwords go through a TPassCodec and are rewritten only when they change. Column
 * sets, colour and time forms, the other windows' sections, the proxy, address scrambling and
 * query time-outs are handled here as well.
 */
#include "accounts/Options.h"

#include "accounts/Passw.h"
#include "util/Cp1251.h"
#include "util/DateTime.h"
#include "util/IniFile.h"
#include "util/SdmError.h"
#include "util/TextConv.h"

#include <QRegularExpression>
#include <algorithm>
#include <limits>
#include <variant>
#include <vector>

namespace sdm {

namespace {

const QString kHint = QStringLiteral("Hint Window");
const QString kMark = QStringLiteral("Mark");
const QString kTray = QStringLiteral("Tray Icon Params");
const QString kPhonesInfo = QStringLiteral("PhonesInfo Form");
const QString kAdditional = QStringLiteral("Additional");
const QString kUpdates = QStringLiteral("Updates");
const QString kTrayHint = QStringLiteral("TrayHint");
const QString kConnection = QStringLiteral("Connection");
const QString kPhones = QStringLiteral("Phones");
const QString kDebug = QStringLiteral("Debug");
const QString kHidden = QStringLiteral("Hidden");
const QString kMail = QStringLiteral("Send Mail");
const QString kZez = QStringLiteral("Zezeduvivo");
const QString kWWW = QStringLiteral("WWW");
const QString kParamSet = QStringLiteral("ParamSet");
const QString kParamSetPrefix = QStringLiteral("ParamSet: ");

struct ColumnDef
{
    const char *key;
    int def;
};
// Each column key and its default state; a column's position here is its index in
// TColumnSet::values, so reordering rows changes which stored value belongs to which column.
// LoadParamSet accepts only the states 0 to 2.
const ColumnDef kColumns[37] = {
    {"cbNN", 1},         {"cbIndication", 0},    {"cbLicSchet", 0},     {"cbAlias", 1},        {"cbPhoneDescr", 0},
    {"cbUserName", 1},   {"cbPhoneNum", 1},      {"cbTarifPlan", 0},    {"cbBlockStatus", 0},  {"cbAnyString", 0},
    {"cbUSDRate", 0},    {"cbObPlat", 0},        {"cbCurrency", 0},     {"cbSpendBalance", 0}, {"cbBalance2", 0},
    {"cbBalance3", 0},   {"cbUslugiOn", 0},      {"cbKreditLimit", 0},  {"cbAverage", 0},      {"cbRealAverage", 1},
    {"cbMinAverage", 0}, {"cbTurnOff", 1},       {"cbCalcTurnOff", 1},  {"cbRecomend", 1},     {"cbSMS", 0},
    {"cbMin", 0},        {"cbSpendMin", 0},      {"cbMinSonet", 0},     {"cbMinLocal", 0},     {"cbBalExpired", 0},
    {"cbBalDelta", 0},   {"cbBalDeltaQuery", 0}, {"cbNoChangeDays", 0}, {"cbMinDelta", 0},     {"cbMinDeltaQuery", 0},
    {"cbInternet", 0},   {"cbLastQueryTime", 1},
};

// Linear search, ignoring case; -1 for a key the table does not have, which ColumnDefault turns
// into 0, value() returns as it is and setValue ignores.
int columnIndex(const QString &key)
{
    for (int i = 0; i < 37; ++i) {
        if (key.compare(QLatin1String(kColumns[i].key), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// ColorToString returns the first name whose value is equal, and StringToColor tries these names,
// ignoring case, before it tries to read a number.
struct ColorName
{
    const char *name;
    quint32 value;
};
// The colour constant names the files use; system colours carry 0xFF in the top byte.
const ColorName kColorNames[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clNone", 0x1FFFFFFF},
    {"clDefault", 0x20000000},
    {"clScrollBar", 0xFF000000},
    {"clBackground", 0xFF000001},
    {"clActiveCaption", 0xFF000002},
    {"clInactiveCaption", 0xFF000003},
    {"clMenu", 0xFF000004},
    {"clWindow", 0xFF000005},
    {"clWindowFrame", 0xFF000006},
    {"clMenuText", 0xFF000007},
    {"clWindowText", 0xFF000008},
    {"clCaptionText", 0xFF000009},
    {"clActiveBorder", 0xFF00000A},
    {"clInactiveBorder", 0xFF00000B},
    {"clAppWorkSpace", 0xFF00000C},
    {"clHighlight", 0xFF00000D},
    {"clHighlightText", 0xFF00000E},
    {"clBtnFace", 0xFF00000F},
    {"clBtnShadow", 0xFF000010},
    {"clGrayText", 0xFF000011},
    {"clBtnText", 0xFF000012},
    {"clInactiveCaptionText", 0xFF000013},
    {"clBtnHighlight", 0xFF000014},
    {"cl3DDkShadow", 0xFF000015},
    {"cl3DLight", 0xFF000016},
    {"clInfoText", 0xFF000017},
    {"clInfoBk", 0xFF000018},
    {"clHotLight", 0xFF00001A},
    {"clGradientActiveCaption", 0xFF00001B},
    {"clGradientInactiveCaption", 0xFF00001C},
    {"clMenuHighlight", 0xFF00001D},
    {"clMenuBar", 0xFF00001E},
};

// Returns whether the stored text was understood, with the plain text in *plain. An empty stored
// value counts as understood and gives an empty password. With exactLength54 any length other than
// 54 fails, as does a codec without a decoder; an exception from the decoder is caught and
// reported as failure, with *plain cleared.
bool tryDecode(const QString &stored, const TPassCodec &codec, bool exactLength54, QString *plain)
{
    plain->clear();
    if (stored.isEmpty())
        return true;
    if ((exactLength54 && stored.size() != 54) || !codec.decode)
        return false;
    try {
        *plain = codec.decode(stored);
        return true;
    } catch (...) {
        plain->clear();
        return false;
    }
}

// Restricts each pair that UnscrambleNewUrl reads to the ASCII digits 0-9, a-f and A-F.
bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
           || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// The index counts from zero, the key names from one: taskKey("cbTask_", 0) gives "cbTask_1".
QString taskKey(const char *prefix, int i) { return QString::fromLatin1(prefix) + QString::number(i + 1); }

} // namespace

// ---- columns ----

const QStringList &ColumnKeys()
{
    // Built once on the first call, in the same order as the column table.
    static const QStringList keys = [] {
        QStringList k;
        for (const ColumnDef &c : kColumns)
            k << QString::fromLatin1(c.key);
        return k;
    }();
    return keys;
}

int ColumnDefault(const QString &key)
{
    const int i = columnIndex(key);
    // An unknown key has default 0.
    return i < 0 ? 0 : kColumns[i].def;
}

TColumnSet::TColumnSet()
{
    // A new set starts with every column's default state from the table.
    for (int i = 0; i < 37; ++i)
        values[size_t(i)] = kColumns[i].def;
}

int TColumnSet::value(const QString &key) const
{
    const int i = columnIndex(key);
    // -1 for an unknown key, which no stored state between 0 and 2 can be confused with.
    return i < 0 ? -1 : values[size_t(i)];
}

void TColumnSet::setValue(const QString &key, int v)
{
    const int i = columnIndex(key);
    if (i >= 0)
        values[size_t(i)] = v;
}

bool TColumnSet::operator==(const TColumnSet &o) const
{
    // Two sets are equal only when all column states and both flags match.
    return values == o.values && cbShowOnlySelectedPhones == o.cbShowOnlySelectedPhones
           && cbSummarBalance == o.cbSummarBalance;
}

const QStringList &RefreshPeriods()
{
    // Refresh periods in hours, kept as text; TOptions::cbRefreshTime is an index into this list.
    static const QStringList periods = {"3", "4", "5", "6", "7", "8", "12", "24"};
    return periods;
}

int TOptions::refreshHours() const
{
    const QStringList &p = RefreshPeriods();
    // An index outside the list selects the last period: -1 or 8 both give index 7, the text "24",
    // so 24 hours.
    const int i = (cbRefreshTime < 0 || cbRefreshTime >= p.size()) ? p.size() - 1 : cbRefreshTime;
    return p.at(i).toInt();
}

GlobalMarkOptions GlobalMarks(const TOptions &o)
{
    GlobalMarkOptions m;
    m.markIfBalance = o.cbMarkIfBalance;
    m.markIfTurnOff = o.cbMarkIfTurnOff;
    // The thresholds are stored as text; text that does not parse gives 2.5 for the balance and 2
    // for the days.
    m.balanceLessThen = strToFloatDef(o.edBalanceLessThen, 2.5);
    m.turnOffLessThen = strToIntDef(o.edTurnOffLessThen, 2);
    return m;
}

GlobalAverageOptions GlobalAveraging(const TOptions &o)
{
    GlobalAverageOptions a;
    a.calcAverageDays = o.CalcAverageDays;
    // AverageDays of zero or less becomes 30, and an AverageBegin outside 1 to 31 becomes day 1.
    a.averageDays = o.AverageDays <= 0 ? 30 : o.AverageDays;
    a.averageBegin = (o.AverageBegin <= 0 || o.AverageBegin >= 32) ? 1 : o.AverageBegin;
    return a;
}

TPassCodec DefaultPassCodec() { return TPassCodec{&EncodePass, &DecodePass}; }

// ---- value encodings ----

QString ColorToHtml(TColor c)
{
    // The lowest byte is red, the next green, the third blue, and the top byte is ignored:
    // 0x0000FF gives "#FF0000".
    return QStringLiteral("#%1%2%3")
        .arg(c & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((c >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((c >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString ColorToString(TColor c)
{
    for (const ColorName &n : kColorNames) {
        if (quint32(c) == n.value)
            return QString::fromLatin1(n.name);
    }
    // A value with no name is written as "$" and eight upper-case hex digits: the default
    // bgNormalColor 0x00E1FFFF becomes "$00E1FFFF".
    return QStringLiteral("$") + QString::number(quint32(c), 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

bool StringToColor(const QString &text, TColor *c)
{
    const QString t = text.trimmed();
    for (const ColorName &n : kColorNames) {
        if (t.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) {
            *c = TColor(n.value);
            return true;
        }
    }
    bool ok = false;
    // Numbers from the qint32 minimum up to 0xFFFFFFFF are accepted, so a signed and an unsigned
    // spelling of the same bits give the same colour: -16777211 and 4278190085 both become
    // 0xFF000005, the value named clWindow.
    const qint64 v = strToInt64(t, &ok);
    if (!ok || v < std::numeric_limits<qint32>::min() || v > qint64(0xFFFFFFFFu))
        return false;
    *c = TColor(quint32(v));
    return true;
}

QString TimeToString(const QTime &t) { return t.toString(QStringLiteral("hh:mm:ss")); }

// Surrounding blanks are trimmed, then "H:mm:ss" is tried before "H:mm", so "7:05" reads as
// 07:05:00; when neither form fits, *t is left unchanged and false is returned.
bool StringToTime(const QString &text, QTime *t)
{
    const QString s = text.trimmed();
    for (const char *fmt : {"H:mm:ss", "H:mm"}) {
        const QTime v = QTime::fromString(s, QLatin1String(fmt));
        if (v.isValid()) {
            *t = v;
            return true;
        }
    }
    return false;
}

// A missing key or a text that is neither a colour name nor an accepted number gives def.
TColor ReadColor(const IniFile &ini, const QString &section, const QString &key, TColor def)
{
    TColor c = def;
    if (ini.valueExists(section, key) && StringToColor(ini.readString(section, key), &c))
        return c;
    return def;
}

QTime ReadTime(const IniFile &ini, const QString &section, const QString &key, const QTime &def)
{
    QTime t;
    if (ini.valueExists(section, key) && StringToTime(ini.readString(section, key), &t))
        return t;
    return def;
}

// The forms are tried from the longest to the shortest, so a value with seconds, one with only
// minutes and a bare date all parse; the result is an OLE day number, and a missing or unreadable
// value gives def.
double ReadDateTimeValue(const IniFile &ini, const QString &section, const QString &key, double def)
{
    if (!ini.valueExists(section, key))
        return def;
    const QString s = ini.readString(section, key);
    for (const char *fmt : {"dd.MM.yyyy H:mm:ss", "dd.MM.yyyy H:mm", "dd.MM.yyyy"}) {
        const QDateTime dt = QDateTime::fromString(s, QLatin1String(fmt));
        if (dt.isValid())
            return toOleDate(dt);
    }
    return def;
}

void WriteDateTimeValue(IniFile &ini, const QString &section, const QString &key, double days)
{
    ini.writeString(section, key, formatDateTimeRu(fromOleDate(days)));
}

// An empty result can mean an empty, damaged or wrong-length stored value or a codec without a
// decoder; the caller cannot tell these apart.
QString ReadSecret(const IniFile &ini, const QString &section, const QString &key, const TPassCodec &codec,
                   bool exactLength54)
{
    QString plain;
    tryDecode(ini.readString(section, key), codec, exactLength54, &plain);
    return plain;
}

void WriteSecret(IniFile &ini, const QString &section, const QString &key, const QString &plain,
                 const TPassCodec &codec, bool exactLength54)
{
    const QString stored = ini.readString(section, key);
    QString current;
    const bool decodable = tryDecode(stored, codec, exactLength54, &current);
    // An existing key whose stored form decodes to the same password is left alone, so saving
    // unchanged settings does not rewrite it.
    if (ini.valueExists(section, key) && decodable && current == plain)
        return; // same password: keep its stored form
    // Clearing a password writes an empty value, but only over a stored form that could be
    // decoded.
    if (plain.isEmpty()) {
        if (!decodable)
            return; // a damaged stored form the user never saw: leave it for repair by hand
        ini.writeString(section, key, QString());
        return;
    }
    // A missing encoder raises before anything is written; inside SaveIniFile and SaveProxyOptions
    // this leaves the target file as it was.
    if (!codec.encode)
        throw SdmError(QStringLiteral("no password encoder; ") + section + QLatin1Char('/') + key
                       + QStringLiteral(" is not written"));
    ini.writeString(section, key, codec.encode(plain));
}

// ---- parameter sets ----

QString ParamSetSection(const QString &name) { return kParamSetPrefix + name; }

// A set's name is whatever follows the prefix, which is matched ignoring case; an exact duplicate
// name is listed once, and the list is sorted ignoring case.
QStringList ParamSetNames(const IniFile &ini)
{
    QStringList names;
    for (const QString &s : ini.sections()) {
        if (s.startsWith(kParamSetPrefix, Qt::CaseInsensitive) && !names.contains(s.mid(kParamSetPrefix.size())))
            names << s.mid(kParamSetPrefix.size());
    }
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    return names;
}

TColumnSet LoadParamSet(const IniFile &ini, const QString &section)
{
    return guarded("TfrmSetup.LoadParamSet", [&] {
        TColumnSet cs;
        for (int i = 0; i < 37; ++i) {
            const int v = ini.readInteger(section, QString::fromLatin1(kColumns[i].key), kColumns[i].def);
            // A stored state outside 0 to 2 loads as that column's default.
            cs.values[size_t(i)] = (v >= 0 && v <= 2) ? v : kColumns[i].def;
        }
        cs.cbShowOnlySelectedPhones = ini.readBool(section, QStringLiteral("cbShowOnlySelectedPhones"), false);
        cs.cbSummarBalance = ini.readBool(section, QStringLiteral("cbSummarBalance"), false);
        return cs;
    });
}

void SaveParamSet(IniFile &ini, const QString &section, const TColumnSet &columns)
{
    // Every column is written with its current value, with no range check.
    guarded("TfrmSetup.SaveParamSet", [&] {
        for (int i = 0; i < 37; ++i)
            ini.writeInteger(section, QString::fromLatin1(kColumns[i].key), columns.values[size_t(i)]);
        ini.writeBool(section, QStringLiteral("cbShowOnlySelectedPhones"), columns.cbShowOnlySelectedPhones);
        ini.writeBool(section, QStringLiteral("cbSummarBalance"), columns.cbSummarBalance);
    });
}

void SetCurrentParamSet(IniFile &ini, const QString &name)
{
    const QString n = name.trimmed();
    // Current is set to the trimmed name only when a section for it exists, and is cleared
    // otherwise, so it never names a missing set: " Work " is stored as "Work" when the section
    // "ParamSet: Work" exists.
    ini.writeString(kParamSet, QStringLiteral("Current"),
                    !n.isEmpty() && ini.sectionExists(ParamSetSection(n)) ? n : QString());
}

// ---- load and save ----

namespace {

// How a key's value is written in the file.
enum class Kind { Bool, Int, Text, Color, Time, Secret, Secret54, Columns };

// What SaveIniFile does with a key.
enum class OnSave {
    Write,         // the record's value
    KeepFileValue, // what the file holds, or the default: another part of the program owns it
    Skip,          // nothing: its own routine writes it
};

// Where a key lives in the record; array members add an index.
using Member = std::variant<bool TOptions::*, int TOptions::*, QString TOptions::*, QTime TOptions::*,
                            TColumnSet TOptions::*, std::array<bool, 8> TOptions::*, std::array<QTime, 8> TOptions::*>;
using Value = std::variant<std::monostate, bool, int, QString, QTime>;

// One row of the option table; kind decides which member type and which alternative of def are
// used, and the two must agree.
struct OptionKey
{
    QString section;
    QString name; // empty for the column set, whose keys the column table names
    Kind kind;
    Member member;
    // Position within an eight-element array member (the scheduled task flags and times); zero for
    // every other key.
    size_t index = 0;
    Value def; // none for the column set, which has its own defaults
    OnSave onSave = OnSave::Write;
    // A loaded value the key does not accept loads as the default.
    int min = std::numeric_limits<int>::min();
    int max = std::numeric_limits<int>::max();
    // Optional test for text values; a text it refuses loads as def.
    bool (*accepts)(const QString &) = nullptr;
};

// Resolves the record field a key names. For bool and QTime it first tries an eight-element array
// member and indexes it with k.index; otherwise it takes the plain member pointer, and std::get
// throws std::bad_variant_access when the table pairs a kind with a member of another type.
template <typename T, typename Record>
auto &fieldOf(Record &o, const OptionKey &k)
{
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, QTime>) {
        if (const auto *m = std::get_if<std::array<T, 8> TOptions::*>(&k.member))
            return (o.**m)[k.index];
    }
    return o.*std::get<T TOptions::*>(k.member);
}

OptionKey columnSetKey(const QString &section, TColumnSet TOptions::*m)
{
    // The column set has no default in the table; applyDefault gives it a fresh TColumnSet
    // instead.
    return {section, QString(), Kind::Columns, m, 0, std::monostate()};
}
OptionKey boolKey(const QString &section, const char *name, bool TOptions::*m, bool def)
{
    return {section, QLatin1String(name), Kind::Bool, m, 0, def};
}
OptionKey intKey(const QString &section, const char *name, int TOptions::*m, int def,
                 int min = std::numeric_limits<int>::min(), int max = std::numeric_limits<int>::max())
{
    OptionKey k{section, QLatin1String(name), Kind::Int, m, 0, def};
    k.min = min;
    k.max = max;
    return k;
}
OptionKey textKey(const QString &section, const char *name, QString TOptions::*m, const QString &def = QString(),
                  bool (*accepts)(const QString &) = nullptr)
{
    OptionKey k{section, QLatin1String(name), Kind::Text, m, 0, def};
    k.accepts = accepts;
    return k;
}
OptionKey colorKey(const QString &section, const char *name, TColor TOptions::*m, TColor def)
{
    return {section, QLatin1String(name), Kind::Color, m, 0, def};
}
OptionKey timeKey(const QString &section, const char *name, QTime TOptions::*m)
{
    // Every time key defaults to midnight.
    return {section, QLatin1String(name), Kind::Time, m, 0, QTime(0, 0)};
}
OptionKey secretKey(const QString &section, const char *name, QString TOptions::*m, Kind kind = Kind::Secret)
{
    return {section, QLatin1String(name), kind, m, 0, QString()};
}
OptionKey kept(OptionKey k)
{
    // The key is still loaded, but a save writes back what the file holds instead of the record's
    // value.
    k.onSave = OnSave::KeepFileValue;
    return k;
}
OptionKey loadOnly(OptionKey k)
{
    // The key is loaded only; a save does not touch its line.
    k.onSave = OnSave::Skip;
    return k;
}

// Used as a text key's test: an edBalanceLessThen of "abc" loads as "2.5".
bool isNumber(const QString &text)
{
    bool ok = false;
    strToFloat(text, &ok);
    return ok;
}

bool isInteger(const QString &text)
{
    bool ok = false;
    strToInt(text, &ok);
    return ok;
}

// Every key of LoadIniFile and SaveIniFile, in the order the file is read and written.
const std::vector<OptionKey> &OptionKeys()
{
    // Built once on the first call; the vector's order is the order in which keys are read and
    // written.
    static const std::vector<OptionKey> keys = [] {
        // The index of the last refresh period, 7 for the current list; it is both the default and
        // the upper bound of cbRefreshTime.
        const int lastPeriod = int(RefreshPeriods().size()) - 1;
        std::vector<OptionKey> k = {
            columnSetKey(kHint, &TOptions::columns),
            intKey(kHint, "Digits", &TOptions::Digits, 0, 0, 3),

            boolKey(kMark, "cbMarkIfBalance", &TOptions::cbMarkIfBalance, true),
            boolKey(kMark, "cbMarkIfTurnOff", &TOptions::cbMarkIfTurnOff, true),
            textKey(kMark, "edBalanceLessThen", &TOptions::edBalanceLessThen, QStringLiteral("2.5"), isNumber),
            textKey(kMark, "edTurnOffLessThen", &TOptions::edTurnOffLessThen, QStringLiteral("2"), isInteger),

            textKey(kTray, "FontName", &TOptions::FontName, QStringLiteral("Arial")),
            colorKey(kTray, "NormalColor", &TOptions::NormalColor, 0xFF0000), // clBlue
            colorKey(kTray, "SelectColor", &TOptions::SelectColor, 0x0000FF), // clRed
            boolKey(kTray, "FontBold", &TOptions::FontBold, false),
            boolKey(kTray, "FontAutoSize", &TOptions::FontAutoSize, true),
            textKey(kTray, "FontSize", &TOptions::FontSize, QStringLiteral("8")),

            colorKey(kPhonesInfo, "bgNormalColor", &TOptions::bgNormalColor, 0x00E1FFFF),
            colorKey(kPhonesInfo, "bgRequestColor", &TOptions::bgRequestColor, 0x00CEFFE7),
            colorKey(kPhonesInfo, "bgErrorColor", &TOptions::bgErrorColor, 0x00EBEBFF),
            boolKey(kPhonesInfo, "Show Caption", &TOptions::ShowCaption, true),
            boolKey(kPhonesInfo, "Null is error", &TOptions::NullIsError, true),
            kept(boolKey(kPhonesInfo, "ShowHelpBanner", &TOptions::ShowHelpBanner, true)), // the balance table's
            boolKey(kAdditional, "BanUseDataBase", &TOptions::BanUseDataBase, false),
            boolKey(kPhonesInfo, "MTS Get Balance From First Page", &TOptions::MtsGetBalanceFromFirstPage, false),
            boolKey(kPhonesInfo, "BeeLine GetOnlyBalance", &TOptions::BeeLineGetOnlyBalance, false),

            boolKey(kUpdates, "AutoUpdate", &TOptions::AutoUpdate, false),
            intKey(kUpdates, "AutoUpdateDays", &TOptions::AutoUpdateDays, 5),
            // Set by hand in the file; no window edits it, so a save leaves the file as it is.
            loadOnly(textKey(kUpdates, "VersionHost", &TOptions::VersionHost)),
            intKey(kTrayHint, "TrayHintPhones", &TOptions::TrayHintPhones, 10),

            boolKey(kAdditional, "CalcAverageDays", &TOptions::CalcAverageDays, true),
            intKey(kAdditional, "AverageDays", &TOptions::AverageDays, 30),
            boolKey(kAdditional, "CalcAverageBegin", &TOptions::CalcAverageBegin, false),
            intKey(kAdditional, "AverageBegin", &TOptions::AverageBegin, 1, 1, 31),

            boolKey(kConnection, "Periodical", &TOptions::Periodical, true),
            // The file's -1 (and any index past the list) selects the last period.
            intKey(kConnection, "cbRefreshTime", &TOptions::cbRefreshTime, lastPeriod, 0, lastPeriod),
            boolKey(kConnection, "Task", &TOptions::Task, false),
        };
        // The task keys alternate per task: cbTask_1, dtTask_1, cbTask_2, dtTask_2, and so on up
        // to the eighth.
        for (size_t i = 0; i < 8; ++i) {
            k.push_back({kConnection, taskKey("cbTask_", int(i)), Kind::Bool, &TOptions::cbTask, i, false});
            k.push_back({kConnection, taskKey("dtTask_", int(i)), Kind::Time, &TOptions::dtTask, i, QTime(0, 0)});
        }
        k.insert(
            k.end(),
            {
                boolKey(kConnection, "Manual", &TOptions::Manual, false),
                boolKey(kConnection, "cbExecAfterRun", &TOptions::cbExecAfterRun, false),
                boolKey(kConnection, "cbAutoReRquest", &TOptions::cbAutoReRquest, false),
                boolKey(kConnection, "cbShowInnerBrowser", &TOptions::cbShowInnerBrowser, false),
                intKey(kConnection, "TimeOutMinutes", &TOptions::TimeOutMinutes, 3),

                boolKey(kPhones, "rbTrayShowMinimal", &TOptions::rbTrayShowMinimal, false),
                boolKey(kPhones, "rbTrayShowMinutes", &TOptions::rbTrayShowMinutes, false),
                boolKey(kPhones, "rbTrayShowSpendBalance", &TOptions::rbTrayShowSpendBalance, false),
                boolKey(kPhones, "rbTrayShowInternet", &TOptions::rbTrayShowInternet, false),

                kept(boolKey(kDebug, "EnableLogFile", &TOptions::EnableLogFile, true)),
                kept(boolKey(kDebug, "EraseLogFile", &TOptions::EraseLogFile, true)),
                kept(intKey(kHidden, "RealAverageDaysCount", &TOptions::RealAverageDaysCount, 30)),

                boolKey(kMail, "SendMail", &TOptions::SendMail, false),
                textKey(kMail, "MailAddress", &TOptions::MailAddress, QStringLiteral("<адрес@получателя>")),
                textKey(kMail, "FromAddress", &TOptions::FromAddress, QStringLiteral("<адрес@отправителя>")),
                textKey(kMail, "SmtpServer", &TOptions::SmtpServer, QStringLiteral("<smtp-сервер>")),
                boolKey(kMail, "MailAuth", &TOptions::MailAuth, false),
                textKey(kMail, "SmtpLogin", &TOptions::SmtpLogin),
                secretKey(kMail, "SmtpPassword", &TOptions::SmtpPassword, Kind::Secret54),
                boolKey(kMail, "AsPlainText", &TOptions::AsPlainText, true),
                boolKey(kMail, "AsHtml", &TOptions::AsHtml, false),
                boolKey(kMail, "AsHtmlFull", &TOptions::AsHtmlFull, false),
                boolKey(kMail, "EveryRequest", &TOptions::EveryRequest, true),
                boolKey(kMail, "rbOneDay", &TOptions::rbOneDay, false), timeKey(kMail, "dtOneDay", &TOptions::dtOneDay),
                boolKey(kMail, "SendOnlyRed", &TOptions::SendOnlyRed, false),
                loadOnly(boolKey(kMail, "AllowPlainPasswordAuth", &TOptions::AllowPlainPasswordAuth, false)),

                textKey(kZez, "UserName", &TOptions::ZezeduvivoUserName),
                secretKey(kZez, "Password", &TOptions::ZezeduvivoPassword),
                boolKey(kZez, "Enabled", &TOptions::ZezeduvivoEnabled, false),

                boolKey(kWWW, "ShowSumm", &TOptions::WWWShowSumm, false),
                intKey(kWWW, "Port", &TOptions::WWWPort, 19778), secretKey(kWWW, "Password", &TOptions::WWWPassword),
                boolKey(kWWW, "Enabled", &TOptions::WWWEnabled, false),
                // Set by hand (no control); a save leaves the file's line as it is, so files
                // without it stay byte for byte what earlier versions wrote.
                loadOnly(
                    boolKey(kWWW, "AllowNetworkWithoutPassword", &TOptions::WWWAllowNetworkWithoutPassword, false)),

                loadOnly(textKey(kParamSet, "Current", &TOptions::ParamSetCurrent)), // SetCurrentParamSet writes it
            });
        return k;
    }();
    return keys;
}

void applyDefault(const OptionKey &k, TOptions &o)
{
    switch (k.kind) {
    case Kind::Bool: fieldOf<bool>(o, k) = std::get<bool>(k.def); break;
    case Kind::Int:
    case Kind::Color: fieldOf<int>(o, k) = std::get<int>(k.def); break;
    case Kind::Text:
    case Kind::Secret:
    case Kind::Secret54: fieldOf<QString>(o, k) = std::get<QString>(k.def); break;
    case Kind::Time: fieldOf<QTime>(o, k) = std::get<QTime>(k.def); break;
    case Kind::Columns: fieldOf<TColumnSet>(o, k) = TColumnSet(); break;
    }
}

// Each kind reads with its own fallback. An integer outside [min, max] becomes the default (a
// Digits of 5 loads as 0, a cbRefreshTime of -1 as 7), a text refused by its test becomes the
// default, and a secret that cannot be decoded loads as empty. The column set reads all its keys
// from the key's section.
void readKey(const IniFile &ini, const OptionKey &k, const TPassCodec &codec, TOptions &o)
{
    switch (k.kind) {
    case Kind::Bool: fieldOf<bool>(o, k) = ini.readBool(k.section, k.name, std::get<bool>(k.def)); break;
    case Kind::Int: {
        const int def = std::get<int>(k.def);
        const int v = ini.readInteger(k.section, k.name, def);
        fieldOf<int>(o, k) = (v >= k.min && v <= k.max) ? v : def;
        break;
    }
    case Kind::Text: {
        const QString &def = std::get<QString>(k.def);
        const QString v = ini.readString(k.section, k.name, def);
        fieldOf<QString>(o, k) = (!k.accepts || k.accepts(v)) ? v : def;
        break;
    }
    case Kind::Color: fieldOf<int>(o, k) = ReadColor(ini, k.section, k.name, std::get<int>(k.def)); break;
    case Kind::Time: fieldOf<QTime>(o, k) = ReadTime(ini, k.section, k.name, std::get<QTime>(k.def)); break;
    case Kind::Secret:
    case Kind::Secret54:
        fieldOf<QString>(o, k) = ReadSecret(ini, k.section, k.name, codec, k.kind == Kind::Secret54);
        break;
    case Kind::Columns: fieldOf<TColumnSet>(o, k) = LoadParamSet(ini, k.section); break;
    }
}

void writeKey(IniFile &ini, const OptionKey &k, const TPassCodec &codec, const TOptions &o)
{
    switch (k.kind) {
    case Kind::Bool: ini.writeBool(k.section, k.name, fieldOf<bool>(o, k)); break;
    // Integers are written as they are held in the record; the range check applies only when
    // loading.
    case Kind::Int: ini.writeInteger(k.section, k.name, fieldOf<int>(o, k)); break;
    case Kind::Text: ini.writeString(k.section, k.name, fieldOf<QString>(o, k)); break;
    case Kind::Color: ini.writeString(k.section, k.name, ColorToString(fieldOf<int>(o, k))); break;
    case Kind::Time: ini.writeString(k.section, k.name, TimeToString(fieldOf<QTime>(o, k))); break;
    case Kind::Secret:
    case Kind::Secret54:
        WriteSecret(ini, k.section, k.name, fieldOf<QString>(o, k), codec, k.kind == Kind::Secret54);
        break;
    case Kind::Columns: SaveParamSet(ini, k.section, fieldOf<TColumnSet>(o, k)); break;
    }
}

} // namespace

// The defaults come from the option table, so a default is changed in one place for both a new
// record and a missing key.
TOptions::TOptions()
{
    for (const OptionKey &k : OptionKeys())
        applyDefault(k, *this);
}

TOptions LoadIniFile(const IniFile &ini, const TPassCodec &codec)
{
    // Starts from the table defaults, then reads every key, so a key missing from the file keeps
    // its default.
    return guarded("TfrmMain.LoadIniFile", [&] {
        TOptions o;
        for (const OptionKey &k : OptionKeys())
            readKey(ini, k, codec, o);
        return o;
    });
}

void SaveIniFile(IniFile &target, const TOptions &o, const TPassCodec &codec)
{
    guarded("TfrmMain.SaveIniFile", [&] {
        // Written into a copy: a value refused halfway leaves every key as it was.
        IniFile ini = target;
        for (const OptionKey &k : OptionKeys()) {
            if (k.onSave == OnSave::Write) {
                writeKey(ini, k, codec, o);
            } else if (k.onSave == OnSave::KeepFileValue) {
                TOptions fromFile;
                readKey(ini, k, codec, fromFile);
                writeKey(ini, k, codec, fromFile);
            }
        }
        // The copy replaces the target only after every key has been written; an exception earlier
        // leaves the target unchanged.
        target = std::move(ini);
    });
}

// ---- sections of other windows ----

bool TProxyOptions::useSystemSettings() const
{
    // An empty proxy type counts the same as "IE": use the system's proxy settings.
    return Proxy_Type.isEmpty() || Proxy_Type.compare(QLatin1String("IE"), Qt::CaseInsensitive) == 0;
}

bool TProxyOptions::noProxy() const { return Proxy_Type.compare(QLatin1String("NoProxy"), Qt::CaseInsensitive) == 0; }

QString TProxyOptions::manualHost() const
{
    // The last colon splits host from port, so "host:3128" gives host "host" and port 3128; with
    // no colon the whole trimmed text is the host and the port is 8080, as it is for a port that
    // is not a number or lies outside 1 to 65535.
    const int colon = Proxy_Manual.lastIndexOf(QLatin1Char(':'));
    return (colon < 0 ? Proxy_Manual : Proxy_Manual.left(colon)).trimmed();
}

int TProxyOptions::manualPort() const
{
    const int colon = Proxy_Manual.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return 8080;
    const int port = strToIntDef(Proxy_Manual.mid(colon + 1), -1);
    return (port > 0 && port <= 65535) ? port : 8080;
}

TProxyOptions LoadProxyOptions(const IniFile &ini, const TPassCodec &codec)
{
    TProxyOptions p;
    p.Proxy_Type = ini.readString(kConnection, QStringLiteral("Proxy_Type"), p.Proxy_Type);
    p.Proxy_Manual = ini.readString(kConnection, QStringLiteral("Proxy_Manual"));
    p.Proxy_UseAuthor = ini.readBool(kConnection, QStringLiteral("Proxy_UseAuthor"), false);
    p.ProxyUserName = ini.readString(kConnection, QStringLiteral("ProxyUserName"));
    // Without a user name no password is read, so a leftover stored password is not decoded.
    if (!p.ProxyUserName.isEmpty())
        p.ProxyPassword = ReadSecret(ini, kConnection, QStringLiteral("ProxyPassword"), codec);
    return p;
}

void SaveProxyOptions(IniFile &target, const TProxyOptions &p, const TPassCodec &codec)
{
    IniFile ini = target; // all or nothing, as in SaveIniFile
    ini.writeString(kConnection, QStringLiteral("Proxy_Type"), p.Proxy_Type);
    ini.writeString(kConnection, QStringLiteral("Proxy_Manual"), p.Proxy_Manual);
    ini.writeBool(kConnection, QStringLiteral("Proxy_UseAuthor"), p.Proxy_UseAuthor);
    ini.writeString(kConnection, QStringLiteral("ProxyUserName"), p.ProxyUserName);
    // The proxy password is written without the 54-character check that the SMTP password has.
    WriteSecret(ini, kConnection, QStringLiteral("ProxyPassword"), p.ProxyPassword, codec);
    target = std::move(ini);
}

THistoryFormOptions LoadHistoryFormOptions(const IniFile &ini)
{
    const QString s = QStringLiteral("History Form");
    THistoryFormOptions h;
    h.Period = ini.readString(s, QStringLiteral("Period"), h.Period);
    h.edLastRequest = ini.readString(s, QStringLiteral("edLastRequest"), h.edLastRequest);
    h.edLastDays = ini.readString(s, QStringLiteral("edLastDays"), h.edLastDays);
    bool ok = false;
    // An edLastDays that is not an integer becomes "2".
    strToInt(h.edLastDays, &ok);
    if (!ok)
        h.edLastDays = QStringLiteral("2");
    h.ShowOnlyLastPerDay = ini.readBool(s, QStringLiteral("ShowOnlyLastPerDay"), h.ShowOnlyLastPerDay);
    h.CalcRealAverage = ini.readBool(s, QStringLiteral("CalcRealAverage"), h.CalcRealAverage);
    h.RealAverageDays = ini.readInteger(s, QStringLiteral("RealAverageDays"), h.RealAverageDays);
    h.ShowLabels_One = ini.readBool(s, QStringLiteral("ShowLabels_One"), false);
    h.ShowLabels_All = ini.readBool(s, QStringLiteral("ShowLabels_All"), false);
    h.ShowLabels_Current = ini.readBool(s, QStringLiteral("ShowLabels_Current"), false);
    h.ShowLabels_Days = ini.readBool(s, QStringLiteral("ShowLabels_Days"), false);
    h.Days_Balance = ini.readBool(s, QStringLiteral("Days_Balance"), true);
    h.Days_Minutes = ini.readBool(s, QStringLiteral("Days_Minutes"), false);
    return h;
}

void SaveHistoryFormOptions(IniFile &ini, const THistoryFormOptions &h, bool writePeriod)
{
    const QString s = QStringLiteral("History Form");
    // With writePeriod false the file keeps its stored Period line.
    if (writePeriod)
        ini.writeString(s, QStringLiteral("Period"), h.Period);
    ini.writeString(s, QStringLiteral("edLastRequest"), h.edLastRequest);
    ini.writeString(s, QStringLiteral("edLastDays"), h.edLastDays);
    ini.writeBool(s, QStringLiteral("ShowOnlyLastPerDay"), h.ShowOnlyLastPerDay);
    ini.writeBool(s, QStringLiteral("CalcRealAverage"), h.CalcRealAverage);
    ini.writeInteger(s, QStringLiteral("RealAverageDays"), h.RealAverageDays);
    ini.writeBool(s, QStringLiteral("ShowLabels_One"), h.ShowLabels_One);
    ini.writeBool(s, QStringLiteral("ShowLabels_All"), h.ShowLabels_All);
    ini.writeBool(s, QStringLiteral("ShowLabels_Current"), h.ShowLabels_Current);
    ini.writeBool(s, QStringLiteral("ShowLabels_Days"), h.ShowLabels_Days);
    ini.writeBool(s, QStringLiteral("Days_Balance"), h.Days_Balance);
    ini.writeBool(s, QStringLiteral("Days_Minutes"), h.Days_Minutes);
}

TRequestDetailOptions LoadRequestDetailOptions(const IniFile &ini)
{
    const QString s = QStringLiteral("RequestDetail");
    TRequestDetailOptions r;
    r.EMail = ini.readString(s, QStringLiteral("EMail"));
    r.DetailFormat = ini.readInteger(s, QStringLiteral("DetailFormat"), 0);
    r.ShowRequest = ini.readBool(s, QStringLiteral("ShowRequest"), true);
    r.UseIssaMail = ini.readBool(s, QStringLiteral("UseIssaMail"), false);
    return r;
}

void SaveRequestDetailOptions(IniFile &ini, const TRequestDetailOptions &r)
{
    const QString s = QStringLiteral("RequestDetail");
    ini.writeString(s, QStringLiteral("EMail"), r.EMail);
    ini.writeInteger(s, QStringLiteral("DetailFormat"), r.DetailFormat);
    ini.writeBool(s, QStringLiteral("ShowRequest"), r.ShowRequest);
    ini.writeBool(s, QStringLiteral("UseIssaMail"), r.UseIssaMail);
}

TMiscOptions LoadMiscOptions(const IniFile &ini)
{
    TMiscOptions m;
    m.MainMenuFont = ini.readString(QStringLiteral("Fonts"), QStringLiteral("MainMenuFont"));
    m.ConnectionString = ini.readString(QStringLiteral("DataBase"), QStringLiteral("ConnectionString"));
    m.SmtpPort = ini.readInteger(kMail, QStringLiteral("SmtpPort"), m.SmtpPort);
    m.SaveLogFiles = ini.readBool(kDebug, QStringLiteral("SaveLogFiles"), false);
    m.SaveUrlAndCookies = ini.readBool(kDebug, QStringLiteral("SaveUrlAndCookies"), false);
    m.ByBlockStatus = ini.readBool(kHidden, QStringLiteral("ByBlockStatus"), false);
    m.RefreshContentAfterOpenPhoneWindow
        = ini.readBool(kAdditional, QStringLiteral("RefreshContentAfterOpenPhoneWindow"), false);
    m.UpdatesLastRequest = ReadDateTimeValue(ini, kUpdates, QStringLiteral("LastRequest"), 0);
    m.LastKnownVer = ini.readString(kUpdates, QStringLiteral("LastKnownVer"));
    m.ShowCaptchaOnlyIfInfoWindowVisible
        = ini.readBool(QStringLiteral("Captcha"), QStringLiteral("ShowCaptchaOnlyIfInfoWindowVisible"), false);
    m.NoCloseMoreThenDaysWindow
        = ini.readBool(QStringLiteral("Setup"), QStringLiteral("NoCloseMoreThenDaysWindow"), false);
    m.ZezeduvivoLastMessge = ini.readString(kZez, QStringLiteral("LastMessge"));
    m.PluginEditorPath = ini.readString(QStringLiteral("CreateEditPluginForm"), QStringLiteral("Path"));
    m.PluginEditorBodyHeight
        = ini.readInteger(QStringLiteral("CreateEditPluginForm"), QStringLiteral("Body Height"), -1);
    m.PelorinCompanyMessage = ini.readString(QStringLiteral("Pelorin"), QStringLiteral("CompanyMessage"));
    // The hosts may be separated by ";" or ","; each is trimmed and empty pieces are dropped, so "
    // a ; ,b" gives the two hosts "a" and "b".
    static const QRegularExpression hostSeparators(QStringLiteral("[;,]"));
    for (const QString &host :
         ini.readString(kConnection, QStringLiteral("TrustedCertificateHosts")).split(hostSeparators))
        if (!host.trimmed().isEmpty())
            m.TrustedCertificateHosts << host.trimmed();
    return m;
}

// Converts the text to cp1251 and writes each byte with its bits inverted as two upper-case hex
// digits: the byte 0x41 becomes 0xBE, written "BE".
QString ScrambleNewUrl(const QString &url)
{
    const QByteArray bytes = toCp1251(url);
    QString out;
    out.reserve(bytes.size() * 2);
    for (const char b : bytes)
        out += QString::number(quint8(~quint8(b)), 16).toUpper().rightJustified(2, QLatin1Char('0'));
    return out;
}

bool UnscrambleNewUrl(const QString &stored, QString *url)
{
    url->clear();
    // An odd length cannot hold whole byte pairs and is refused; on every refusal *url stays
    // empty, and an empty stored value gives an empty address with true.
    if (stored.size() % 2 != 0)
        return false;
    QByteArray bytes;
    for (int i = 0; i < stored.size(); i += 2) {
        const QString pair = stored.mid(i, 2);
        if (!isHexDigit(pair.at(0)) || !isHexDigit(pair.at(1)))
            return false;
        // Each pair is inverted back to its byte, and the whole byte sequence is read as cp1251.
        const uint v = pair.toUInt(nullptr, 16);
        bytes.append(char(~quint8(v)));
    }
    *url = fromCp1251(bytes);
    return true;
}

int QueryTimeOutMs(int minutes)
{
    constexpr int kMaxMinutes = 24 * 60;
    // Zero or less would end every query at once (or, as a timer interval, never).
    return (minutes <= 0 ? 3 : qMin(minutes, kMaxMinutes)) * 60000;
}

// The text is trimmed first; text that is not an integer counts as 3 minutes.
int QueryTimeOutMs(const QString &minutesText) { return QueryTimeOutMs(strToIntDef(minutesText.trimmed(), 3)); }

} // namespace sdm
