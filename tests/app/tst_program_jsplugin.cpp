// A JavaScript plug-in operator in a real round of the request cycle: the account's query
// runs in a worker process of the built program, which loads the plug-in named in
// Operators.ini and runs it against the simulator; the program stores the result, tells the
// plug-in whether its table is shown and lets a plug-in's own time-out hold.
#include "accounts/OperatorHosts.h"
#include "accounts/Options.h"
#include "app/RequestCycle.h"
#include "app/WorkerEngine.h"
#include "app/WorkerPool.h"
#include "support/OperatorSimulator.h"
#include "support/RunningProgram.h"
#include "support/TestSupport.h"
#include "util/Cp1251.h"

#include <QDir>
#include <QtTest>
#include <map>

using namespace sdm;

// Together with the registration in initTestCase, these declarations let QueryAnswer and QueryJob
// be carried as arguments of the pool's jobAnswered and jobFailed signals.
Q_DECLARE_METATYPE(sdm::QueryAnswer)
Q_DECLARE_METATYPE(sdm::QueryJob)

class TstProgramJsPlugin : public QObject
{
    Q_OBJECT

    sdmtest::OperatorSimulator sim;

    // A working folder with the simulator as the demo site and this plug-in file listed in
    // Operators.ini under shortName.
    void preparePlugin(const sdmtest::TempWorkDir &dir, const QByteArray &file, const QString &shortName)
    {
        // The simulator's base address is written as the DemoSite host, so operator entries that
        // resolve to DemoSite reach the simulator.
        sdmtest::writeBytes(dir.file("OperatorHosts.ini"),
                            QStringLiteral("[Hosts]\r\nDemoSite=%1\r\n").arg(sim.url(QString())).toLatin1());
        // Gives a one-minute time-out and a single worker, so each round runs its queries one at a
        // time in one worker process.
        sdmtest::writeBytes(dir.file("Options.ini"), "[Connection]\r\nTimeOutMinutes=1\r\nWorkers=1\r\n");
        QDir(dir.path()).mkdir(QStringLiteral("plugins"));
        // The plugins folder must exist before this write, because writeBytes is given a path
        // inside it.
        sdmtest::writeBytes(dir.file("plugins/plugin.jssdm"), file);
        // Written in CP1251 because the operator name is Cyrillic; Path is relative to the working
        // folder and names the file written just above.
        sdmtest::writeBytes(dir.file("Operators.ini"),
                            toCp1251(QStringLiteral("[Operator_0]\r\nName=Пример\r\nPath=plugins/plugin.jssdm\r\n"
                                                    "ShortName=%1\r\n")
                                         .arg(shortName)));
    }

    static QByteArray pluginFile(const QString &body)
    {
        // The header lines come before the script body; the ShortName given here, TestPlug, is the
        // same name the two tests below pass to preparePlugin.
        return toCp1251(QStringLiteral("// FullName : Тестовый плагин\r\n// ShortName : TestPlug\r\n// Version : 1\r\n"
                                       "// Author : Тест\r\n\r\n")
                        + body);
    }

    // The program's context over the folder, `passwords.size()` accounts of login 9001112233
    // on the operator shortName.
    static std::unique_ptr<AppContext> programContext(const sdmtest::TempWorkDir &dir, const QString &shortName,
                                                      const QStringList &passwords)
    {
        auto ctx = std::make_unique<AppContext>();
        // The folder path ends with a slash because ctx->path and the catalogue loaders below take
        // workDir in that form.
        ctx->workDir = dir.path() + QLatin1Char('/');
        ctx->programPath = sdmtest::saldomirProgram();
        ctx->optionsIni.setFileName(ctx->path(QStringLiteral("Options.ini")));
        // Options.ini must be loaded before LoadOptions applies it and before
        // WorkerPoolSettingsFor reads the context.
        ctx->optionsIni.load();
        LoadOptions(*ctx);
        // The catalogue starts from the hosts file, then the static operators are changed, and
        // then the Operators.ini plug-ins are added; this is how the Region set below finds the
        // plug-in.
        ctx->catalogue = TOperatorCatalogue(OperatorHosts::load(ctx->workDir));
        ctx->catalogue.unical_ChangeStaticOperators();
        ctx->catalogue.LoadPluginOperators(ctx->workDir);
        ctx->phones.setPhoneCount(passwords.size());
        // Phone rows are numbered from 1, so row n takes passwords[n - 1]; with two passwords,
        // account 1 gets the first one and account 2 gets "wrong".
        for (int n = 1; n <= passwords.size(); ++n) {
            TPhoneSetting row;
            row.Number = QStringLiteral("9001112233");
            row.Password = passwords[n - 1];
            row.Region = shortName;
            row.Monitor = true;
            ctx->phones.setRow(n, row);
        }
        return ctx;
    }

    static bool fullRound(RequestCycle &cycle)
    {
        // Starts one round; qWaitFor then polls busy() for up to 180 s and returns false on
        // time-out, so the calling QVERIFY fails.
        cycle.TimeForRequestIsGone(false);
        return QTest::qWaitFor([&] { return !cycle.busy(); }, 180000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<QueryAnswer>();
        qRegisterMetaType<QueryJob>();
        QString error;
        QVERIFY2(sim.start(&error), qPrintable(error));
        QVERIFY(QFile::exists(sdmtest::saldomirProgram()));
    }

    void pluginAccountCompletesInARound()
    {
        sdmtest::TempWorkDir dir;
        // The address built into the example is replaced with the simulator's, so the example
        // plug-in sends its requests to the running simulator.
        preparePlugin(dir,
                      sdmtest::readBytes(QStringLiteral(SALDOMIR_SOURCE_DIR "/plugins/examples/post_login.jssdm"))
                          .replace("http://127.0.0.1:19780", sim.url(QString()).toLatin1()),
                      QStringLiteral("PlugPost"));
        const std::unique_ptr<AppContext> ctx = programContext(
            dir, QStringLiteral("PlugPost"), {QStringLiteral("pa\"ss'&word"), QStringLiteral("wrong")});
        ctx->issas[2].Balance = Money::fromDouble(55);

        WorkerEngine engine(*ctx, WorkerPoolSettingsFor(*ctx));
        RequestCycle cycle(*ctx, engine);
        QVERIFY(fullRound(cycle));

        // Results are indexed from 1, the same as the phone rows.
        const TIssa &ok = ctx->issas[1];
        QVERIFY2(ok.Success, qPrintable(ok.ErrorMsg));
        QCOMPARE(ok.Balance, Money::fromDouble(123.45));
        QCOMPARE(ok.UserName, QStringLiteral("Иванов Иван"));
        // The result report the plug-in returns is kept as the last stored page.
        QVERIFY(ok.Pages.last().contains(QStringLiteral("Плагин вернул следующие результаты")));
        const TIssa &refused = ctx->issas[2];
        QVERIFY(!refused.Success);
        QCOMPARE(refused.ErrorMsg, QStringLiteral("Неверный логин или пароль"));
        QCOMPARE(refused.Balance, Money::fromDouble(55));
    }

    // request.infoWindowVisible says whether the balance table is on the screen when the
    // account's query starts.
    void requestTellsWhetherTheTableIsShown()
    {
        sdmtest::TempWorkDir dir;
        preparePlugin(dir,
                      pluginFile(QStringLiteral("response.AnyString = String(request.infoWindowVisible);"
                                                "response.Balance = 1;")),
                      QStringLiteral("TestPlug"));
        const std::unique_ptr<AppContext> ctx = programContext(dir, QStringLiteral("TestPlug"), {QStringLiteral("x")});
        WorkerEngine engine(*ctx, WorkerPoolSettingsFor(*ctx));
        bool shown = true;
        engine.infoWindowVisible = [&shown] { return shown; };
        RequestCycle cycle(*ctx, engine);
        QVERIFY(fullRound(cycle));
        QVERIFY2(ctx->issas[1].Success, qPrintable(ctx->issas[1].ErrorMsg));
        QCOMPARE(ctx->issas[1].AnyString, QStringLiteral("true"));
        shown = false;
        QVERIFY(fullRound(cycle));
        QCOMPARE(ctx->issas[1].AnyString, QStringLiteral("false"));
    }

    // A plug-in that sets a longer time-out of its own keeps its worker past the limit the
    // pool would otherwise give the query.
    void pluginTimeOutHoldsInThePool()
    {
        sdmtest::TempWorkDir dir;
        preparePlugin(dir,
                      pluginFile(QStringLiteral("external.SetTimeOut(120); external.Sleep(10000);"
                                                "response.Balance = 3;")),
                      QStringLiteral("TestPlug"));
        const std::unique_ptr<AppContext> ctx = programContext(dir, QStringLiteral("TestPlug"), {QStringLiteral("x")});
        // The pool is used without a RequestCycle, so the job's answer time-out can be set by
        // hand.
        WorkerPool pool(WorkerPoolSettingsFor(*ctx));
        std::map<int, QueryAnswer> answers;
        std::map<int, QString> failures;
        connect(&pool, &WorkerPool::jobAnswered, [&answers](const QueryAnswer &a) { answers[a.n] = a; });
        connect(&pool, &WorkerPool::jobFailed,
                [&failures](const QueryJob &j, const QString &reason) { failures[j.n] = reason; });
        PoolJob job;
        job.job.id = 7;
        job.job.n = 1;
        job.job.row = ctx->phones.row(1);
        job.job.record.PhoneID = 1;
        job.site = QStringLiteral("plugin");
        // Five seconds is shorter than the plug-in's ten-second sleep; the answer can only arrive
        // because SetTimeOut(120) lengthens the worker's limit.
        job.answerTimeoutMs = 5000;
        pool.submit(job);
        // The pool becomes idle once the job has been answered or has failed.
        QVERIFY(QTest::qWaitFor([&] { return pool.idle(); }, 120000));
        QVERIFY2(failures.empty(), qPrintable(failures.begin()->second));
        QVERIFY2(answers[1].record.Success, qPrintable(answers[1].record.ErrorMsg));
        QCOMPARE(answers[1].record.Balance, Money::fromDouble(3));
    }
};

// Runs the test object with a core application only, with no GUI.
QTEST_GUILESS_MAIN(TstProgramJsPlugin)
#include "tst_program_jsplugin.moc"
