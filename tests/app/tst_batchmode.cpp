// Batch mode and the one-shot query: the arguments, the snapshot file, and what happens
// when the output cannot be written or no account is monitored.
#include "app/BatchMode.h"
#include "support/TestSupport.h"
#include "util/Cp1251.h"

#include <QtTest>

using namespace sdm;

namespace {
struct SucceedingEngine : AccountQuery
{
    AppContext *ctx = nullptr;
    QVector<int> queried;
    void RequestInfoForPhoneID(int n, int, const TIssaUrlInfo &entry) override
    {
        queried.append(n);
        TIssa &r = ctx->issas[n];
        r.Balance = Money::fromDouble(42.5);
        r.TarifPlan = entry.ShortName;
        r.PhoneNumber = ctx->phones.UserPhone(n); // the engine completes the record so
        r.Success = true;
    }
};
} // namespace

class TstBatchMode : public QObject
{
    Q_OBJECT
    std::unique_ptr<sdmtest::TempWorkDir> dir;
    std::unique_ptr<AppContext> ctx;
    SucceedingEngine engine;

private Q_SLOTS:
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
        engine = SucceedingEngine();
        engine.ctx = ctx.get();
    }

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

    void nothingMonitoredWritesNoFile()
    {
        ctx->phones.editRow(1).Monitor = false;
        ctx->phones.editRow(2).Monitor = false;
        RequestCycle cycle(*ctx, engine);
        QCOMPARE(RunAsCommandStr(*ctx, cycle, parseBatchArgs({"/OutFile=" + dir->file("out.txt")})), 0);
        QVERIFY(!QFile::exists(dir->file("out.txt")));
    }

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
};

QTEST_GUILESS_MAIN(TstBatchMode)
#include "tst_batchmode.moc"
