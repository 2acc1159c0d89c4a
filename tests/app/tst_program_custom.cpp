// The real program in batch mode (one full round, its query workers, the real browser) with
// user-defined operators on the simulator's /custom site and external plug-ins around the
// round: plug-ins that record what they got, and ones that are missing, hang or flood.
#include "accounts/Passw.h"
#include "support/OperatorSimulator.h"
#include "support/RunningProgram.h"
#include "support/TestSupport.h"
#include "util/Cp1251.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Every account uses this login, so in the summary and in the stored rows the accounts differ only
// by position and alias.
const QString kLogin = QStringLiteral("9161234567");
// Quotes, "&", "+", blanks and Cyrillic: each is lost or re-shaped by a careless encoding.
const QString kPassword = QStringLiteral("p\"a&s s+w'ордЁ");

// Writes its arguments and a copy of its last argument (the data file) under runs/.
const char kRecorder[] = "#!/bin/sh\n"
                         "out=\"$(dirname \"$0\")/runs\"\n"
                         "mkdir -p \"$out\"\n"
                         "name=$(basename \"$0\")\n"
                         "printf '%s\\n' \"$@\" > \"$out/$name.args\"\n"
                         "for a; do last=$a; done\n"
                         "cp \"$last\" \"$out/$name.data\"\n";
// exec replaces the shell, so the sleep is the plug-in process itself; ten minutes far outlasts
// the 5-second limit.
const char kHangs[] = "#!/bin/sh\nexec sleep 600\n";
// Writes 3,000,000 "x" characters to standard output, far beyond the OutputLimitKB of 4 set in
// Options.ini.
const char kFloods[] = "#!/bin/sh\nhead -c 3000000 /dev/zero | tr '\\0' 'x'\n";

// The value rules of the test account's page; a Balance rule of its own.
QString customAccount(int n, const QString &url, bool get, const QString &balanceLines)
{
    // The single arg(n) fills the lowest marker, %1, in both places; the next arg fills %2 to %6
    // in order: login, encoded password, URL, method, balance lines. For example, customAccount(2,
    // url, false, kBalanceRule) gives "[Phone] #2", "Alias = Свой 2" and the POST method. The
    // page's login and password go in through the [login] and [PASSWORD] fields of the query
    // string.
    return QStringLiteral("[Phone] #%1\r\nRegion = Custom\r\nMonitor = TRUE\r\nAlias = Свой %1\r\nNumber = %2\r\n"
                          "Password = %3\r\nPauseBeforeRequest = 0\r\n"
                          "Custom_URL           = %4\r\n"
                          "Custom_QueryString   = login=[login]&password=[PASSWORD]\r\n"
                          "Custom_RequestMethod = %5\r\n"
                          "%6"
                          "Custom_InternetParseMethod  = RegExpr\r\n"
                          "Custom_InternetRegExpr      = Интернет: <span>([\\d,]+)</span>\r\n"
                          "Custom_InternetEnabled      = 1\r\n"
                          "Custom_MinutesStrBefore     = Минуты: <span>\r\n"
                          "Custom_MinutesStrAfter      = </span>\r\n"
                          "Custom_MinutesEnabled       = 1\r\n"
                          "Custom_ExpiredParseMethod   = RegExpr\r\n"
                          "Custom_ExpiredRegExpr       = до: <i>(.*?)</i>\r\n"
                          "Custom_ExpiredEnabled       = 1\r\n"
                          "Custom_AnyStrStrBefore      = Тариф: <i>\r\n"
                          "Custom_AnyStrStrAfter       = </i>\r\n"
                          "Custom_AnyStrEnabled        = 1\r\n\r\n")
        .arg(n)
        .arg(kLogin, sdm::EncodePass(kPassword), url, get ? QStringLiteral("GET") : QStringLiteral("POST"),
             balanceLines);
}

// The balance as the text between two markers; the third account uses a regular expression
// instead, one that lacks its closing parenthesis.
const QString kBalanceRule = QStringLiteral("Custom_BalanceStrBefore     = Баланс: <b>\r\n"
                                            "Custom_BalanceStrAfter      = </b>\r\n"
                                            "Custom_BalanceEnabled       = 1\r\n");

// One Plugins.ini section: active, the command line to run, and when it runs.
QString pluginSection(const QString &name, const QString &application, const char *period)
{
    return QStringLiteral("[%1]\r\nActive=1\r\nApplication=%2\r\nRunPeriod=%3\r\n").arg(name, application, period);
}

} // namespace

// Each test writes a work folder, runs the real program once against the simulator, then reads its
// standard output, out.txt, the history database, the error log and the plug-ins' records.
class TstProgramCustom : public QObject
{
    Q_OBJECT

    sdmtest::OperatorSimulator sim;
    // The program's work folder: ini files, scripts, out.txt, BalanceHistory.db, Errors.txt and
    // the recorders' runs/ folder.
    std::unique_ptr<sdmtest::TempWorkDir> dir;
    // Passed as TMPDIR, so the data files handed to plug-ins land where the test can check their
    // path.
    std::unique_ptr<sdmtest::TempWorkDir> temp;

    // Writes an executable shell script into the work folder and returns its path for a plug-in's
    // Application line; only the owner may read, write or run it.
    QString script(const QString &name, const char *text) const
    {
        const QString path = dir->file(name);
        sdmtest::writeBytes(path, text);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }

    // TimeOutMinutes of 1 and a 5-second plug-in limit keep a failing run short; Periodical=0 with
    // Manual=1 asks for no periodic rounds.
    void writeWorkDir(const QString &phones, const QString &plugins)
    {
        sdmtest::writeBytes(dir->file("Options.ini"), "[Connection]\r\nTimeOutMinutes=1\r\nPeriodical=0\r\nManual=1\r\n"
                                                      "[ExternalPlugins]\r\nTimeLimitSeconds=5\r\nOutputLimitKB=4\r\n");
        // phones.ini and Plugins.ini are written in Windows-1251, since they hold Cyrillic aliases
        // and plug-in names.
        sdmtest::writeBytes(dir->file("phones.ini"), sdm::toCp1251(phones));
        sdmtest::writeBytes(dir->file("Plugins.ini"), sdm::toCp1251(plugins));
    }

    // One batch round; the temporary folder of the program is the test's own.
    int runRound(QByteArray *stdoutText)
    {
        // The program gets the out file, history turned on and the work folder; it has three
        // minutes, and a run that does not end gives -1 without its output being read.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), temp->path());
        p.setProcessEnvironment(env);
        p.start(sdmtest::saldomirProgram(),
                {"/OutFile=" + dir->file("out.txt"), "/UseHistory=Yes", "WorkDir=" + dir->path()});
        if (!p.waitForFinished(180000))
            return -1;
        *stdoutText = p.readAllStandardOutput();
        return p.exitCode();
    }

    QList<QPair<QString, double>> storedBalances() const
    {
        QList<QPair<QString, double>> rows;
        {
            // A named connection inside its own block, so the database object is destroyed before
            // removeDatabase drops the connection; a failing open or query gives an empty list.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("custom"));
            db.setDatabaseName(dir->file("BalanceHistory.db"));
            if (db.open()) {
                QSqlQuery q(db);
                // Rows in NN order, so the accounts come back in the order they were stored.
                if (q.exec(QStringLiteral("select PhoneNumber, Balance from Phones order by NN"))) {
                    while (q.next())
                        rows.append({q.value(0).toString(), q.value(1).toDouble()});
                }
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("custom"));
        return rows;
    }

    QString errorsText() const
    {
        QString text;
        sdm::readTextFile(dir->file("Errors.txt"), &text);
        return text;
    }

private Q_SLOTS:
    // The simulator starts once for the whole case; its error text becomes the failure message.
    void initTestCase()
    {
        QString error;
        QVERIFY2(sim.start(&error), qPrintable(error));
    }

    void init()
    {
        dir = std::make_unique<sdmtest::TempWorkDir>();
        temp = std::make_unique<sdmtest::TempWorkDir>();
        // Cleared so that only this test's requests are counted later.
        sim.clearRequests();
    }

    // Two user-defined accounts, by GET and by POST, with a password that needs encoding,
    // and a third whose balance rule does not compile; a plug-in before and one after the
    // round. The accounts reach the site with their password whole and complete their
    // records; the broken rule fails its account alone; the plug-ins see the table before
    // and after the round.
    void customAccountsInARoundWithPlugins()
    {
        const QString url = sim.url(QStringLiteral("/custom/balance"));
        // Accounts 1 and 3 use GET and account 2 uses POST, so two GETs and one POST are expected;
        // "До" runs before every request, and "После" runs after with an extra --round argument.
        writeWorkDir(customAccount(1, url, true, kBalanceRule) + customAccount(2, url, false, kBalanceRule)
                         + customAccount(3, url, true,
                                         QStringLiteral("Custom_BalanceParseMethod   = RegExpr\r\n"
                                                        "Custom_BalanceRegExpr       = Баланс: (\\d+\r\n"
                                                        "Custom_BalanceEnabled       = 1\r\n")),
                     pluginSection("До", script("before", kRecorder), "BeforeEveryRequest")
                         + pluginSection("После", script("after", kRecorder) + " --round", "EveryRequest"));
        QByteArray out;
        QCOMPARE(runRound(&out), 0);

        // The broken rule does not keep account 3 from the site: three requests in all.
        const auto requests = sim.requestsTo(QStringLiteral("/custom/balance"));
        QCOMPARE(requests.size(), 3);
        int gets = 0, posts = 0;
        for (const sdmtest::SimRequest &r : requests) {
            const bool get = r.method == QStringLiteral("GET");
            gets += get ? 1 : 0;
            posts += get ? 0 : 1;
            if (!get)
                QCOMPARE(r.headers.value(QStringLiteral("content-type")),
                         QStringLiteral("application/x-www-form-urlencoded"));
            QMap<QString, QString> fields;
            // Fields come from the query string for GET and from the body for POST; in a form body
            // "+" means a blank, so "s s" may arrive as "s+s" while a real "+" arrives as %2B. The
            // blank is restored before percent-decoding, and the value is then read as
            // Windows-1251.
            for (QByteArray pair : (get ? r.query.toLatin1() : r.body).split('&')) {
                if (!get)
                    pair.replace('+', ' ');
                const int eq = pair.indexOf('=');
                fields.insert(QString::fromLatin1(pair.left(eq)),
                              sdm::fromCp1251(QByteArray::fromPercentEncoding(pair.mid(eq + 1))));
            }
            QCOMPARE(fields.value(QStringLiteral("login")), kLogin);
            QCOMPARE(fields.value(QStringLiteral("password")), kPassword);
        }
        QCOMPARE(gets, 2);
        QCOMPARE(posts, 1);

        const QString summary = QString::fromLocal8Bit(out);
        // The summary goes to standard output in the local encoding: accounts 1 and 2 show the
        // balance, account 3 its rule error.
        QVERIFY2(summary.contains(QStringLiteral("1. %1 (Свой 1): баланс 1234.56").arg(kLogin)), qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("2. %1 (Свой 2): баланс 1234.56").arg(kLogin)), qPrintable(summary));
        QVERIFY2(summary.contains(
                     QStringLiteral("3. %1 (Свой 3): ошибка: Balance: Ошибка в регулярном выражении").arg(kLogin)),
                 qPrintable(summary));
        // Only the two successful accounts are stored; the failed third leaves no row.
        QCOMPARE(storedBalances(), (QList<QPair<QString, double>>{{kLogin, 1234.56}, {kLogin, 1234.56}}));
        const QString table = sdm::fromCp1251(sdmtest::readBytes(dir->file("out.txt")));
        // out.txt holds the other values: internet 2048.5, the expiry date and the tariff name.
        QVERIFY2(table.contains(QStringLiteral("\t2048.5")) && table.contains(QStringLiteral("31.12.2026"))
                     && table.contains(QStringLiteral("Свой тариф")),
                 qPrintable(table));

        // The recorders copied the data file each plug-in received; it is Windows-1251 text headed
        // by the plug-in's name.
        const QString before = sdm::fromCp1251(sdmtest::readBytes(dir->file("runs/before.data")));
        const QString after = sdm::fromCp1251(sdmtest::readBytes(dir->file("runs/after.data")));
        QVERIFY2(before.contains(QStringLiteral("PluginName: До\r\n")), qPrintable(before));
        QVERIFY(!before.contains(QStringLiteral("1234.56"))); // it ran before the walk
        QVERIFY2(after.contains(QStringLiteral("PluginName: После\r\n")) && after.contains(QStringLiteral("\t1234.56")),
                 qPrintable(after));
        // The arguments, one per line: the extra --round from Plugins.ini, then the data file,
        // which must lie in the test's TMPDIR folder.
        const QStringList args = QString::fromLocal8Bit(sdmtest::readBytes(dir->file("runs/after.args")))
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(args.size(), 2);
        QCOMPARE(args[0], QStringLiteral("--round"));
        QVERIFY(args[1].startsWith(temp->path()));
    }

    // A plug-in that does not exist and one that hangs before the round, one that floods
    // its output after it: the round runs and stores its result, the plug-in after them
    // runs, and the missing and the hanging one are reported.
    void failingPluginsDoNotStopTheRound()
    {
        const QString url = sim.url(QStringLiteral("/custom/balance"));
        // The missing program and the hanging script run before the round, the flooding one and
        // the recorder after it; the round must still store its balance, and the recorder must
        // still run after the flood.
        writeWorkDir(customAccount(1, url, false, kBalanceRule),
                     pluginSection("Нет такой", dir->file("no-such-program"), "BeforeEveryRequest")
                         + pluginSection("Висит", script("hangs", kHangs), "BeforeEveryRequest")
                         + pluginSection("Болтун", script("floods", kFloods), "EveryRequest")
                         + pluginSection("После", script("after", kRecorder), "EveryRequest"));
        QByteArray out;
        QCOMPARE(runRound(&out), 0);
        // One POST account; its balance is stored even though plug-ins around it fail.
        QCOMPARE(storedBalances(), (QList<QPair<QString, double>>{{kLogin, 1234.56}}));
        QVERIFY(QString::fromLocal8Bit(sdmtest::readBytes(dir->file("runs/after.data"))).contains("\t1234.56"));
        const QString errors = errorsText();
        QVERIFY2(errors.contains(QStringLiteral("ProcessPlugins --> TfrmMain.RunPlugin -- > Нет такой: Не получилось "
                                                "запустить PlugIn!")),
                 qPrintable(errors));
        // The hanging plug-in is reported with the 5-second limit from Options.ini.
        QVERIFY2(errors.contains(QStringLiteral("Висит: надстройка не завершилась за 5 с и остановлена")),
                 qPrintable(errors));
        // Flooding output on its own is not reported as an error.
        QVERIFY(!errors.contains(QStringLiteral("Болтун")));
    }
};

QTEST_GUILESS_MAIN(TstProgramCustom)
#include "tst_program_custom.moc"
