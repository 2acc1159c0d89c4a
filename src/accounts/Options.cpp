#include "accounts/Options.h"

#include "accounts/Passw.h"
#include "util/Cp1251.h"
#include "util/DateTime.h"
#include "util/IniFile.h"
#include "util/SdmError.h"
#include "util/TextConv.h"

#include <QRegularExpression>
#include <algorithm>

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
const ColumnDef kColumns[37] = {
    {"cbNN", 1},           {"cbIndication", 0},   {"cbLicSchet", 0},      {"cbAlias", 1},
    {"cbPhoneDescr", 0},   {"cbUserName", 1},     {"cbPhoneNum", 1},      {"cbTarifPlan", 0},
    {"cbBlockStatus", 0},  {"cbAnyString", 0},    {"cbUSDRate", 0},       {"cbObPlat", 0},
    {"cbCurrency", 0},     {"cbSpendBalance", 0}, {"cbBalance2", 0},      {"cbBalance3", 0},
    {"cbUslugiOn", 0},     {"cbKreditLimit", 0},  {"cbAverage", 0},       {"cbRealAverage", 1},
    {"cbMinAverage", 0},   {"cbTurnOff", 1},      {"cbCalcTurnOff", 1},   {"cbRecomend", 1},
    {"cbSMS", 0},          {"cbMin", 0},          {"cbSpendMin", 0},      {"cbMinSonet", 0},
    {"cbMinLocal", 0},     {"cbBalExpired", 0},   {"cbBalDelta", 0},      {"cbBalDeltaQuery", 0},
    {"cbNoChangeDays", 0}, {"cbMinDelta", 0},     {"cbMinDeltaQuery", 0}, {"cbInternet", 0},
    {"cbLastQueryTime", 1},
};

int columnIndex(const QString &key)
{
    for (int i = 0; i < 37; ++i) {
        if (key.compare(QLatin1String(kColumns[i].key), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

struct ColorName
{
    const char *name;
    quint32 value;
};
// The colour constant names the files use; system colours carry 0xFF in the top byte.
const ColorName kColorNames[] = {
    {"clBlack", 0x000000},      {"clMaroon", 0x000080},     {"clGreen", 0x008000},
    {"clOlive", 0x008080},      {"clNavy", 0x800000},       {"clPurple", 0x800080},
    {"clTeal", 0x808000},       {"clGray", 0x808080},       {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},        {"clLime", 0x00FF00},       {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},       {"clFuchsia", 0xFF00FF},    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},      {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},      {"clMedGray", 0xA4A0A0},    {"clNone", 0x1FFFFFFF},
    {"clDefault", 0x20000000},
    {"clScrollBar", 0xFF000000},         {"clBackground", 0xFF000001},
    {"clActiveCaption", 0xFF000002},     {"clInactiveCaption", 0xFF000003},
    {"clMenu", 0xFF000004},              {"clWindow", 0xFF000005},
    {"clWindowFrame", 0xFF000006},       {"clMenuText", 0xFF000007},
    {"clWindowText", 0xFF000008},        {"clCaptionText", 0xFF000009},
    {"clActiveBorder", 0xFF00000A},      {"clInactiveBorder", 0xFF00000B},
    {"clAppWorkSpace", 0xFF00000C},      {"clHighlight", 0xFF00000D},
    {"clHighlightText", 0xFF00000E},     {"clBtnFace", 0xFF00000F},
    {"clBtnShadow", 0xFF000010},         {"clGrayText", 0xFF000011},
    {"clBtnText", 0xFF000012},           {"clInactiveCaptionText", 0xFF000013},
    {"clBtnHighlight", 0xFF000014},      {"cl3DDkShadow", 0xFF000015},
    {"cl3DLight", 0xFF000016},           {"clInfoText", 0xFF000017},
    {"clInfoBk", 0xFF000018},            {"clHotLight", 0xFF00001A},
    {"clGradientActiveCaption", 0xFF00001B}, {"clGradientInactiveCaption", 0xFF00001C},
    {"clMenuHighlight", 0xFF00001D},     {"clMenuBar", 0xFF00001E},
};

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

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
           || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

QString taskKey(const char *prefix, int i) { return QString::fromLatin1(prefix) + QString::number(i + 1); }

} // namespace

// ---- columns ----

const QStringList &ColumnKeys()
{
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
    return i < 0 ? 0 : kColumns[i].def;
}

TColumnSet::TColumnSet()
{
    for (int i = 0; i < 37; ++i)
        values[size_t(i)] = kColumns[i].def;
}

int TColumnSet::value(const QString &key) const
{
    const int i = columnIndex(key);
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
    return values == o.values && cbShowOnlySelectedPhones == o.cbShowOnlySelectedPhones
           && cbSummarBalance == o.cbSummarBalance;
}

const QStringList &RefreshPeriods()
{
    static const QStringList periods = {"3", "4", "5", "6", "7", "8", "12", "24"};
    return periods;
}

int TOptions::refreshHours() const
{
    const QStringList &p = RefreshPeriods();
    const int i = (cbRefreshTime < 0 || cbRefreshTime >= p.size()) ? p.size() - 1 : cbRefreshTime;
    return p.at(i).toInt();
}

GlobalMarkOptions GlobalMarks(const TOptions &o)
{
    GlobalMarkOptions m;
    m.markIfBalance = o.cbMarkIfBalance;
    m.markIfTurnOff = o.cbMarkIfTurnOff;
    m.balanceLessThen = strToFloatDef(o.edBalanceLessThen, 2.5);
    m.turnOffLessThen = strToIntDef(o.edTurnOffLessThen, 2);
    return m;
}

GlobalAverageOptions GlobalAveraging(const TOptions &o)
{
    GlobalAverageOptions a;
    a.calcAverageDays = o.CalcAverageDays;
    a.averageDays = o.AverageDays <= 0 ? 30 : o.AverageDays;
    a.averageBegin = (o.AverageBegin <= 0 || o.AverageBegin >= 32) ? 1 : o.AverageBegin;
    return a;
}

TPassCodec DefaultPassCodec() { return TPassCodec{&EncodePass, &DecodePass}; }

// ---- value encodings ----

QString ColorToString(TColor c)
{
    for (const ColorName &n : kColorNames) {
        if (quint32(c) == n.value)
            return QString::fromLatin1(n.name);
    }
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
    const qint64 v = strToInt64(t, &ok);
    if (!ok || v < std::numeric_limits<qint32>::min() || v > qint64(0xFFFFFFFFu))
        return false;
    *c = TColor(quint32(v));
    return true;
}

QString TimeToString(const QTime &t) { return t.toString(QStringLiteral("hh:mm:ss")); }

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

QString ReadSecret(const IniFile &ini, const QString &section, const QString &key,
                   const TPassCodec &codec, bool exactLength54)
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
    if (ini.valueExists(section, key) && decodable && current == plain)
        return; // same password: keep its stored form
    if (plain.isEmpty()) {
        if (!decodable)
            return; // a damaged stored form the user never saw: leave it for repair by hand
        ini.writeString(section, key, QString());
        return;
    }
    if (!codec.encode)
        throw SdmError(QStringLiteral("no password encoder; ") + section + QLatin1Char('/') + key
                       + QStringLiteral(" is not written"));
    ini.writeString(section, key, codec.encode(plain));
}

// ---- parameter sets ----

QString ParamSetSection(const QString &name) { return kParamSetPrefix + name; }

QStringList ParamSetNames(const IniFile &ini)
{
    QStringList names;
    for (const QString &s : ini.sections()) {
        if (s.startsWith(kParamSetPrefix, Qt::CaseInsensitive) && !names.contains(s.mid(kParamSetPrefix.size())))
            names << s.mid(kParamSetPrefix.size());
    }
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

TColumnSet LoadParamSet(const IniFile &ini, const QString &section)
{
    return guarded("TfrmSetup.LoadParamSet", [&] {
        TColumnSet cs;
        for (int i = 0; i < 37; ++i) {
            const int v = ini.readInteger(section, QString::fromLatin1(kColumns[i].key), kColumns[i].def);
            cs.values[size_t(i)] = (v >= 0 && v <= 2) ? v : kColumns[i].def;
        }
        cs.cbShowOnlySelectedPhones = ini.readBool(section, QStringLiteral("cbShowOnlySelectedPhones"), false);
        cs.cbSummarBalance = ini.readBool(section, QStringLiteral("cbSummarBalance"), false);
        return cs;
    });
}

void SaveParamSet(IniFile &ini, const QString &section, const TColumnSet &columns)
{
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
    ini.writeString(kParamSet, QStringLiteral("Current"),
                    !n.isEmpty() && ini.sectionExists(ParamSetSection(n)) ? n : QString());
}

// ---- load and save ----

TOptions LoadIniFile(const IniFile &ini, const TPassCodec &codec)
{
    return guarded("TfrmMain.LoadIniFile", [&] {
        TOptions o;
        const TOptions d; // defaults
        o.columns = LoadParamSet(ini, kHint);
        o.Digits = ini.readInteger(kHint, QStringLiteral("Digits"), d.Digits);
        if (o.Digits < 0 || o.Digits > 3)
            o.Digits = d.Digits;

        o.cbMarkIfBalance = ini.readBool(kMark, QStringLiteral("cbMarkIfBalance"), d.cbMarkIfBalance);
        o.cbMarkIfTurnOff = ini.readBool(kMark, QStringLiteral("cbMarkIfTurnOff"), d.cbMarkIfTurnOff);
        o.edBalanceLessThen = ini.readString(kMark, QStringLiteral("edBalanceLessThen"), d.edBalanceLessThen);
        o.edTurnOffLessThen = ini.readString(kMark, QStringLiteral("edTurnOffLessThen"), d.edTurnOffLessThen);

        o.FontName = ini.readString(kTray, QStringLiteral("FontName"), d.FontName);
        o.NormalColor = ReadColor(ini, kTray, QStringLiteral("NormalColor"), d.NormalColor);
        o.SelectColor = ReadColor(ini, kTray, QStringLiteral("SelectColor"), d.SelectColor);
        o.FontBold = ini.readBool(kTray, QStringLiteral("FontBold"), d.FontBold);
        o.FontAutoSize = ini.readBool(kTray, QStringLiteral("FontAutoSize"), d.FontAutoSize);
        o.FontSize = ini.readString(kTray, QStringLiteral("FontSize"), d.FontSize);

        o.bgNormalColor = ReadColor(ini, kPhonesInfo, QStringLiteral("bgNormalColor"), d.bgNormalColor);
        o.bgRequestColor = ReadColor(ini, kPhonesInfo, QStringLiteral("bgRequestColor"), d.bgRequestColor);
        o.bgErrorColor = ReadColor(ini, kPhonesInfo, QStringLiteral("bgErrorColor"), d.bgErrorColor);
        o.ShowCaption = ini.readBool(kPhonesInfo, QStringLiteral("Show Caption"), d.ShowCaption);
        o.NullIsError = ini.readBool(kPhonesInfo, QStringLiteral("Null is error"), d.NullIsError);
        o.ShowHelpBanner = ini.readBool(kPhonesInfo, QStringLiteral("ShowHelpBanner"), d.ShowHelpBanner);
        o.BanUseDataBase = ini.readBool(kAdditional, QStringLiteral("BanUseDataBase"), d.BanUseDataBase);
        o.MtsGetBalanceFromFirstPage = ini.readBool(kPhonesInfo, QStringLiteral("MTS Get Balance From First Page"),
                                                    d.MtsGetBalanceFromFirstPage);
        o.BeeLineGetOnlyBalance = ini.readBool(kPhonesInfo, QStringLiteral("BeeLine GetOnlyBalance"),
                                               d.BeeLineGetOnlyBalance);

        o.AutoUpdate = ini.readBool(kUpdates, QStringLiteral("AutoUpdate"), d.AutoUpdate);
        o.AutoUpdateDays = ini.readInteger(kUpdates, QStringLiteral("AutoUpdateDays"), d.AutoUpdateDays);
        o.TrayHintPhones = ini.readInteger(kTrayHint, QStringLiteral("TrayHintPhones"), d.TrayHintPhones);

        bool ok = false;
        strToFloat(o.edBalanceLessThen, &ok);
        if (!ok)
            o.edBalanceLessThen = d.edBalanceLessThen;
        strToInt(o.edTurnOffLessThen, &ok);
        if (!ok)
            o.edTurnOffLessThen = d.edTurnOffLessThen;

        o.CalcAverageDays = ini.readBool(kAdditional, QStringLiteral("CalcAverageDays"), d.CalcAverageDays);
        o.AverageDays = ini.readInteger(kAdditional, QStringLiteral("AverageDays"), d.AverageDays);
        o.CalcAverageBegin = ini.readBool(kAdditional, QStringLiteral("CalcAverageBegin"), d.CalcAverageBegin);
        o.AverageBegin = ini.readInteger(kAdditional, QStringLiteral("AverageBegin"), d.AverageBegin);
        if (o.AverageBegin < 1 || o.AverageBegin > 31)
            o.AverageBegin = 1;

        o.Periodical = ini.readBool(kConnection, QStringLiteral("Periodical"), d.Periodical);
        o.cbRefreshTime = ini.readInteger(kConnection, QStringLiteral("cbRefreshTime"), -1);
        if (o.cbRefreshTime < 0 || o.cbRefreshTime >= RefreshPeriods().size())
            o.cbRefreshTime = RefreshPeriods().size() - 1;
        o.Task = ini.readBool(kConnection, QStringLiteral("Task"), d.Task);
        for (int i = 0; i < 8; ++i) {
            o.cbTask[size_t(i)] = ini.readBool(kConnection, taskKey("cbTask_", i), false);
            o.dtTask[size_t(i)] = ReadTime(ini, kConnection, taskKey("dtTask_", i), QTime(0, 0));
        }
        o.Manual = ini.readBool(kConnection, QStringLiteral("Manual"), d.Manual);
        o.cbExecAfterRun = ini.readBool(kConnection, QStringLiteral("cbExecAfterRun"), d.cbExecAfterRun);
        o.cbAutoReRquest = ini.readBool(kConnection, QStringLiteral("cbAutoReRquest"), d.cbAutoReRquest);
        o.cbShowInnerBrowser = ini.readBool(kConnection, QStringLiteral("cbShowInnerBrowser"), d.cbShowInnerBrowser);
        o.TimeOutMinutes = ini.readInteger(kConnection, QStringLiteral("TimeOutMinutes"), d.TimeOutMinutes);

        o.rbTrayShowMinimal = ini.readBool(kPhones, QStringLiteral("rbTrayShowMinimal"), false);
        o.rbTrayShowMinutes = ini.readBool(kPhones, QStringLiteral("rbTrayShowMinutes"), false);
        o.rbTrayShowSpendBalance = ini.readBool(kPhones, QStringLiteral("rbTrayShowSpendBalance"), false);
        o.rbTrayShowInternet = ini.readBool(kPhones, QStringLiteral("rbTrayShowInternet"), false);

        o.EnableLogFile = ini.readBool(kDebug, QStringLiteral("EnableLogFile"), d.EnableLogFile);
        o.EraseLogFile = ini.readBool(kDebug, QStringLiteral("EraseLogFile"), d.EraseLogFile);
        o.RealAverageDaysCount = ini.readInteger(kHidden, QStringLiteral("RealAverageDaysCount"), d.RealAverageDaysCount);

        o.SendMail = ini.readBool(kMail, QStringLiteral("SendMail"), d.SendMail);
        o.MailAddress = ini.readString(kMail, QStringLiteral("MailAddress"), d.MailAddress);
        o.FromAddress = ini.readString(kMail, QStringLiteral("FromAddress"), d.FromAddress);
        o.SmtpServer = ini.readString(kMail, QStringLiteral("SmtpServer"), d.SmtpServer);
        o.MailAuth = ini.readBool(kMail, QStringLiteral("MailAuth"), d.MailAuth);
        o.SmtpLogin = ini.readString(kMail, QStringLiteral("SmtpLogin"));
        o.SmtpPassword = ReadSecret(ini, kMail, QStringLiteral("SmtpPassword"), codec, true);
        o.AsPlainText = ini.readBool(kMail, QStringLiteral("AsPlainText"), d.AsPlainText);
        o.AsHtml = ini.readBool(kMail, QStringLiteral("AsHtml"), d.AsHtml);
        o.AsHtmlFull = ini.readBool(kMail, QStringLiteral("AsHtmlFull"), d.AsHtmlFull);
        o.EveryRequest = ini.readBool(kMail, QStringLiteral("EveryRequest"), d.EveryRequest);
        o.rbOneDay = ini.readBool(kMail, QStringLiteral("rbOneDay"), d.rbOneDay);
        o.dtOneDay = ReadTime(ini, kMail, QStringLiteral("dtOneDay"), d.dtOneDay);
        o.SendOnlyRed = ini.readBool(kMail, QStringLiteral("SendOnlyRed"), d.SendOnlyRed);

        o.ZezeduvivoUserName = ini.readString(kZez, QStringLiteral("UserName"));
        o.ZezeduvivoPassword = ReadSecret(ini, kZez, QStringLiteral("Password"), codec);
        o.ZezeduvivoEnabled = ini.readBool(kZez, QStringLiteral("Enabled"), false);

        o.WWWShowSumm = ini.readBool(kWWW, QStringLiteral("ShowSumm"), d.WWWShowSumm);
        o.WWWPort = ini.readInteger(kWWW, QStringLiteral("Port"), d.WWWPort);
        o.WWWPassword = ReadSecret(ini, kWWW, QStringLiteral("Password"), codec);
        o.WWWEnabled = ini.readBool(kWWW, QStringLiteral("Enabled"), d.WWWEnabled);

        o.ParamSetCurrent = ini.readString(kParamSet, QStringLiteral("Current"));
        return o;
    });
}

void SaveIniFile(IniFile &target, const TOptions &o, const TPassCodec &codec)
{
    guarded("TfrmMain.SaveIniFile", [&] {
        // Written into a copy: a value refused halfway leaves every key as it was.
        IniFile ini = target;
        SaveParamSet(ini, kHint, o.columns);
        ini.writeInteger(kHint, QStringLiteral("Digits"), o.Digits);

        ini.writeBool(kMark, QStringLiteral("cbMarkIfBalance"), o.cbMarkIfBalance);
        ini.writeBool(kMark, QStringLiteral("cbMarkIfTurnOff"), o.cbMarkIfTurnOff);
        ini.writeString(kMark, QStringLiteral("edBalanceLessThen"), o.edBalanceLessThen);
        ini.writeString(kMark, QStringLiteral("edTurnOffLessThen"), o.edTurnOffLessThen);

        ini.writeString(kTray, QStringLiteral("FontName"), o.FontName);
        ini.writeString(kTray, QStringLiteral("NormalColor"), ColorToString(o.NormalColor));
        ini.writeString(kTray, QStringLiteral("SelectColor"), ColorToString(o.SelectColor));
        ini.writeBool(kTray, QStringLiteral("FontBold"), o.FontBold);
        ini.writeBool(kTray, QStringLiteral("FontAutoSize"), o.FontAutoSize);
        ini.writeString(kTray, QStringLiteral("FontSize"), o.FontSize);

        ini.writeString(kPhonesInfo, QStringLiteral("bgNormalColor"), ColorToString(o.bgNormalColor));
        ini.writeString(kPhonesInfo, QStringLiteral("bgRequestColor"), ColorToString(o.bgRequestColor));
        ini.writeString(kPhonesInfo, QStringLiteral("bgErrorColor"), ColorToString(o.bgErrorColor));
        ini.writeBool(kPhonesInfo, QStringLiteral("Show Caption"), o.ShowCaption);
        ini.writeBool(kPhonesInfo, QStringLiteral("Null is error"), o.NullIsError);
        // Read and written back: the balance table owns it.
        ini.writeBool(kPhonesInfo, QStringLiteral("ShowHelpBanner"),
                      ini.readBool(kPhonesInfo, QStringLiteral("ShowHelpBanner"), true));
        ini.writeBool(kAdditional, QStringLiteral("BanUseDataBase"), o.BanUseDataBase);
        ini.writeBool(kPhonesInfo, QStringLiteral("MTS Get Balance From First Page"), o.MtsGetBalanceFromFirstPage);
        ini.writeBool(kPhonesInfo, QStringLiteral("BeeLine GetOnlyBalance"), o.BeeLineGetOnlyBalance);

        ini.writeBool(kUpdates, QStringLiteral("AutoUpdate"), o.AutoUpdate);
        ini.writeInteger(kUpdates, QStringLiteral("AutoUpdateDays"), o.AutoUpdateDays);
        ini.writeInteger(kTrayHint, QStringLiteral("TrayHintPhones"), o.TrayHintPhones);

        ini.writeBool(kAdditional, QStringLiteral("CalcAverageDays"), o.CalcAverageDays);
        ini.writeInteger(kAdditional, QStringLiteral("AverageDays"), o.AverageDays);
        ini.writeBool(kAdditional, QStringLiteral("CalcAverageBegin"), o.CalcAverageBegin);
        ini.writeInteger(kAdditional, QStringLiteral("AverageBegin"), o.AverageBegin);

        ini.writeBool(kConnection, QStringLiteral("Periodical"), o.Periodical);
        ini.writeInteger(kConnection, QStringLiteral("cbRefreshTime"), o.cbRefreshTime);
        ini.writeBool(kConnection, QStringLiteral("Task"), o.Task);
        for (int i = 0; i < 8; ++i) {
            ini.writeBool(kConnection, taskKey("cbTask_", i), o.cbTask[size_t(i)]);
            ini.writeString(kConnection, taskKey("dtTask_", i), TimeToString(o.dtTask[size_t(i)]));
        }
        ini.writeBool(kConnection, QStringLiteral("Manual"), o.Manual);
        ini.writeBool(kConnection, QStringLiteral("cbExecAfterRun"), o.cbExecAfterRun);
        ini.writeBool(kConnection, QStringLiteral("cbAutoReRquest"), o.cbAutoReRquest);
        ini.writeBool(kConnection, QStringLiteral("cbShowInnerBrowser"), o.cbShowInnerBrowser);
        ini.writeInteger(kConnection, QStringLiteral("TimeOutMinutes"), o.TimeOutMinutes);

        ini.writeBool(kPhones, QStringLiteral("rbTrayShowMinimal"), o.rbTrayShowMinimal);
        ini.writeBool(kPhones, QStringLiteral("rbTrayShowMinutes"), o.rbTrayShowMinutes);
        ini.writeBool(kPhones, QStringLiteral("rbTrayShowSpendBalance"), o.rbTrayShowSpendBalance);
        ini.writeBool(kPhones, QStringLiteral("rbTrayShowInternet"), o.rbTrayShowInternet);

        ini.writeBool(kDebug, QStringLiteral("EnableLogFile"), ini.readBool(kDebug, QStringLiteral("EnableLogFile"), true));
        ini.writeBool(kDebug, QStringLiteral("EraseLogFile"), ini.readBool(kDebug, QStringLiteral("EraseLogFile"), true));
        ini.writeInteger(kHidden, QStringLiteral("RealAverageDaysCount"),
                         ini.readInteger(kHidden, QStringLiteral("RealAverageDaysCount"), 30));

        ini.writeBool(kMail, QStringLiteral("SendMail"), o.SendMail);
        ini.writeString(kMail, QStringLiteral("MailAddress"), o.MailAddress);
        ini.writeString(kMail, QStringLiteral("FromAddress"), o.FromAddress);
        ini.writeString(kMail, QStringLiteral("SmtpServer"), o.SmtpServer);
        ini.writeBool(kMail, QStringLiteral("MailAuth"), o.MailAuth);
        ini.writeString(kMail, QStringLiteral("SmtpLogin"), o.SmtpLogin);
        WriteSecret(ini, kMail, QStringLiteral("SmtpPassword"), o.SmtpPassword, codec, true);
        ini.writeBool(kMail, QStringLiteral("AsPlainText"), o.AsPlainText);
        ini.writeBool(kMail, QStringLiteral("AsHtml"), o.AsHtml);
        ini.writeBool(kMail, QStringLiteral("AsHtmlFull"), o.AsHtmlFull);
        ini.writeBool(kMail, QStringLiteral("EveryRequest"), o.EveryRequest);
        ini.writeBool(kMail, QStringLiteral("rbOneDay"), o.rbOneDay);
        ini.writeString(kMail, QStringLiteral("dtOneDay"), TimeToString(o.dtOneDay));
        ini.writeBool(kMail, QStringLiteral("SendOnlyRed"), o.SendOnlyRed);

        ini.writeString(kZez, QStringLiteral("UserName"), o.ZezeduvivoUserName);
        WriteSecret(ini, kZez, QStringLiteral("Password"), o.ZezeduvivoPassword, codec);
        ini.writeBool(kZez, QStringLiteral("Enabled"), o.ZezeduvivoEnabled);

        ini.writeBool(kWWW, QStringLiteral("ShowSumm"), o.WWWShowSumm);
        ini.writeInteger(kWWW, QStringLiteral("Port"), o.WWWPort);
        WriteSecret(ini, kWWW, QStringLiteral("Password"), o.WWWPassword, codec);
        ini.writeBool(kWWW, QStringLiteral("Enabled"), o.WWWEnabled);
        target = std::move(ini);
    });
}

// ---- sections of other windows ----

bool TProxyOptions::useSystemSettings() const
{
    return Proxy_Type.isEmpty() || Proxy_Type.compare(QLatin1String("IE"), Qt::CaseInsensitive) == 0;
}

bool TProxyOptions::noProxy() const { return Proxy_Type.compare(QLatin1String("NoProxy"), Qt::CaseInsensitive) == 0; }

QString TProxyOptions::manualHost() const
{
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
    m.RefreshContentAfterOpenPhoneWindow =
        ini.readBool(kAdditional, QStringLiteral("RefreshContentAfterOpenPhoneWindow"), false);
    m.UpdatesLastRequest = ReadDateTimeValue(ini, kUpdates, QStringLiteral("LastRequest"), 0);
    m.LastKnownVer = ini.readString(kUpdates, QStringLiteral("LastKnownVer"));
    m.ShowCaptchaOnlyIfInfoWindowVisible =
        ini.readBool(QStringLiteral("Captcha"), QStringLiteral("ShowCaptchaOnlyIfInfoWindowVisible"), false);
    m.NoCloseMoreThenDaysWindow = ini.readBool(QStringLiteral("Setup"), QStringLiteral("NoCloseMoreThenDaysWindow"), false);
    m.ZezeduvivoLastMessge = ini.readString(kZez, QStringLiteral("LastMessge"));
    m.PluginEditorPath = ini.readString(QStringLiteral("CreateEditPluginForm"), QStringLiteral("Path"));
    m.PluginEditorBodyHeight = ini.readInteger(QStringLiteral("CreateEditPluginForm"), QStringLiteral("Body Height"), -1);
    m.PelorinCompanyMessage = ini.readString(QStringLiteral("Pelorin"), QStringLiteral("CompanyMessage"));
    static const QRegularExpression hostSeparators(QStringLiteral("[;,]"));
    for (const QString &host : ini.readString(kConnection, QStringLiteral("TrustedCertificateHosts")).split(hostSeparators))
        if (!host.trimmed().isEmpty())
            m.TrustedCertificateHosts << host.trimmed();
    return m;
}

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
    if (stored.size() % 2 != 0)
        return false;
    QByteArray bytes;
    for (int i = 0; i < stored.size(); i += 2) {
        const QString pair = stored.mid(i, 2);
        if (!isHexDigit(pair.at(0)) || !isHexDigit(pair.at(1)))
            return false;
        const uint v = pair.toUInt(nullptr, 16);
        bytes.append(char(~quint8(v)));
    }
    *url = fromCp1251(bytes);
    return true;
}

} // namespace sdm
