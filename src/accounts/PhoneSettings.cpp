/*
 * Reads and writes the phones.ini account list and answers per-account questions from it. A load
 * splits the text into account blocks (splitBlocks) and turns each block into a TPhoneSetting
 * (readRow); blocks beyond the requested count are kept as text. A save writes each row back
 * (writeRow), followed by those kept blocks. PhoneSettings holds the rows, a change flag and a
 * record of the file's state (exists, time, size, SHA-256 of the bytes). SavePhonesInfoIfChanged
 * and ReloadIfChanged compare that record with the disk, so edits made outside the program win
 * over unsaved changes. Problems found while reading go into the load report and the error log.
 */
#include "accounts/PhoneSettings.h"

#include "accounts/Logger.h"
#include "accounts/Passw.h"
#include "util/Cp1251.h"
#include "util/SdmError.h"
#include "util/TextConv.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace sdm {
namespace {

// Every line the writer produces ends with CR LF, whatever the platform.
const QString kCrLf = QStringLiteral("\r\n");
// An AddUrl equal to this prompt text is treated as unset and is not written.
const QString kLanBPrompt = QStringLiteral("Введите URL-адрес в личный кабинет");

// The five value rules of a user-defined operator, in file order.
struct RuleRef
{
    // Forms the key names: "Balance" gives Custom_BalanceStrBefore, Custom_BalanceRegExpr and so
    // on, in both readCustom and writeCustom.
    const char *name;
    // Pointer to member, so one loop can read, write and check all five rules of a
    // TCustomOperator.
    TCustomOperatorParsing TCustomOperator::*rule;
};
const RuleRef kRules[] = {
    {"Balance", &TCustomOperator::Balance}, {"Internet", &TCustomOperator::Internet},
    {"Minutes", &TCustomOperator::Minutes}, {"Expired", &TCustomOperator::Expired},
    {"AnyStr", &TCustomOperator::AnyStr},
};

QString showInBallonText(quint8 v)
{
    // Counterpart of showInBallonValue; any value outside the three named ones is written as
    // "Balance".
    switch (v) {
    case ShowSpendBalance: return QStringLiteral("SpendBalance");
    case ShowMinutes: return QStringLiteral("Minutes");
    case ShowInternet: return QStringLiteral("Internet");
    default: return QStringLiteral("Balance");
    }
}

// Exact, case-sensitive match. Any other text, including an empty one, reads as ShowBalance, so
// "minutes" gives ShowBalance.
quint8 showInBallonValue(const QString &text)
{
    if (text == QLatin1String("Minutes"))
        return ShowMinutes;
    if (text == QLatin1String("SpendBalance"))
        return ShowSpendBalance;
    if (text == QLatin1String("Internet"))
        return ShowInternet;
    return ShowBalance;
}

bool isTrueText(const QString &v)
{
    // "True", "yes" and "1" are true. "0", "FALSE", an empty text and anything else are false.
    return v.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0
           || v.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1");
}

// A value must stay on its key's line: a line break inside it would end the key line and
// let the rest pass for keys or headers. Breaks are kept in the program's "#13#10" form.
QString oneLine(const QString &value)
{
    // Fast path: most values hold no break and come back as they are.
    if (!value.contains(QLatin1Char('\r')) && !value.contains(QLatin1Char('\n')))
        return value;
    QString v = value;
    // CR LF and a lone CR are first folded to LF, so each break becomes exactly one marker:
    // "a\r\nb\rc" gives "a#13#10b#13#10c".
    v.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return v.replace(QLatin1Char('\n'), QLatin1String("#13#10"));
}

// Prefix match on the lower-cased text, so "[PHONE] #7" and "[Phone2]" both open an account block.
bool isPhoneHeader(const QString &trimmed) { return trimmed.toLower().startsWith(QLatin1String("[phone")); }

// One account block of the file: its key lines, keyed by lower-cased name.
struct Block
{
    // Used in problem messages so that a report points at the block's place in the file.
    int firstLine = 0; // 1-based line of the header, or of the first key when it had none
    // Includes repeated keys, so a block kept as text keeps its repeats. Comments and blank lines
    // are not in it.
    QStringList lines; // key lines as they stand (trimmed), for blocks kept as text
    // Keys are lower-cased names and values are trimmed; only the first value of each key is here.
    QHash<QString, QString> values;
};

// Key lines of a block looked up without regard to case, with the problems of its values.
class BlockReader
{
public:
    // Holds a reference to the block, so a reader must not outlive it. n is the account number
    // used in messages.
    BlockReader(const Block &block, int n, QStringList *problems) : m_block(block), m_n(n), m_problems(problems) {}

    bool has(const char *key) const { return m_block.values.contains(QString::fromLatin1(key).toLower()); }
    QString text(const char *key, const QString &def = QString()) const
    {
        return m_block.values.value(QString::fromLatin1(key).toLower(), def);
    }
    // A missing key reads as "FALSE", so an absent flag is off.
    bool boolean(const char *key) const { return isTrueText(text(key, QStringLiteral("FALSE"))); }
    // When the text does not parse, the default is returned. An empty text, as from a missing key,
    // is not reported.
    int integer(const char *key, int def = 0) const
    {
        const QString v = text(key);
        bool ok = false;
        const int r = strToInt(v, &ok);
        if (ok)
            return r;
        invalid(key, v);
        return def;
    }
    double number(const char *key, double def) const
    {
        const QString v = text(key);
        bool ok = false;
        const double r = strToFloat(v, &ok);
        if (ok)
            return r;
        invalid(key, v);
        return def;
    }
    void problem(const QString &text) const
    {
        *m_problems << QStringLiteral("телефон №%1 (строка %2): %3").arg(m_n).arg(m_block.firstLine).arg(text);
    }

private:
    // Only a non-empty value that failed to parse is worth a report; a missing key is normal.
    void invalid(const char *key, const QString &value) const
    {
        if (!value.isEmpty())
            problem(QStringLiteral("значение %1 = \"%2\" не является числом, взято значение по умолчанию")
                        .arg(QLatin1String(key), value));
    }

    const Block &m_block;
    int m_n;
    QStringList *m_problems;
};

// Splits the file into account blocks. The number after "#" in a header carries no
// meaning: blocks count in file order. Beyond the file's own rule, key lines before the
// first header still become an account of their own, so they are not lost. Inside a block
// the first value of a key counts; a repeat is reported and kept only in the block's text.
// The lines of a section that is no account are reported and read into none.
std::vector<Block> splitBlocks(const QString &text, QStringList *problems)
{
    std::vector<Block> blocks;
    const QStringList lines = splitLines(text);
    // BeforeFirstHeader turns the first key line into a block of its own. InForeignSection
    // swallows lines until the next phone header.
    enum class Place { BeforeFirstHeader, InBlock, InForeignSection } place = Place::BeforeFirstHeader;
    QSet<QString> keysOfBlock;
    // A foreign section is reported once, at its header, with the number of lines it held.
    int foreignProblem = -1;
    int foreignLines = 0;
    // Appends the line count to that header's message, e.g. "[Settings]" followed by three keys
    // gives "...пропущен; его строки (3) не прочитаны". A section with no lines gets no suffix.
    const auto closeForeignSection = [&] {
        if (foreignProblem >= 0 && foreignLines > 0)
            (*problems)[foreignProblem] += QStringLiteral("; его строки (%1) не прочитаны").arg(foreignLines);
        foreignProblem = -1;
        foreignLines = 0;
    };
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        const QString t = lines.at(i).trimmed();
        // Checked before the comment and bracket tests, so a phone header always opens a new block
        // and ends any foreign section.
        if (isPhoneHeader(t)) {
            closeForeignSection();
            blocks.push_back(Block{lineNo, {}, {}});
            keysOfBlock.clear();
            place = Place::InBlock;
            continue;
        }
        // Blank lines and ';' comments are dropped everywhere, so they never reach a block's text.
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
            continue;
        // Any other line starting with '[' is reported. A stray line like "[abc" leaves the place
        // unchanged, so the keys after it stay in the current block.
        if (t.startsWith(QLatin1Char('['))) {
            *problems << QStringLiteral("строка %1: заголовок \"%2\" не является заголовком телефона и пропущен")
                             .arg(lineNo)
                             .arg(t);
            // A whole header opens a section of its own; a stray bracket line does not.
            if (t.endsWith(QLatin1Char(']'))) {
                closeForeignSection();
                foreignProblem = int(problems->size()) - 1;
                place = Place::InForeignSection;
            }
            continue;
        }
        if (place == Place::InForeignSection) {
            ++foreignLines;
            continue;
        }
        const int eq = t.indexOf(QLatin1Char('='));
        // eq > 0 rules out both a line with no '=' (eq is -1) and one that starts with '=' (eq is
        // 0); both come out as unrecognised.
        const QString key = eq > 0 ? t.left(eq).trimmed() : QString();
        if (key.isEmpty()) {
            *problems << QStringLiteral("строка %1 не распознана и пропущена").arg(lineNo);
            continue;
        }
        const QString lowerKey = key.toLower();
        if (place == Place::BeforeFirstHeader) {
            *problems << QStringLiteral(
                             "строка %1: строки до первого заголовка [Phone] прочитаны как отдельный телефон")
                             .arg(lineNo);
            // Only the first key line before any header creates this block. The place becomes
            // InBlock, so the following ones join it.
            blocks.push_back(Block{lineNo, {}, {}});
            keysOfBlock.clear();
            place = Place::InBlock;
        }
        Block &b = blocks.back();
        // The line is kept before the repeat check, so a repeated key still travels with a block
        // that is written back as text.
        b.lines << t;
        if (keysOfBlock.contains(lowerKey)) {
            *problems << QStringLiteral(
                             "строка %1: ключ %2 повторяется в блоке телефона №%3, оставлено первое значение")
                             .arg(lineNo)
                             .arg(key)
                             .arg(blocks.size());
            continue;
        }
        keysOfBlock.insert(lowerKey);
        // The value is everything after the first '=', trimmed, so "Number = a=b" stores "a=b".
        b.values.insert(lowerKey, t.mid(eq + 1).trimmed());
    }
    closeForeignSection();
    return blocks;
}

void readCustom(const BlockReader &r, TCustomOperator &c)
{
    c.URL = r.text("Custom_URL");
    c.QueryString = r.text("Custom_QueryString");
    // Any method other than the exact text "POST" means GET. A missing key defaults to POST.
    c.UseGet = r.text("Custom_RequestMethod", QStringLiteral("POST")) != QLatin1String("POST");
    for (const RuleRef &ref : kRules) {
        TCustomOperatorParsing &p = c.*(ref.rule);
        const QByteArray prefix = QByteArray("Custom_") + ref.name;
        // Likewise, any parse method other than "Strings" means a regular expression. writeCustom
        // writes "RegExpr" only for those rules and nothing for the others.
        p.IsRegExpr
            = r.text((prefix + "ParseMethod").constData(), QStringLiteral("Strings")) != QLatin1String("Strings");
        p.StrBefore = r.text((prefix + "StrBefore").constData());
        p.StrAfter = r.text((prefix + "StrAfter").constData());
        p.RegExpr = r.text((prefix + "RegExpr").constData());
        p.Enabled = r.boolean((prefix + "Enabled").constData());
    }
}

// Builds one row from a block. Problems are added to the list and never stop the row; a faulty
// value falls back to a default.
TPhoneSetting readRow(const Block &block, int n, const RegionResolver &regions, QStringList *problems)
{
    const BlockReader r(block, n, problems);
    TPhoneSetting row;
    row.Number = r.text("Number");
    row.Alias = r.text("Alias");
    const QString stored = r.text("Password");
    try {
        // An empty stored text decodes to an empty password.
        row.Password = DecodePass(stored);
    } catch (const SdmError &e) {
        // The rest of the row is sound: keep it, and keep the stored text for the next save.
        row.UndecodedPassword = stored;
        r.problem(QStringLiteral("пароль не прочитан (%1); сохранённый текст пароля оставлен без изменений")
                      .arg(e.message()));
    }
    row.Monitor = r.boolean("Monitor");
    row.TrayShow = r.boolean("TrayShow");

    QString region = r.text("Region");
    // Two old operator codes are mapped to their current ones before the code is checked.
    if (region == QStringLiteral("МСК"))
        region = QStringLiteral("МтсM");
    else if (region == QLatin1String("MgfML"))
        region = QStringLiteral("MgfM");
    // A row with nothing set keeps its empty code: given an operator, every unused row of the
    // list would be written back with one.
    const bool unused = region.isEmpty() && row.Number.isEmpty() && row.Password.isEmpty()
                        && row.UndecodedPassword.isEmpty() && row.Alias.isEmpty() && !row.Monitor && !row.TrayShow;
    // The check runs only when a resolver is given. A row that uses the custom operator is never
    // replaced, whatever the resolver says.
    if (!unused && region != QLatin1String(PhoneSettings::kCustomRegion) && regions.exists && !regions.exists(region)) {
        if (!region.isEmpty()) // an empty code is no news worth a report
            r.problem(QStringLiteral("неизвестный код оператора \"%1\" заменён на \"%2\"")
                          .arg(region, regions.firstShortName));
        // An empty code on a used row also takes the first known operator, only silently.
        region = regions.firstShortName;
    }
    row.Region = region;

    TExSetupPhone &ex = row.ExSetup;
    ex.Individual = r.boolean("Individual");
    ex.IndividAverage = r.boolean("IndividAverage");
    ex.CalcAverageDays = r.boolean("CalcAverageDays");
    ex.CalcAverageBegin = r.boolean("CalcAverageBegin");
    ex.MultDiv = r.boolean("MultDiv");
    ex.IgnoreAutoRequest = r.boolean("IgnoreAutoRequest");
    ex.IgnoreZerroIsError = r.boolean("IgnoreZerroIsError");
    ex.IgnoreForTotalSumm = r.boolean("IgnoreForTotalSumm");
    ex.IgnoreForMinBalanceInTray = r.boolean("IgnoreForMinBalanceInTray");
    ex.BalanceLessThen = r.number("BalanceLessThen", 0);
    // A missing mdConstant reads as 1, not 0.
    ex.mdConstant = r.number("mdConstant", 1);
    ex.TurnOffLessThen = r.integer("TurnOffLessThen");
    ex.AverageDays = r.integer("AverageDays");
    ex.AverageBegin = r.integer("AverageBegin");
    ex.mdOperation = r.integer("mdOperation");
    const int notChanged = r.integer("BalanceNotChangedMoreThen");
    // The value must fit the 16-bit field: 70000 or -1 is reported, and the field keeps its
    // default.
    if (notChanged >= 0 && notChanged <= 0xFFFF)
        ex.BalanceNotChangedMoreThen = quint16(notChanged);
    else
        r.problem(
            QStringLiteral("значение BalanceNotChangedMoreThen = %1 вне диапазона 0..65535, взят 0").arg(notChanged));
    ex.PauseBeforeRequest = r.integer("PauseBeforeRequest");
    ex.PhoneDescription = r.text("PhoneDescription");
    ex.Indication = r.text("Indication");
    ex.AddUrl = r.text("AddUrl");
    const QString color = r.text("IndicColor");
    bool colorOk = false;
    // The stored form is hex digits without a prefix. The '$' is added before parsing, the
    // counterpart of colorText.
    ex.IndicColor = color.isEmpty() ? 0 : strToInt(QLatin1Char('$') + color, &colorOk);
    if (!color.isEmpty() && !colorOk)
        r.problem(
            QStringLiteral("значение IndicColor = \"%1\" не является шестнадцатеричным числом, взят 0").arg(color));
    ex.ShowInBallon = showInBallonValue(r.text("ShowInBallon", QStringLiteral("Balance")));

    // Custom rules are read only for the custom operator. For other rows, Custom keeps its
    // defaults.
    if (row.Region == QLatin1String(PhoneSettings::kCustomRegion))
        readCustom(r, row.Custom);

    // A division by zero is never configured.
    if (ex.MultDiv && ex.mdOperation == 0 && ex.mdConstant == 0)
        ex.MultDiv = false;
    return row;
}

// Rebuilds a block that was not loaded. Its header is renumbered to n, the key lines keep their
// trimmed form, and a blank line ends the block as writeRow does.
QString blockText(int n, const QStringList &lines)
{
    QString out = QStringLiteral("[Phone] #%1").arg(n) + kCrLf;
    for (const QString &l : lines)
        out += l + kCrLf;
    return out + kCrLf;
}

void writeCustom(QString &out, const TCustomOperator &c)
{
    // URL, query and method are always written for a custom row; each rule writes only its
    // non-default keys.
    out += QStringLiteral("Custom_URL           = ") + oneLine(c.URL) + kCrLf;
    out += QStringLiteral("Custom_QueryString   = ") + oneLine(c.QueryString) + kCrLf;
    out += QStringLiteral("Custom_RequestMethod = ") + QLatin1String(c.UseGet ? "GET" : "POST") + kCrLf;
    for (const RuleRef &ref : kRules) {
        const TCustomOperatorParsing &p = c.*(ref.rule);
        const QString prefix = QStringLiteral("Custom_") + QLatin1String(ref.name);
        if (p.IsRegExpr)
            out += prefix + QStringLiteral("ParseMethod   = RegExpr") + kCrLf;
        if (!p.StrBefore.isEmpty())
            out += prefix + QStringLiteral("StrBefore     = ") + oneLine(p.StrBefore) + kCrLf;
        if (!p.StrAfter.isEmpty())
            out += prefix + QStringLiteral("StrAfter      = ") + oneLine(p.StrAfter) + kCrLf;
        if (!p.RegExpr.isEmpty())
            out += prefix + QStringLiteral("RegExpr       = ") + oneLine(p.RegExpr) + kCrLf;
        if (p.Enabled)
            out += prefix + QStringLiteral("Enabled       = 1") + kCrLf;
    }
}

QString colorText(qint32 color)
{
    // Six upper-case hex digits, left-padded with zeros: 255 gives "0000FF". The unsigned cast
    // makes a negative value give its 32-bit form, e.g. -1 gives "FFFFFFFF".
    return QString::number(quint32(color), 16).toUpper().rightJustified(6, QLatin1Char('0'));
}

// Every text the writer puts into the file must come back the same: a '?' in place of a
// character would change a login or password without a word.
void requireStorable(int n, const TPhoneSetting &row)
{
    // Each failure names the account and the field, e.g. "телефон №3, пароль".
    const auto check = [n](const QString &value, const QString &field) {
        requireCp1251(value, QStringLiteral("телефон №%1, %2").arg(n).arg(field));
    };
    check(row.Number, QStringLiteral("номер"));
    check(row.Password, QStringLiteral("пароль"));
    check(row.Alias, QStringLiteral("псевдоним"));
    check(row.Region, QStringLiteral("оператор"));
    check(row.ExSetup.PhoneDescription, QStringLiteral("описание"));
    check(row.ExSetup.Indication, QStringLiteral("отметка"));
    check(row.ExSetup.AddUrl, QStringLiteral("адрес личного кабинета"));
    check(row.Custom.URL, QStringLiteral("адрес запроса"));
    check(row.Custom.QueryString, QStringLiteral("строка запроса"));
    for (const RuleRef &ref : kRules) {
        const TCustomOperatorParsing &p = row.Custom.*(ref.rule);
        // The three texts of a rule are checked together, so a message names the rule, not the
        // single text.
        check(p.StrBefore + p.StrAfter + p.RegExpr, QStringLiteral("правило %1").arg(QLatin1String(ref.name)));
    }
}

QString writeRow(int n, const TPhoneSetting &row)
{
    // Called first, so a text that cannot be stored stops the whole row before any of it is built.
    requireStorable(n, row);
    const TExSetupPhone &ex = row.ExSetup;
    QString out = QStringLiteral("[Phone] #%1").arg(n) + kCrLf;
    auto line = [&out](const char *literal, const QString &value) {
        out += QString::fromUtf8(literal) + oneLine(value) + kCrLf;
    };
    auto flag = [&out](bool on, const char *literal) {
        if (on)
            out += QString::fromUtf8(literal) + kCrLf;
    };
    // Region is always written, even when empty; most other keys are written only when they differ
    // from what a missing key reads as.
    line("Region               = ", row.Region);
    flag(row.Monitor, "Monitor              = TRUE");
    flag(row.TrayShow, "TrayShow             = TRUE");
    if (!row.Alias.isEmpty())
        line("Alias                = ", row.Alias);
    if (!row.Number.isEmpty())
        line("Number               = ", row.Number);
    // A known password is encoded afresh. One that could not be decoded on load goes back exactly
    // as it was read.
    if (!row.Password.isEmpty())
        line("Password             = ", EncodePass(row.Password));
    else if (!row.UndecodedPassword.isEmpty())
        line("Password             = ", row.UndecodedPassword);
    if (row.Region == QLatin1String(PhoneSettings::kCustomRegion))
        writeCustom(out, row.Custom);
    flag(ex.Individual, "Individual           = TRUE");
    if (ex.BalanceLessThen != 0)
        line("BalanceLessThen      = ", floatToStr(ex.BalanceLessThen));
    if (ex.TurnOffLessThen != 0)
        line("TurnOffLessThen      = ", QString::number(ex.TurnOffLessThen));
    if (!ex.PhoneDescription.isEmpty())
        line("PhoneDescription     = ", ex.PhoneDescription);
    if (!ex.Indication.isEmpty())
        line("Indication           = ", ex.Indication);
    if (ex.IndicColor != 0)
        line("IndicColor           = ", colorText(ex.IndicColor));
    flag(ex.IndividAverage, "IndividAverage       = TRUE");
    flag(ex.CalcAverageDays, "CalcAverageDays      = TRUE");
    if (ex.AverageDays != 0)
        line("AverageDays          = ", QString::number(ex.AverageDays));
    flag(ex.CalcAverageBegin, "CalcAverageBegin     = TRUE");
    if (ex.AverageBegin != 0)
        line("AverageBegin         = ", QString::number(ex.AverageBegin));
    flag(ex.MultDiv, "MultDiv              = TRUE");
    flag(ex.IgnoreAutoRequest, "IgnoreAutoRequest   = TRUE");
    flag(ex.IgnoreZerroIsError, "IgnoreZerroIsError   = TRUE");
    flag(ex.IgnoreForTotalSumm, "IgnoreForTotalSumm   = TRUE");
    flag(ex.IgnoreForMinBalanceInTray, "IgnoreForMinBalanceInTray   = TRUE");
    // mdOperation, PauseBeforeRequest and ShowInBallon are written for every row, zero or not.
    line("mdOperation          = ", QString::number(ex.mdOperation));
    if (ex.mdConstant != 0)
        line("mdConstant           = ", floatToStr(ex.mdConstant));
    if (ex.BalanceNotChangedMoreThen != 0)
        line("BalanceNotChangedMoreThen           = ", QString::number(ex.BalanceNotChangedMoreThen));
    line("PauseBeforeRequest           = ", QString::number(ex.PauseBeforeRequest));
    line("ShowInBallon         = ", showInBallonText(ex.ShowInBallon));
    // The key is written as "AddURL" but read as "AddUrl"; the reader lower-cases key names, so
    // the two meet. Only the LanB operator keeps this value.
    if (row.Region == QLatin1String(PhoneSettings::kLanBRegion) && !ex.AddUrl.isEmpty() && ex.AddUrl != kLanBPrompt)
        line("AddURL               = ", ex.AddUrl);
    return out + kCrLf;
}

// A null log means the problems go only to the caller's report.
void report(const QStringList &problems, TErrorLog *errors)
{
    if (!errors)
        return;
    for (const QString &p : problems) {
        try {
            errors->AppendStringToFile(QStringLiteral("phones.ini: ") + p);
        } catch (...) {
            // The problems also come back to the caller; an unwritable Errors.txt must not
            // stop the accounts from loading.
        }
    }
}

// Reads the file and what identifies its content; false when it exists but cannot be read.
template <typename State>
bool readFileState(const QString &path, State *state, QByteArray *bytes)
{
    *state = State();
    // The state is reset first, so a false return leaves known false and every later comparison
    // treats the file as changed.
    const QFileInfo fi(path);
    state->exists = fi.exists();
    if (state->exists) {
        state->time = fi.lastModified();
        state->size = fi.size();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        *bytes = f.readAll();
        state->hash = QCryptographicHash::hash(*bytes, QCryptographicHash::Sha256);
    }
    // A missing file is a known state too: exists false, with no time, size or hash.
    state->known = true;
    return true;
}

} // namespace

void TPhoneSetting::setPassword(const QString &plain)
{
    // Checked before anything is assigned, so a refused password leaves the row as it was.
    requireCp1251(plain, QStringLiteral("пароль"));
    Password = plain;
    // Needed so that an empty new password is written as no password rather than as the old stored
    // text.
    UndecodedPassword.clear();
}

bool TCustomOperatorParsing::operator==(const TCustomOperatorParsing &o) const
{
    return Enabled == o.Enabled && IsRegExpr == o.IsRegExpr && StrBefore == o.StrBefore && StrAfter == o.StrAfter
           && RegExpr == o.RegExpr;
}

bool TCustomOperator::operator==(const TCustomOperator &o) const
{
    return URL == o.URL && QueryString == o.QueryString && UseGet == o.UseGet && Balance == o.Balance
           && Internet == o.Internet && Minutes == o.Minutes && Expired == o.Expired && AnyStr == o.AnyStr;
}

bool TExSetupPhone::operator==(const TExSetupPhone &o) const
{
    return Individual == o.Individual && BalanceLessThen == o.BalanceLessThen && TurnOffLessThen == o.TurnOffLessThen
           && PauseBeforeRequest == o.PauseBeforeRequest && PhoneDescription == o.PhoneDescription
           && Indication == o.Indication && IndicColor == o.IndicColor && IndividAverage == o.IndividAverage
           && CalcAverageDays == o.CalcAverageDays && AverageDays == o.AverageDays
           && CalcAverageBegin == o.CalcAverageBegin && AverageBegin == o.AverageBegin
           && BalanceNotChangedMoreThen == o.BalanceNotChangedMoreThen && MultDiv == o.MultDiv
           && mdOperation == o.mdOperation && mdConstant == o.mdConstant && AddUrl == o.AddUrl
           && ShowInBallon == o.ShowInBallon && IgnoreAutoRequest == o.IgnoreAutoRequest
           && IgnoreZerroIsError == o.IgnoreZerroIsError && IgnoreForTotalSumm == o.IgnoreForTotalSumm
           && IgnoreForMinBalanceInTray == o.IgnoreForMinBalanceInTray;
}

bool TPhoneSetting::operator==(const TPhoneSetting &o) const
{
    // UndecodedPassword takes part, so two rows with the same readable fields differ when one
    // still carries an undecodable stored text.
    return Number == o.Number && Password == o.Password && Alias == o.Alias && Region == o.Region
           && Monitor == o.Monitor && TrayShow == o.TrayShow && ExSetup == o.ExSetup && Custom == o.Custom
           && UndecodedPassword == o.UndecodedPassword;
}

// m_phoneCount starts at 1, so if setPhoneCount refuses the count, the object still holds a count
// of 1.
PhoneSettings::PhoneSettings(int phoneCount) : m_phoneCount(1) { setPhoneCount(phoneCount); }

void PhoneSettings::setPhoneCount(int count)
{
    IssaArray::checkIndex(count);
    m_phoneCount = count;
}

TPhoneSetting &PhoneSettings::editRow(int n)
{
    // The row is marked changed before the caller edits it, whether or not anything changes. The
    // values are not checked here; writeRow checks them at save time.
    TPhoneSetting &r = rowSlot(n);
    m_changed = true;
    return r;
}

void PhoneSettings::setRow(int n, const TPhoneSetting &value)
{
    IssaArray::checkIndex(n);
    // Checked before storing, so a refused value leaves the slot untouched and the change flag
    // unset.
    requireStorable(n, value);
    rowSlot(n) = value;
    m_changed = true;
}

TPhoneSetting &PhoneSettings::rowSlot(int n)
{
    IssaArray::checkIndex(n);
    // Rows grow on demand to index n. The loops of this file use indexes 1..count.
    if (m_rows.size() <= size_t(n))
        m_rows.resize(size_t(n) + 1);
    return m_rows[size_t(n)];
}

const TPhoneSetting &PhoneSettings::row(int n) const
{
    IssaArray::checkIndex(n);
    // Rows never stored read as one shared default row, so a read never grows the list.
    static const TPhoneSetting empty;
    return size_t(n) < m_rows.size() ? m_rows[size_t(n)] : empty;
}

void PhoneSettings::clearRows()
{
    // The list keeps its size and each row is reset. Blocks kept from the last load are dropped
    // too, so a save after this writes none of them.
    for (TPhoneSetting &r : m_rows)
        r = TPhoneSetting();
    m_unloadedBlocks.clear();
    m_changed = true;
}

void PhoneSettings::MovePhoneLine(int a, int b)
{
    guarded("TfrmSetup.MovePhoneLine", [&] {
        rowSlot(qMax(a, b)); // checks both indexes and grows the rows to cover them
        rowSlot(qMin(a, b));
        const auto at = [this](int n) { return m_rows.begin() + n; };
        // Moves one row and shifts the rows between by one place. With a = 5 and b = 2, row 5
        // lands in slot 2 and rows 2..4 move to 3..5; with a = 2 and b = 5, row 2 lands in slot 5
        // and rows 3..5 move up.
        if (a > b)
            std::rotate(at(b), at(a), at(a + 1));
        else if (a < b)
            std::rotate(at(a), at(a + 1), at(b + 1));
        if (a != b)
            m_changed = true;
    });
}

QString PhoneSettings::UserPhone(int n) const
{
    // A row never stored gives an empty number, through the shared default row.
    return guarded("common.UserPhone", [&] { return row(n).Number; });
}

QString PhoneSettings::Password(int n) const
{
    return guarded("common.Password", [&] { return row(n).Password; });
}

QString PhoneSettings::Alias(int n) const
{
    return guarded("common.Alias", [&] { return row(n).Alias; });
}

bool PhoneSettings::MonitorPhoneEnabled(int n) const
{
    return guarded("TfrmSetup.MonitorPhoneEnabled", [&] { return row(n).Monitor; });
}

PhonesLoadReport PhoneSettings::LoadPhonesInfoFromIni(const QString &fileName, int count, const RegionResolver &regions,
                                                      TErrorLog *errors)
{
    return guarded("TfrmSetup.LoadPhonesInfoFromIni", [&] {
        m_fileName = fileName;
        // Cleared before the read, so when the read throws, the state stays unknown and
        // SavePhonesInfoIfChanged reloads rather than overwrites.
        m_fileState = FileState();
        FileState state;
        QByteArray bytes;
        if (!readFileState(fileName, &state, &bytes))
            throw SdmError(QStringLiteral("Не удалось прочитать файл %1").arg(fileName));
        PhonesLoadReport rep;
        // A missing file leaves the rows as they were and records the file as absent.
        if (state.exists) {
            rep = LoadPhonesInfoFromText(decodeTextFile(bytes), count, regions, errors);
            rep.fileExists = true;
        }
        m_fileState = state;
        return rep;
    });
}

PhonesLoadReport PhoneSettings::LoadPhonesInfoFromText(const QString &text, int count, const RegionResolver &regions,
                                                       TErrorLog *errors)
{
    // The count is validated before anything is cleared, so a refused count leaves the rows
    // intact.
    IssaArray::checkIndex(count);
    PhonesLoadReport rep;
    rep.fileExists = true;
    const std::vector<Block> blocks = splitBlocks(text, &rep.problems);
    // Rows are reset before filling, so accounts absent from the text come out empty rather than
    // keeping old values.
    clearRows();
    for (int n = 1; n <= int(blocks.size()); ++n) {
        const Block &b = blocks[size_t(n - 1)];
        // With count 10 and 12 blocks, blocks 11 and 12 are kept as text under those numbers and
        // written back after the rows.
        if (n > count) {
            m_unloadedBlocks.insert(n, blockText(n, b.lines));
            continue;
        }
        rowSlot(n) = guarded("TfrmSetup.ReadPhoneLine", [&] { return readRow(b, n, regions, &rep.problems); });
        ++rep.blocksRead;
    }
    if (!m_unloadedBlocks.isEmpty())
        rep.problems << QStringLiteral("телефонов в файле %1, используется %2; остальные не загружены и сохраняются "
                                       "в файле без изменений")
                            .arg(blocks.size())
                            .arg(count);
    // Reset after clearRows and the row writes, which all set the flag; a fresh load counts as
    // unchanged.
    m_changed = false;
    report(rep.problems, errors);
    return rep;
}

QString PhoneSettings::PhoneBlockText(int n) const
{
    // A row never stored is written as a block of defaults under its number.
    return guarded("TfrmSetup.WritePhoneLine", [&] { return writeRow(n, row(n)); });
}

QString PhoneSettings::PhonesInfoText(int count) const
{
    IssaArray::checkIndex(count);
    QString out;
    for (int n = 1; n <= count; ++n)
        out += PhoneBlockText(n);
    // Blocks a load left out (beyond its count) ride along unchanged.
    for (auto it = m_unloadedBlocks.constBegin(); it != m_unloadedBlocks.constEnd(); ++it) {
        // A kept block whose number now falls within count is not written from this text; its slot
        // is written from the row.
        if (it.key() > count)
            out += it.value();
    }
    return out;
}

void PhoneSettings::SavePhonesInfoToIni(const QString &fileName, int count)
{
    guarded("TfrmSetup.SavePhonesInfoToIni", [&] {
        const QString text = PhonesInfoText(count);
        // The file is written in full even when nothing changed.
        writeExactTextFileAtomic(fileName, text, FileAccess::Private);
        // Saving to a different file leaves the recorded state and the change flag as they were.
        if (fileName != m_fileName)
            return;
        // What was written is what the next comparison with the disk starts from. Time and
        // size stay unknown: an edit right after the write must not pass for it, so the next
        // round compares the content once.
        m_fileState = FileState();
        m_fileState.known = true;
        m_fileState.exists = true;
        // The hash is taken over the cp1251 bytes of the text. It matches the disk only as long as
        // the file is stored in cp1251.
        m_fileState.hash = QCryptographicHash::hash(toCp1251(text), QCryptographicHash::Sha256);
        m_changed = false;
    });
}

bool PhoneSettings::diskDiffersFromFileState() const
{
    FileState now;
    QByteArray bytes;
    // A file that cannot be read counts as changed: it is not replaced unseen.
    if (!readFileState(m_fileName, &now, &bytes) || !m_fileState.known)
        return true;
    // Time and size are not compared here; only presence and content count.
    return now.exists != m_fileState.exists || now.hash != m_fileState.hash;
}

bool PhoneSettings::SavePhonesInfoIfChanged(const RegionResolver &regions, TErrorLog *errors)
{
    // Nothing is written until a load has named a file.
    if (!m_changed || m_fileName.isEmpty())
        return false;
    if (diskDiffersFromFileState()) {
        // Hand edits are the only way to add accounts without the settings window: the
        // file on disk wins over what the program changed since it read the file.
        report({QStringLiteral("файл изменён вне программы после чтения; он прочитан заново, изменения списка "
                               "телефонов в программе не записаны")},
               errors);
        // The reload discards the program's unsaved changes and the false return tells the caller
        // nothing was written.
        LoadPhonesInfoFromIni(m_fileName, m_phoneCount, regions, errors);
        return false;
    }
    SavePhonesInfoToIni(m_fileName, m_phoneCount);
    return true;
}

bool PhoneSettings::ReloadIfChanged(const RegionResolver &regions, TErrorLog *errors)
{
    if (m_fileName.isEmpty())
        return false;
    const QFileInfo fi(m_fileName);
    // Fast path: when presence, time and size all match the record, the file is not read. After
    // SavePhonesInfoToIni, time and size are unknown, so this test fails once.
    if (m_fileState.known && fi.exists() == m_fileState.exists
        && (!fi.exists() || (fi.lastModified() == m_fileState.time && fi.size() == m_fileState.size)))
        return false;
    // The time moved, but a copy or a touch leaves the content, and unsaved changes of the
    // program with it.
    FileState now;
    QByteArray bytes;
    // Same content under a new time: the new state is adopted, so the next call takes the fast
    // path again, and the change flag is kept.
    if (m_fileState.known && m_fileState.exists && readFileState(m_fileName, &now, &bytes) && now.exists
        && now.hash == m_fileState.hash) {
        m_fileState = now;
        return false;
    }
    // Any other case, including an unknown state or a file that appeared or vanished, reloads and
    // drops unsaved changes.
    LoadPhonesInfoFromIni(m_fileName, m_phoneCount, regions, errors);
    return true;
}

double PhoneSettings::AlarmBalance(int n, const GlobalMarkOptions &marks) const
{
    return guarded("TfrmSetup.AlarmBalance", [&] {
        const TExSetupPhone &ex = row(n).ExSetup;
        // A per-account setting takes its own threshold even when it is 0. Without it, the global
        // one applies only when global marking is on.
        if (ex.Individual)
            return ex.BalanceLessThen;
        // kNoNumber stands for no threshold; NeedMarkBalance checks for it before comparing.
        return marks.markIfBalance ? marks.balanceLessThen : double(kNoNumber);
    });
}

int PhoneSettings::GetAlarmTurnOff(int n, const GlobalMarkOptions &marks) const
{
    return guarded("TfrmSetup.GetAlarmTurnOff", [&] {
        const TExSetupPhone &ex = row(n).ExSetup;
        if (ex.Individual)
            return int(ex.TurnOffLessThen);
        return marks.markIfTurnOff ? marks.turnOffLessThen : kNoNumber;
    });
}

bool PhoneSettings::NeedMarkBalance(int n, const TIssa &issa, const GlobalMarkOptions &marks) const
{
    return guarded("TfrmSetup.NeedMarkBalance", [&] {
        const double threshold = AlarmBalance(n, marks);
        // The threshold is turned into Money first, so the comparison is made in the balance's own
        // type; a balance equal to the threshold is marked.
        return threshold != double(kNoNumber) && issa.Balance <= Money::fromDouble(threshold);
    });
}

bool PhoneSettings::NeedMarkTurnOff(int n, const TIssa &issa, const GlobalMarkOptions &marks) const
{
    return guarded("TfrmSetup.NeedMarkTurnOff", [&] {
        const int days = GetAlarmTurnOff(n, marks);
        if (days == kNoNumber)
            return false;
        // Zero day counts are skipped. With 5 days set, TurnOff 3 marks, and TurnOff 0 with
        // CalcTurnOff 7 does not.
        return (issa.TurnOff != 0 && issa.TurnOff <= days) || (issa.CalcTurnOff != 0 && issa.CalcTurnOff <= days);
    });
}

bool PhoneSettings::NeedMark(int n, const TIssa &issa, const GlobalMarkOptions &marks) const
{
    return NeedMarkBalance(n, issa, marks) || NeedMarkTurnOff(n, issa, marks);
}

int PhoneSettings::AverageDaysForPhone(int n, const GlobalAverageOptions &global, const QDate &today) const
{
    return guarded("TfrmSetup.AverageDaysForPhone", [&] {
        const TExSetupPhone &ex = row(n).ExSetup;
        // Per account: either the fixed day count or the days since its own start day of the
        // month.
        if (ex.IndividAverage)
            return ex.CalcAverageDays ? int(ex.AverageDays) : DaysSinceMonthDay(ex.AverageBegin, today);
        if (global.calcAverageDays)
            return global.averageDays <= 0 ? 30 : global.averageDays;
        // A start day outside 1..31 counts from the 1st: with 0, on the 15th, the result is 15.
        const int begin = global.averageBegin <= 0 || global.averageBegin >= 32 ? 1 : global.averageBegin;
        return DaysSinceMonthDay(begin, today);
    });
}

QString FormatPhone(const QString &s)
{
    QString c = s;
    // Country prefixes are stripped step by step: "+79161234567" loses the '+', then the '7',
    // leaving "9161234567", which formats as "(916) 123-4567".
    if (c.size() == 12 && c.startsWith(QLatin1Char('+')))
        c.remove(0, 1);
    if (c.size() == 11 && (c.startsWith(QLatin1Char('7')) || c.startsWith(QLatin1Char('8'))))
        c.remove(0, 1);
    static const QRegularExpression tenDigits(QStringLiteral("^\\d{10}$"));
    if (tenDigits.match(c).hasMatch())
        return QStringLiteral("(%1) %2-%3%4").arg(c.mid(0, 3), c.mid(3, 3), c.mid(6, 2), c.mid(8, 2));
    // A 12-digit number starting 375 gets its own layout: "375291234567" gives "(375 29)
    // 123-4567". Anything else comes back unchanged.
    if (c.startsWith(QLatin1String("375")) && c.size() == 12)
        return QStringLiteral("(%1 %2) %3-%4%5").arg(c.mid(0, 3), c.mid(3, 2), c.mid(5, 3), c.mid(8, 2), c.mid(10, 2));
    return s;
}

QString PhoneAliasEx(const TIssa &issa)
{
    // Falls back from the alias to the trimmed user name, then to the trimmed phone number.
    if (!issa.Alias.isEmpty())
        return issa.Alias;
    const QString user = issa.UserName.trimmed();
    return user.isEmpty() ? issa.PhoneNumber.trimmed() : user;
}

QString PhoneHumanInfo(const TIssa &issa)
{
    // The real number is preferred; the stored number is used when it is blank.
    QString number = issa.PhoneReal.trimmed();
    if (number.isEmpty())
        number = issa.PhoneNumber.trimmed();
    number = FormatPhone(number);
    if (issa.Alias.isEmpty())
        return number;
    return QStringLiteral("%1 (%2)").arg(number, issa.Alias);
}

int DaysSinceMonthDay(int monthDay, const QDate &today)
{
    const int d = today.day();
    // Counts today itself: the 10th with start day 5 gives 6.
    if (d >= monthDay)
        return d - monthDay + 1;
    const int m = today.addMonths(-1).daysInMonth();
    // Before the start day, the days after it in the previous month are added. On 3 March with
    // start day 20, February's 28 days give 3 + 8 = 11. When the start day is not below that
    // month's length, only d is returned: day 31 in that case gives 3.
    return d + (monthDay < m ? m - monthDay : 0);
}

} // namespace sdm
