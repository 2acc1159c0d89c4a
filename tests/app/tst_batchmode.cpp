// Batch mode and the one-shot query: the arguments, the snapshot file, and what happens
// when the output cannot be written or no account is monitored.
#include "app/BatchMode.h"
#include "support/TestSupport.h"
#include "util/Cp1251.h"

#include <QtTest>

using namespace sdm;

namespace {
// Records each account number it is asked for, in call order, and fills ctx->issas[n] in place:
// with failWith set, only ErrorMsg and Success change; otherwise the record gets balance 42.5, the
// catalogue entry's ShortName as tariff and the number from the settings row. ctx must be set
// before the first call, which init does.
struct SucceedingEngine : AccountQuery
{
    AppContext *ctx = nullptr;
    QVector<int> queried;
    // Empty means success; the text may hold CR/LF or a password, which the summary tests rely on.
    QString failWith; // for every account when set
    void RequestInfoForPhoneID(int n, int, const TIssaUrlInfo &entry) override
    {
        queried.append(n);
        TIssa &r = ctx->issas[n];
        if (!failWith.isEmpty()) {
            r.ErrorMsg = failWith;
            r.Success = false;
            return;
        }
        // 42.5 comes out as "42.5000" in the snapshot file and as "42.50" in the terminal summary.
        r.Balance = Money::fromDouble(42.5);
        r.TarifPlan = entry.ShortName;
        r.PhoneNumber = ctx->phones.UserPhone(n); // the engine completes the record so
        r.Success = true;
    }
};
} // namespace

// Each test gets a fresh temporary work folder and context from init, so files and rows never
// carry over between tests.
class TstBatchMode : public QObject
{
    Q_OBJECT
    std::unique_ptr<sdmtest::TempWorkDir> dir;
    std::unique_ptr<AppContext> ctx;
    // A member rather than a local, so tests can set failWith or clear queried between two runs on
    // the same cycle.
    SucceedingEngine engine;

private Q_SLOTS:
    // Before every test there are three rows: rows 1 and 2 are monitored with numbers 9990000001
    // and 9990000002 and region МтсЛК, and row 3 stays empty and unmonitored.
    void init()
    {
        dir = std::make_unique<sdmtest::TempWorkDir>();
        ctx = std::make_unique<AppContext>();
        ctx->workDir = dir->path() + "/";
        ctx->errors = std::make_unique<TErrorLog>(ctx->path("Errors.txt"));
        ctx->optionsIni.setFileName(ctx->path("Options.ini"));
        ctx->catalogue.unical_ChangeStaticOperators();
        ctx->phones.setPhoneCount(3);
        for (int n = 1; n <= 2; ++n) {
            TPhoneSetting &r = ctx->phones.editRow(n);
            r.Number = QStringLiteral("999000000%1").arg(n);
            r.setPassword("pw");
            r.Region = "МтсЛК";
            r.Monitor = true;
        }
        // Assigning a fresh object drops queried and failWith left by the previous test; its ctx
        // is null again, hence the next line.
        engine = SucceedingEngine();
        engine.ctx = ctx.get();
    }

    // The mixed-case keys and values ("/outfile", "yes", "No") are all accepted, and only the
    // first '=' splits an argument, so Password=a=b keeps "a=b".
    void arguments()
    {
        const BatchArgs b = parseBatchArgs({"/outfile=/tmp/x.txt", "/UseHistory=yes", "/Interactive=No"});
        QVERIFY(b.active);
        QCOMPARE(b.outFile, QStringLiteral("/tmp/x.txt"));
        QVERIFY(b.useHistory);
        QVERIFY(!b.interactive);
        QVERIFY(!parseBatchArgs({"WorkDir=/tmp"}).active);
        const OnePhoneArgs o
            = parseOnePhoneArgs({"function=queryonephone", "Operator=ТЕСТ", "Login=123", "Password=a=b"});
        QVERIFY(o.active);
        QCOMPARE(o.operatorCode, QStringLiteral("ТЕСТ"));
        QCOMPARE(o.password, QStringLiteral("a=b"));
    }

    // Only rows 1 and 2 are queried, because row 3 is not monitored. The file uses CRLF and holds
    // three preamble lines (name and version, time, blank), the header and one line per queried
    // account; row 1 has six empty columns before its number, region and 42.5000.
    void roundWritesTheSnapshot()
    {
        RequestCycle cycle(*ctx, engine);
        BatchArgs b = parseBatchArgs({"/OutFile=" + dir->file("out.txt")});
        QCOMPARE(RunAsCommandStr(*ctx, cycle, b), 0);
        QCOMPARE(engine.queried, (QVector<int>{1, 2}));
        QString text;
        QVERIFY(readTextFile(dir->file("out.txt"), &text));
        const QStringList lines = text.split("\r\n");
        QVERIFY(lines[0].startsWith("ProgramName: Saldomir\t18.03\t"));
        QVERIFY(lines[1].startsWith("DateTime: "));
        QCOMPARE(lines[2], QString());
        QVERIFY(lines[3].startsWith("NN\tIndication\t"));
        QVERIFY(lines[4].startsWith("1\t\t\t\t\t\t9990000001\tМтсЛК\t\t42.5000\t"));
        QVERIFY(lines[5].startsWith("2\t"));
    }

    // With no monitored account the round still returns 0 but creates no output file.
    void nothingMonitoredWritesNoFile()
    {
        ctx->phones.editRow(1).Monitor = false;
        ctx->phones.editRow(2).Monitor = false;
        RequestCycle cycle(*ctx, engine);
        QCOMPARE(RunAsCommandStr(*ctx, cycle, parseBatchArgs({"/OutFile=" + dir->file("out.txt")})), 0);
        QVERIFY(!QFile::exists(dir->file("out.txt")));
    }

    // A missing folder for the output makes the run return 1; the same "RunAsCommandStr --> " text
    // goes to the caller and into Errors.txt.
    void unwritableOutputIsReported()
    {
        RequestCycle cycle(*ctx, engine);
        QString error;
        const BatchArgs b = parseBatchArgs({"/OutFile=" + dir->file("missing-folder/out.txt")});
        QCOMPARE(RunAsCommandStr(*ctx, cycle, b, &error), 1);
        QVERIFY(error.startsWith("RunAsCommandStr --> "));
        QString errors;
        QVERIFY(readTextFile(ctx->path("Errors.txt"), &errors));
        QVERIFY(errors.contains("RunAsCommandStr --> "));
    }

    // The given login is queried through row slot 1 and shows in the table, yet no phones.ini is
    // written, so the saved settings keep their own rows.
    void onePhoneQueryLeavesTheSettingsAlone()
    {
        RequestCycle cycle(*ctx, engine);
        QStringList table;
        const OnePhoneArgs o
            = parseOnePhoneArgs({"function=QueryOnePhone", "Operator=МтсM", "Login=9161234567", "Password=x"});
        QCOMPARE(RunQueryOnePhone(*ctx, cycle, o, QString(), &table), 0);
        QCOMPARE(engine.queried, (QVector<int>{1}));
        QCOMPARE(table.size(), 5); // preamble (3), header, one account
        QVERIFY(table[4].startsWith("1\t"));
        QVERIFY(table[4].contains("9161234567"));
        QVERIFY(!QFile::exists(ctx->path("phones.ini")));
    }

    // What the program prints and returns for a command-line run, and the closing log line.
    void batchRunForTheTerminal()
    {
        // The closing line is read back through fromCp1251, so the log is checked in that
        // encoding.
        ctx->logger = std::make_unique<TLogger>(dir->file("Saldomir.log.txt"), true);
        ctx->phones.editRow(2).Alias = QStringLiteral("дача");
        ctx->phones.editRow(3).Number = QStringLiteral("9990000003"); // not monitored: no line
        RequestCycle cycle(*ctx, engine);
        CommandLineOutcome o = RunBatchMode(*ctx, cycle, parseBatchArgs({"/OutFile=" + dir->file("out.txt")}));
        QCOMPARE(o.exitCode, 0);
        QCOMPARE(o.errorLines, QStringList());
        QCOMPARE(o.outputLines, (QStringList{"1. 9990000001: баланс 42.50", "2. 9990000002 (дача): баланс 42.50"}));
        QVERIFY(QFile::exists(ctx->path("Options.ini"))); // the state is saved
        QVERIFY(fromCp1251(sdmtest::readBytes(dir->file("Saldomir.log.txt"))).contains("Штатное завершение работы"));

        // A failed round: the error on stderr, the summary still on stdout.
        engine.failWith = QStringLiteral("Неверный пароль\r\nповторите");
        engine.queried.clear();
        o = RunBatchMode(*ctx, cycle, parseBatchArgs({"/OutFile=" + dir->file("missing-folder/out.txt")}));
        QCOMPARE(o.exitCode, 1);
        QCOMPARE(o.errorLines.size(), 1);
        QVERIFY(o.errorLines[0].startsWith("RunAsCommandStr --> "));
        // The CRLF in the site text turns into one space, so each account stays on one terminal
        // line.
        QCOMPARE(o.outputLines, (QStringList{"1. 9990000001: ошибка: Неверный пароль повторите",
                                             "2. 9990000002 (дача): ошибка: Неверный пароль повторите"}));
    }

    // The summary line carries the site's text, which may hold the password in any form.
    void summaryMasksThePassword()
    {
        ctx->phones.editRow(1).setPassword("s3cret-pw");
        // Both the plain password and the token are masked with ten asterisks each, whatever their
        // length; the login stays visible.
        engine.failWith = QStringLiteral("Вход не выполнен: login=9990000001&pwd=s3cret-pw, token czNjcmV0LXB3");
        RequestCycle cycle(*ctx, engine);
        const CommandLineOutcome o = RunBatchMode(*ctx, cycle, parseBatchArgs({"/OutFile=" + dir->file("out.txt")}));
        QCOMPARE(o.outputLines.value(0),
                 "1. 9990000001: ошибка: Вход не выполнен: login=9990000001&pwd=**********, token **********");
    }

    // A failed query returns 2 but still prints its five-line table; a missing Login returns 1
    // with no table and one error line.
    void onePhoneRunForTheTerminal_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("succeed");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("tableLines");
        QTest::addColumn<QString>("error");
        const QStringList full{"function=QueryOnePhone", "Operator=МтсЛК", "Login=9161234567", "Password=x"};
        QTest::newRow("answered") << full << true << 0 << 5 << QString();
        QTest::newRow("failed query") << full << false << 2 << 5 << QString();
        QTest::newRow("no login") << QStringList{"function=QueryOnePhone", "Operator=МтсЛК"} << true << 1 << 0
                                  << "RunAsCommandStr --> Для function=QueryOnePhone нужны Operator= и Login=";
    }

    // A fresh logger per row shows that the closing log line is written even when the arguments
    // are rejected.
    void onePhoneRunForTheTerminal()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, succeed);
        QFETCH(int, exitCode);
        QFETCH(int, tableLines);
        QFETCH(QString, error);
        ctx->logger = std::make_unique<TLogger>(dir->file("Saldomir.log.txt"), true);
        if (!succeed)
            engine.failWith = QStringLiteral("Сайт не ответил");
        RequestCycle cycle(*ctx, engine);
        const CommandLineOutcome o = RunOnePhoneMode(*ctx, cycle, parseOnePhoneArgs(args), QString());
        QCOMPARE(o.exitCode, exitCode);
        QCOMPARE(o.outputLines.size(), tableLines);
        if (tableLines > 0)
            QVERIFY(o.outputLines.last().startsWith("1\t"));
        QCOMPARE(o.errorLines, error.isEmpty() ? QStringList() : QStringList{error});
        QVERIFY(fromCp1251(sdmtest::readBytes(dir->file("Saldomir.log.txt"))).contains("Штатное завершение работы"));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TstBatchMode)
#include "tst_batchmode.moc"
