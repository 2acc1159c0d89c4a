// A JavaScript plug-in operator in a real round of the request cycle: the account's query
// runs in a worker process of the built program, which loads the plug-in named in
// Operators.ini and runs it against the simulator; the program stores the result.
#include "accounts/OperatorHosts.h"
#include "accounts/Options.h"
#include "app/RequestCycle.h"
#include "app/WorkerEngine.h"
#include "support/OperatorSimulator.h"
#include "support/RunningProgram.h"
#include "support/TestSupport.h"
#include "util/Cp1251.h"

#include <QDir>
#include <QtTest>

using namespace sdm;

class TstProgramJsPlugin : public QObject
{
    Q_OBJECT

    sdmtest::OperatorSimulator sim;

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(sim.start(&error), qPrintable(error));
        QVERIFY(QFile::exists(sdmtest::saldomirProgram()));
    }

    void pluginAccountCompletesInARound()
    {
        sdmtest::TempWorkDir dir;
        sdmtest::writeBytes(dir.file("OperatorHosts.ini"),
                            QStringLiteral("[Hosts]\r\nDemoSite=%1\r\n").arg(sim.url(QString())).toLatin1());
        sdmtest::writeBytes(dir.file("Options.ini"), "[Connection]\r\nTimeOutMinutes=1\r\nWorkers=1\r\n");
        QDir(dir.path()).mkdir(QStringLiteral("plugins"));
        const QByteArray example
            = sdmtest::readBytes(QStringLiteral(SALDOMIR_SOURCE_DIR "/plugins/examples/post_login.jssdm"))
                  .replace("http://127.0.0.1:19780", sim.url(QString()).toLatin1());
        sdmtest::writeBytes(dir.file("plugins/post_login.jssdm"), example);
        sdmtest::writeBytes(dir.file("Operators.ini"),
                            toCp1251(QStringLiteral("[Operator_0]\r\nName=Пример\r\nPath=plugins/post_login.jssdm\r\n"
                                                    "ShortName=PlugPost\r\n")));

        AppContext ctx;
        ctx.workDir = dir.path() + QLatin1Char('/');
        ctx.programPath = sdmtest::saldomirProgram();
        ctx.optionsIni.setFileName(ctx.path(QStringLiteral("Options.ini")));
        ctx.optionsIni.load();
        LoadOptions(ctx);
        ctx.catalogue = TOperatorCatalogue(OperatorHosts::load(ctx.workDir));
        ctx.catalogue.unical_ChangeStaticOperators();
        ctx.catalogue.LoadPluginOperators(ctx.workDir);
        ctx.phones.setPhoneCount(2);
        const QStringList passwords{QStringLiteral("pa\"ss'&word"), QStringLiteral("wrong")};
        for (int n = 1; n <= 2; ++n) {
            TPhoneSetting row;
            row.Number = QStringLiteral("9001112233");
            row.Password = passwords[n - 1];
            row.Region = QStringLiteral("PlugPost");
            row.Monitor = true;
            ctx.phones.setRow(n, row);
        }
        ctx.issas[2].Balance = Money::fromDouble(55);

        WorkerEngine engine(ctx, WorkerPoolSettingsFor(ctx));
        RequestCycle cycle(ctx, engine);
        cycle.TimeForRequestIsGone(false);
        QVERIFY(QTest::qWaitFor([&] { return !cycle.busy(); }, 180000));

        const TIssa &ok = ctx.issas[1];
        QVERIFY2(ok.Success, qPrintable(ok.ErrorMsg));
        QCOMPARE(ok.Balance, Money::fromDouble(123.45));
        QCOMPARE(ok.UserName, QStringLiteral("Иванов Иван"));
        QVERIFY(ok.Pages.last().contains(QStringLiteral("Плагин вернул следующие результаты")));
        const TIssa &refused = ctx.issas[2];
        QVERIFY(!refused.Success);
        QCOMPARE(refused.ErrorMsg, QStringLiteral("Неверный логин или пароль"));
        QCOMPARE(refused.Balance, Money::fromDouble(55));
    }
};

QTEST_GUILESS_MAIN(TstProgramJsPlugin)
#include "tst_program_jsplugin.moc"
