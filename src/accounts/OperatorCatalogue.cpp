/*
 * Builds the catalogue of operators the program can query and answers lookups by short name. There
 * are three sources: built-in entries made from host names (m_static, with the edition list
 * m_edition copied from it), plugin operators read from Operators.ini (m_plugins), and sections of
 * servers.ini, which is written from an embedded resource (m_servers). GetIssaUrlByShortName and
 * ShortNameExists search these sources in that order, and the first match wins. Call
 * unical_ChangeStaticOperators, LoadPluginOperators and PrepareServersIni (or setServersIniText)
 * before any lookup; until then each source is empty and is skipped.
 */
#include "accounts/OperatorCatalogue.h"

#include "util/Cp1251.h"
#include "util/SdmError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

// Resources of a static library must be registered by name from the global namespace.
static void initSaldomirResources() { Q_INIT_RESOURCE(resources); }

namespace sdm {

// Both file names are joined onto the working directory that callers pass in.
const QString TOperatorCatalogue::kServersIni = QStringLiteral("servers.ini");
const QString TOperatorCatalogue::kOperatorsIni = QStringLiteral("Operators.ini");

namespace {

// Colors shared by several entries below; entries with a color of their own give it inline.
constexpr TColor kMagenta = 0xFF00FF;
constexpr TColor kOrange = 0x4080FF;
constexpr TColor kGreen = 0x339900;

// entry() sets kHintPhone on every entry, and the MegaFon entries replace it with kHintMegafon.
const QString kHintPhone = QStringLiteral("hint_title_Phone");
const QString kHintMegafon = QStringLiteral("hint_title_Megafon");
// Shared by the three MTS entries.
const QString kMtsLengthHint
    = QStringLiteral("Номер телефона должен содержать 10 цифр с указанием кода: 495, 916, 917 и т.д.");

// The servers.ini keys copied into an entry, besides GoToIssa.
const char *const kServerKeys[]
    = {"LoginURL", "LoginStr", "LoginName", "PasswName", "SMS_URL", "PhoneRegExpr", "SMS_Number", "DetailMethod"};

// Every short-name match in this file goes through this, so "mgflk" finds "MgfLK".
bool sameText(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Separator sections have no ShortName: an empty code must not land on one.
bool sectionMatches(const IniFile &ini, const QString &section, const QString &code)
{
    // The match is made on the ShortName key, not on the section name; GetIssaUrlByShortName uses
    // the section name as the LongName.
    const QString shortName = ini.readString(section, QStringLiteral("ShortName"));
    return !shortName.isEmpty() && sameText(shortName, code);
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a short write or
// a failed commit leaves any existing file untouched and returns false.
bool writeFileAtomic(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

// Fills the fields every entry has; every other field keeps its TIssaUrlInfo default.
TIssaUrlInfo entry(const QString &shortName, const QString &longName, TColor color, const QString &loginUrl)
{
    TIssaUrlInfo e;
    e.ShortName = shortName;
    e.LongName = longName;
    e.Color = color;
    e.LoginURL = loginUrl;
    e.HintPicture = kHintPhone;
    return e;
}

} // namespace

// Compares all five fields, Enabled included.
bool TGoToIssaRec::operator==(const TGoToIssaRec &o) const
{
    return Enabled == o.Enabled && URL == o.URL && LoginField == o.LoginField && PasswordField == o.PasswordField
           && Script == o.Script;
}

// Splits the text into parts separated by whitespace. A part that starts with a quote runs to its
// closing quote and may hold spaces, and a doubled quote inside it stands for one quote. For
// example, `u l p "a ""b"""` gives u, l, p and a "b". Exactly four parts give an enabled record in
// URL, login field, password field, script order.
TGoToIssaRec ParseGoToIssa(const QString &text)
{
    QStringList parts;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        // Every character at or below a space, control characters included, separates parts.
        while (i < n && text.at(i).unicode() <= ' ')
            ++i;
        if (i >= n)
            break;
        QString part;
        // A quote with no closing quote makes the part run to the end of the text.
        if (text.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text.at(i) == QLatin1Char('"')) {
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) { // doubled quote
                        part += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                part += text.at(i++);
            }
        } else {
            // A quote inside an unquoted part is kept as a literal character.
            while (i < n && text.at(i).unicode() > ' ')
                part += text.at(i++);
        }
        parts << part;
    }
    TGoToIssaRec r;
    // Any other count, empty text included, gives the default record.
    if (parts.size() != 4)
        return r;
    r.Enabled = true;
    r.URL = parts.at(0);
    r.LoginField = parts.at(1);
    r.PasswordField = parts.at(2);
    r.Script = parts.at(3);
    return r;
}

// A drive-letter form such as "C:x" counts as absolute on every platform. A leading slash counts
// only off Windows, so on Windows "/x" is joined onto the base directory.
bool IsAbsolutePluginPath(const QString &path)
{
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':'))
        return true;
#ifndef Q_OS_WIN
    if (path.startsWith(QLatin1Char('/')))
        return true;
#endif
    return false;
}

// Example: "plugins/a.dll" with baseDir "C:/W" gives "C:/W/plugins/a.dll"; "D:/p.dll" is returned
// as it is.
QString ResolvePluginPath(const QString &path, const QString &baseDir)
{
    return IsAbsolutePluginPath(path) ? path : QDir(baseDir).filePath(path);
}

// Reads Operator_0, Operator_1 and so on up to the first missing number, so a gap ends the list:
// Operator_2 is never read when Operator_1 is absent. Incomplete sections and those whose resolved
// path is not an existing regular file are skipped without ending the loop. Path is kept as
// written, not resolved.
std::vector<TPluginOperator> ReadOperatorsIni(const IniFile &ini, const QString &workDir)
{
    std::vector<TPluginOperator> out;
    for (int i = 0;; ++i) {
        const QString section = QStringLiteral("Operator_") + QString::number(i);
        if (!ini.sectionExists(section))
            break;
        TPluginOperator op;
        op.Name = ini.readString(section, QStringLiteral("Name"));
        op.Path = ini.readString(section, QStringLiteral("Path"));
        op.ShortName = ini.readString(section, QStringLiteral("ShortName"));
        if (op.Name.isEmpty() || op.Path.isEmpty() || op.ShortName.isEmpty())
            continue;
        if (!QFileInfo(ResolvePluginPath(op.Path, workDir)).isFile())
            continue;
        out.push_back(op);
    }
    return out;
}

// Numbers the sections from 0 in vector order, so ReadOperatorsIni reads them back without a gap.
// An operator with an empty ShortName is written without that key, and ReadOperatorsIni skips it
// on reading.
void SaveOperatorsIni(const QString &workDir, const std::vector<TPluginOperator> &ops)
{
    const QString fileName = QDir(workDir).filePath(TOperatorCatalogue::kOperatorsIni);
    // Filled before the old file goes, so that a value that cannot be stored leaves it.
    IniFile ini(fileName);
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const QString section = QStringLiteral("Operator_") + QString::number(i);
        ini.writeString(section, QStringLiteral("Name"), ops[i].Name);
        ini.writeString(section, QStringLiteral("Path"), ops[i].Path);
        if (!ops[i].ShortName.isEmpty())
            ini.writeString(section, QStringLiteral("ShortName"), ops[i].ShortName);
    }
    // If removal fails, the old file stays and nothing new is written.
    if (QFile::exists(fileName) && !QFile::remove(fileName))
        throw SdmError(QStringLiteral("не удалось удалить ") + fileName);
    // With an empty list the file is only removed, and nothing is written.
    if (!ops.empty())
        ini.flush();
}

// On Windows the path is fixed and ignores workDir; elsewhere it is debug.flg in workDir. If this
// file exists, PrepareServersIni keeps an existing servers.ini instead of overwriting it.
QString DebugFlagPath(const QString &workDir)
{
#ifdef Q_OS_WIN
    Q_UNUSED(workDir);
    return QStringLiteral("c:\\debug.flg");
#else
    return QDir(workDir).filePath(QStringLiteral("debug.flg"));
#endif
}

// Registers the resources before opening the file, since a static library's resources cannot be
// found until registered. The bytes are returned undecoded; PrepareServersIni decodes them as
// cp1251. A missing resource raises SdmError, which PrepareServersIni catches.
QByteArray BuiltInServersIni()
{
    initSaldomirResources();
    QFile f(QStringLiteral(":/files/Servers_ini"));
    if (!f.open(QIODevice::ReadOnly))
        throw SdmError(QStringLiteral("UnicalNames.BuiltInServersIni -- > the built-in servers.ini is missing"));
    return f.readAll();
}

// Order matters: unical_ChangeStaticOperators offers the first eight entries as edition 0, so
// built-in entries added later must go after them. The later entries are still found by
// staticOperator.
std::vector<TIssaUrlInfo> SetupStaticOperators(const OperatorHosts &h)
{
    return guarded("UnicalNames.SetupStaticOperators", [&] {
        const QString mtsLogin = h.value(QStringLiteral("HostMtsLogin"));
        const QString mtsCabinet = h.value(QStringLiteral("HostMtsLK")) + QLatin1Char('/');
        // Login host + "/amserver/UI/Login?goto=" + cabinet host + "/"; this is the LoginURL of
        // two MTS entries and the first address in scriptMts.
        const QString mtsSso = mtsLogin + QStringLiteral("/amserver/UI/Login?goto=") + mtsCabinet;
        const QString beeLogout = h.value(QStringLiteral("HostBeeLK")) + QStringLiteral("/c/logout.xhtml");
        const QString skypeLogin = h.value(QStringLiteral("HostSkypeLogin")) + QStringLiteral("/login");
        const QString skyService = h.value(QStringLiteral("HostSkylinkService"));

        // The scripts keep <%LOGIN%> and <%PASSWORD%> as literal text in the strings built here.
        const QString scriptMts = QStringLiteral("document.location=\"") + mtsSso + QStringLiteral("\";")
                                  + QStringLiteral("WaitBrowser(20000);sleep(3000);"
                                                   "document.getElementById(\"phone\").value=\"<%LOGIN%>\";"
                                                   "document.forms.Login.IDToken1.value=\"<%LOGIN%>\";"
                                                   "document.forms.Login.IDToken2.value=\"<%PASSWORD%>\";"
                                                   "document.forms.Login.submit();");
        const QString scriptTele2
            = QStringLiteral("document.location=\"") + h.value(QStringLiteral("HostTele2Login"))
              + QStringLiteral("/ssotele2/wap/auth\";WaitBrowser(20000);"
                               "document.getElementById(\"pNumber\").value=\"<%LOGIN%>\";"
                               "document.getElementById(\"pass\").value=\"<%PASSWORD%>\";"
                               "document.getElementById(\"pass\").form.submit();WaitBrowser(20000);"
                               "document.location=\"")
              + h.value(QStringLiteral("HostTele2LK")) + QStringLiteral("/home\";");
        const QString scriptMegafon
            = QStringLiteral("document.location=\"") + h.value(QStringLiteral("HostMgfLK"))
              + QStringLiteral("/logout/\";WaitBrowser(20000);"
                               "document.forms[0].getElementsByTagName(\"input\")[1].value=\"<%LOGIN%>\";"
                               "document.forms[0].getElementsByTagName(\"input\")[2].value=\"<%PASSWORD%>\";"
                               "document.forms[0].submit();");
        const QString scriptBeeline
            = QStringLiteral("document.location=\"") + beeLogout
              + QStringLiteral("\";WaitBrowser(20000);sleep(1000);"
                               "document.getElementById(\"loginFormB2C:loginForm:login\").value=\"<%LOGIN%>\";"
                               "document.getElementById(\"loginFormB2C:loginForm:password\").value=\"<%PASSWORD%>\";"
                               "document.getElementById(\"loginFormB2C:loginForm:loginButton\").click();");

        std::vector<TIssaUrlInfo> list;
        // The returned reference points into list and is valid only until the next push_back may
        // reallocate, so each block finishes editing e before the next add.
        auto add = [&list](TIssaUrlInfo e) -> TIssaUrlInfo & {
            list.push_back(std::move(e));
            return list.back();
        };

        // The eight entries of edition 0, in its order.
        {
            TIssaUrlInfo &e = add(
                entry(QStringLiteral("МтсЛК"), QStringLiteral("МТС: Все регионы (Личный кабинет)"), kMagenta, mtsSso));
            e.LoginName = QStringLiteral("IDToken1");
            e.PasswName = QStringLiteral("IDToken2");
            e.PhoneLengthHint = kMtsLengthHint;
            e.LoginScript = scriptMts;
            e.SMS_URL = h.value(QStringLiteral("SmsMts"));
        }
        {
            TIssaUrlInfo &e = add(entry(QStringLiteral("МтсM"), QStringLiteral("МТС: Все регионы (Интернет-помощник)"),
                                        kMagenta, h.value(QStringLiteral("HostMtsIP")) + QStringLiteral("/selfcare/")));
            e.LoginName = QStringLiteral("phoneNumberEdit");
            e.PasswName = QStringLiteral("passwordEdit");
            e.PhoneLengthHint = kMtsLengthHint;
            e.LoginScript = scriptMts;
            e.SMS_URL = h.value(QStringLiteral("SmsMts"));
        }
        {
            TIssaUrlInfo &e
                = add(entry(QStringLiteral("МтсLkIp"),
                            QStringLiteral("МТС: Все регионы (ЛК + ИП): самая полная информация"), kMagenta, mtsSso));
            e.LoginName = QStringLiteral("IDToken1");
            e.PasswName = QStringLiteral("IDToken2");
            e.PhoneLengthHint = kMtsLengthHint;
            e.LoginScript = scriptMts;
            e.SMS_URL = h.value(QStringLiteral("SmsMts"));
        }
        {
            TIssaUrlInfo &e = add(entry(QStringLiteral("BeeNew"), QStringLiteral("Билайн"), kOrange, beeLogout));
            e.LoginScript = scriptBeeline;
            e.SMS_URL = h.value(QStringLiteral("SmsBeeline"));
        }
        // Makes two MegaFon entries that differ only in code and name.
        for (const auto &[code, name] :
             {std::pair<QString, QString>{QStringLiteral("MgfLK"),
                                          QStringLiteral("Мегафон: Все регионы (Личный кабинет)")},
              {QStringLiteral("MgfM2"), QStringLiteral("Мегафон: Москва (быстрее, чем Личный кабинет)")}}) {
            // The engine's MegaFon procedures do not use the address.
            TIssaUrlInfo &e = add(entry(code, name, kGreen, QStringLiteral("XXXXXXXXX")));
            e.HintPicture = kHintMegafon;
            e.LoginScript = scriptMegafon;
            e.SMS_URL = h.value(QStringLiteral("SmsMegafon"));
        }
        {
            TIssaUrlInfo &e = add(entry(QStringLiteral("TELE2"), QStringLiteral("TELE-2"), kOrange,
                                        h.value(QStringLiteral("HostTele2LK")) + QStringLiteral("/sso/logout")));
            e.LoginScript = scriptTele2;
            e.SMS_URL = h.value(QStringLiteral("SmsTele2"));
        }
        {
            TIssaUrlInfo &e = add(entry(QStringLiteral("SKYPE"), QStringLiteral("Skype"), kGreen, skypeLogin));
            e.Description = QStringLiteral("Оператор IP-телефонии Skype");
            // Skype is the only built-in entry with a GoToIssa record: enabled, the login page as
            // URL, and a script that submits the form.
            e.GoToIssa = TGoToIssaRec{true, skypeLogin, QStringLiteral("username"), QStringLiteral("password"),
                                      QStringLiteral("document.all.password.form.submit()")};
            e.SMS_URL = h.value(QStringLiteral("SmsSkype"));
        }

        // The entries of the branded editions, also looked up by name in the query engine.
        {
            TIssaUrlInfo &e = add(entry(QStringLiteral("MgfAll"), QStringLiteral("Мегафон: Все регионы"), kGreen,
                                        h.value(QStringLiteral("MgfBalanceWidget"))));
            e.HintPicture = kHintMegafon;
            e.SMS_URL = h.value(QStringLiteral("SmsMegafon"));
        }
        {
            TIssaUrlInfo &e
                = add(entry(QStringLiteral("MgfML"), QStringLiteral("Мегафон-Москва: Лайт "), kGreen,
                            h.value(QStringLiteral("HostMgfMoscowGuide")) + QStringLiteral("/SCWWW/ACCOUNT_LIGHT")));
            e.HintPicture = kHintMegafon;
            e.SMS_URL = h.value(QStringLiteral("SmsMegafon"));
        }
        // LANBilling: the address is the account's own (AddUrl).
        add(entry(QStringLiteral("LanB"), QStringLiteral("LANBilling"), 0x000000, QString()));
        {
            TIssaUrlInfo &e = add(entry(QStringLiteral("AltPh"), QStringLiteral("Альтерфон"), 0x800000,
                                        h.value(QStringLiteral("HostAlterfon")) + QStringLiteral("/login.php")));
            e.LoginName = QStringLiteral("user");
            e.PasswName = QStringLiteral("pswd");
        }
        {
            TIssaUrlInfo &e
                = add(entry(QStringLiteral("MgfKV"), QStringLiteral("Мегафон-Кавказ"), kGreen,
                            h.value(QStringLiteral("HostMgfKavkazGuide")) + QStringLiteral("/ROBOTS/SC_TRAY_INFO")));
            e.HintPicture = kHintMegafon;
        }
        {
            TIssaUrlInfo &e
                = add(entry(QStringLiteral("iFon"), QStringLiteral("Мегафон: Северо-Запад (вариант 1)"), kGreen,
                            h.value(QStringLiteral("HostMgfNWGuide")) + QStringLiteral("/ROBOTS/SC_TRAY_INFO")));
            e.HintPicture = kHintMegafon;
        }
        {
            TIssaUrlInfo &e
                = add(entry(QStringLiteral("iFon2"), QStringLiteral("Мегафон: Северо-Запад (вариант 2)"), kGreen,
                            h.value(QStringLiteral("HostMgfNWGuide")) + QStringLiteral("/WIDGET_INFO/GET_INFO")));
            e.HintPicture = kHintMegafon;
        }
        add(entry(QStringLiteral("BeeС"), QStringLiteral("Билайн: Корпоративный"), kOrange,
                  h.value(QStringLiteral("HostBeeCorp")) + QStringLiteral("/vip/loginPage.jsp")));
        {
            TIssaUrlInfo &e = add(entry(QStringLiteral("СонM"), QStringLiteral("Сонет: Москва"), kMagenta,
                                        h.value(QStringLiteral("HostSonet")) + QStringLiteral("/issa/login")));
            e.LoginStr = QStringLiteral("login=<%PhoneNumber%>&password=<%Password%>");
        }
        {
            TIssaUrlInfo &e = add(entry(QStringLiteral("ШГСМ"), QStringLiteral("СМАРТС: Шупашкар-GSM"), 0x808000,
                                        h.value(QStringLiteral("HostShupashkarGsm")) + QStringLiteral("/index.phtml")));
            e.LoginName = QStringLiteral("mobnum");
            e.PasswName = QStringLiteral("Password");
        }
        {
            TIssaUrlInfo &e = add(entry(QStringLiteral("ЯрGSM"), QStringLiteral("СМАРТС: Ярославль-GSM"), 0x808000,
                                        h.value(QStringLiteral("HostYarGsm")) + QStringLiteral("/index.phtml")));
            e.LoginName = QStringLiteral("mobnum");
            e.PasswName = QStringLiteral("Password");
        }
        add(entry(QStringLiteral("SkyM"), QStringLiteral("Скайлинк: Москва"), 0x0080FF,
                  skyService + QStringLiteral("/login_form.aspx")));
        add(entry(QStringLiteral("SkyM2"), QStringLiteral("Скайлинк: Москва (личный кабинет)"), 0x0080FF,
                  h.value(QStringLiteral("HostSkylinkLK")) + QLatin1Char('/')));
        add(entry(QStringLiteral("SkyP"), QStringLiteral("Скайлинк: Санкт-Петербург (личный кабинет)"), 0x0080FF,
                  h.value(QStringLiteral("HostSkylinkLK")) + QStringLiteral("/spb/")));
        add(entry(QStringLiteral("SkyP2"), QStringLiteral("Скайлинк: Санкт-Петербург (вариант 2)"), 0x0080FF,
                  skyService + QStringLiteral("/spb/login_form.aspx")));
        add(entry(QStringLiteral("SkyE"), QStringLiteral("Скайлинк: Екатеринбург"), 0x0080FF,
                  h.value(QStringLiteral("HostSkylinkEkb")) + QStringLiteral("/login_form.aspx")));
        return list;
    });
}

// ---- the catalogue ----

TOperatorCatalogue::TOperatorCatalogue(OperatorHosts hosts) : m_hosts(std::move(hosts)) {}

// Rebuilds m_static from m_hosts and copies its first eight entries into m_edition, so a change of
// hosts takes effect only after this call.
void TOperatorCatalogue::unical_ChangeStaticOperators()
{
    guarded("UnicalNames.unical_ChangeStaticOperators", [&] {
        m_static = SetupStaticOperators(m_hosts);
        // Edition 0 offers the first eight built-in entries.
        m_edition.assign(m_static.begin(), m_static.begin() + 8);
    });
}

// Searches all of m_static, entries outside the edition included. The pointer refers into m_static
// and becomes invalid at the next unical_ChangeStaticOperators.
const TIssaUrlInfo *TOperatorCatalogue::staticOperator(const QString &shortName) const
{
    for (const TIssaUrlInfo &e : m_static) {
        if (sameText(e.ShortName, shortName))
            return &e;
    }
    return nullptr;
}

// Runs once per catalogue; later calls return the stored flag without touching the file.
bool TOperatorCatalogue::PrepareServersIni(const QString &workDir)
{
    if (m_serversPrepared)
        return m_serversInUse;
    // Set first, so that later calls skip the preparation even if the steps below do not complete.
    m_serversPrepared = true;
    const QString path = QDir(workDir).filePath(kServersIni);
    QByteArray builtIn;
    try {
        builtIn = BuiltInServersIni();
    } catch (const SdmError &) {
        builtIn.clear();
    }
    // If the built-in copy is missing, nothing is written and only the file on disk is loaded.
    if (!builtIn.isEmpty()) {
        // A failed write leaves the file as it is.
        if (!QFileInfo::exists(DebugFlagPath(workDir)))
            writeFileAtomic(path, builtIn);
        // With the flag, the file is written only when missing; this also retries a first write
        // that left no file.
        if (!QFileInfo::exists(path))
            writeFileAtomic(path, builtIn);
    }
    m_servers.setFileName(path);
    // If the disk file cannot be loaded, the built-in text is used in memory instead.
    if (!m_servers.load() && !builtIn.isEmpty())
        m_servers.setText(fromCp1251(builtIn));
    m_serversInUse = true;
    return true;
}

// Replaces the servers.ini content in memory and marks it prepared, so a later PrepareServersIni
// neither reads nor writes the disk file.
void TOperatorCatalogue::setServersIniText(const QString &text)
{
    m_servers.setText(text);
    m_serversPrepared = true;
    m_serversInUse = true;
}

// Replaces m_plugins completely. The result of load is not checked; ReadOperatorsIni reads
// whatever sections ini then holds.
void TOperatorCatalogue::LoadPluginOperators(const QString &workDir)
{
    IniFile ini(QDir(workDir).filePath(kOperatorsIni));
    ini.load();
    m_plugins = ReadOperatorsIni(ini, workDir);
}

// Searches the edition, then the plugins, then servers.ini, and uses an empty LongName as "not
// found yet". An edition match is copied with PluginPath cleared. A plugin match fills only
// LongName, the plugin URL and PluginPath.
TIssaUrlInfo TOperatorCatalogue::GetIssaUrlByShortName(const QString &code) const
{
    return guarded("TfrmSetup.GetIssaUrlByShortName", [&] {
        TIssaUrlInfo r;
        for (const TIssaUrlInfo &e : m_edition) {
            if (sameText(e.ShortName, code)) {
                r = e;
                r.PluginPath.clear();
                break;
            }
        }
        if (r.LongName.isEmpty()) {
            for (const TPluginOperator &p : m_plugins) {
                if (sameText(p.ShortName, code)) {
                    r.LongName = p.Name;
                    r.LoginURL = kIssaPluginUrl;
                    r.PluginPath = p.Path;
                    break;
                }
            }
        }
        // Once servers.ini is in use, ShortName is set to code even when no section matches, so an
        // unknown code gives an entry with only ShortName. Without servers.ini it gives the
        // default entry.
        if (r.LongName.isEmpty() && m_serversInUse) {
            QString section;
            for (const QString &s : m_servers.sections()) {
                if (sectionMatches(m_servers, s, code)) {
                    section = s;
                    break;
                }
            }
            r.ShortName = code;
            if (!section.isEmpty()) {
                r.LongName = section;
                // Every value read from servers.ini goes through applyDemoSite before it is
                // stored.
                auto value = [&](const char *key) {
                    return m_hosts.applyDemoSite(m_servers.readString(section, QString::fromLatin1(key)));
                };
                r.LoginURL = value(kServerKeys[0]);
                r.LoginStr = value(kServerKeys[1]);
                r.LoginName = value(kServerKeys[2]);
                r.PasswName = value(kServerKeys[3]);
                r.SMS_URL = value(kServerKeys[4]);
                r.PhoneRegExpr = value(kServerKeys[5]);
                r.SMS_Number = value(kServerKeys[6]);
                r.DetailMethod = value(kServerKeys[7]);
                r.GoToIssa = ParseGoToIssa(value("GoToIssa"));
                // When a section's GoToIssa is missing or does not have four parts and LoginName
                // is "phoneNumberEdit", a record is built from the login fields. If the address
                // contains "/selfcare/" and differs from the built-in МтсM address, the prefixed
                // field names are used; an address equal to МтсM's gets the plain names.
                if (!r.GoToIssa.Enabled && r.LoginName == QLatin1String("phoneNumberEdit")) {
                    r.GoToIssa.Enabled = true;
                    r.GoToIssa.URL = r.LoginURL;
                    const TIssaUrlInfo *mtsIP = staticOperator(QStringLiteral("МтсM"));
                    if (r.LoginURL.contains(QLatin1String("/selfcare/")) && (!mtsIP || r.LoginURL != mtsIP->LoginURL)) {
                        r.GoToIssa.LoginField = QStringLiteral("ctl00$placer$phoneNumberEdit");
                        r.GoToIssa.PasswordField = QStringLiteral("ctl00$placer$passwordEdit");
                        r.GoToIssa.Script = QStringLiteral("document.all.ctl00$placer$btnEnter.click()");
                    } else {
                        r.GoToIssa.LoginField = r.LoginName;
                        r.GoToIssa.PasswordField = r.PasswName;
                        r.GoToIssa.Script = QStringLiteral("document.all.btnEnter.click()");
                    }
                }
            }
        }
        return r;
    });
}

// Resolves the Region code of phone row n; the valid range of n is that of PhoneSettings::row.
TIssaUrlInfo TOperatorCatalogue::GetIssaUrlByPhoneID(const PhoneSettings &phones, int n) const
{
    return GetIssaUrlByShortName(phones.row(n).Region);
}

// kCustomShortName always exists. The other sources are checked in the same order as
// GetIssaUrlByShortName, with servers.ini only after it has been prepared.
bool TOperatorCatalogue::ShortNameExists(const QString &code) const
{
    if (sameText(code, kCustomShortName))
        return true;
    for (const TIssaUrlInfo &e : m_edition) {
        if (sameText(e.ShortName, code))
            return true;
    }
    for (const TPluginOperator &p : m_plugins) {
        if (sameText(p.ShortName, code))
            return true;
    }
    if (m_serversInUse) {
        for (const QString &s : m_servers.sections()) {
            if (sectionMatches(m_servers, s, code))
                return true;
        }
    }
    return false;
}

// exists captures this and asks the catalogue on each call, so the resolver must not outlive it.
// firstShortName is copied now and is empty before unical_ChangeStaticOperators.
RegionResolver TOperatorCatalogue::regionResolver() const
{
    RegionResolver r;
    r.exists = [this](const QString &code) { return ShortNameExists(code); };
    r.firstShortName = m_edition.empty() ? QString() : m_edition.front().ShortName;
    return r;
}

// Checks only monitored rows and reports at most one problem per row. Each failing check
// overwrites the message, so the last failure wins: a second empty login reports the duplicate
// text, not the empty one.
std::vector<TLoginProblem> TOperatorCatalogue::CheckLogins(const std::vector<TLoginCheckRow> &rows) const
{
    std::vector<TLoginProblem> problems;
    QStringList earlier;
    for (const TLoginCheckRow &row : rows) {
        if (!row.monitored)
            continue;
        const QString &login = row.login;
        bool failed = false;
        QString message;
        auto fail = [&](const QString &text) {
            failed = true;
            message = text;
        };
        if (login.isEmpty())
            fail(QStringLiteral("Не заполнен номер телефона/логин!"));
        // Compares the exact text with every earlier monitored login, failed ones included. The
        // first occurrence is not reported, and "916 #01" differs from "916".
        if (earlier.contains(login))
            fail(QStringLiteral("Логин %1 повторяется. \r\nДля того, чтобы информация в базе данных не смешивалась "
                                "повторяющиеся логины нужно вносить с постфиксом. Например: \r\n\r\n%1 #01\r\n\r\n"
                                "т.е. логин, пробел, знак решетка и двузначное число")
                     .arg(login));
        const TIssaUrlInfo info = GetIssaUrlByShortName(row.region);
        // A PhoneLength of 0 turns the length check off. An empty prefix list turns the prefix
        // check off; otherwise the login must start with at least one of the prefixes.
        if (info.PhoneLength != 0 && login.size() != info.PhoneLength)
            fail(info.PhoneLengthHint);
        if (!info.PhonePrefixes.isEmpty()
            && std::none_of(info.PhonePrefixes.cbegin(), info.PhonePrefixes.cend(),
                            [&](const QString &p) { return login.startsWith(p); }))
            fail(info.PhonePrefixHint);
        if (failed)
            problems.push_back(TLoginProblem{row.row, message});
        // Added even after a failure, so later copies of a bad login are still reported as
        // duplicates.
        earlier << login;
    }
    return problems;
}

} // namespace sdm
