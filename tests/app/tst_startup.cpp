// The start of a run with the account data: the logs and Errors.txt, the warning about the
// folder on stderr and in the log, and the windows' say on it.
#include "app/StartUp.h"
#include "app/SystemIntegration.h"
#include "support/TestSupport.h"
#include "util/Cp1251.h"

#include <QtTest>

using namespace sdm;

namespace {

struct AnsweringWindows : AppWindows
{
    bool answer = true;
    QString asked;
    int created = 0;
    void CreateWindows(AppContext &) override { ++created; }
    bool ConfirmLocation(const QString &warning) override
    {
        asked = warning;
        return answer;
    }
};

QString textOf(const QString &file) { return fromCp1251(sdmtest::readBytes(file)); }

} // namespace

class TstStartUp : public QObject
{
    Q_OBJECT
    std::unique_ptr<sdmtest::TempWorkDir> dir;
    std::unique_ptr<AppContext> ctx;
    StartUp startUp;

private Q_SLOTS:
    void init()
    {
        dir = std::make_unique<sdmtest::TempWorkDir>();
        ctx = std::make_unique<AppContext>();
        ctx->workDir = dir->path() + "/";
        ctx->programPath = dir->file("Saldomir");
        startUp = StartUp();
        startUp.tempDir = dir->file("elsewhere"); // the test's own folder is a temporary one
        sdmtest::writeBytes(dir->file("phones.ini"),
                            toCp1251("[Phone] #1\r\nRegion = МтсЛК\r\nNumber = 9991112233\r\n"));
    }

    void goodFolder()
    {
        startUp.workDirWarning = QStringLiteral("Папка \"/x\" недоступна для записи");
        AnsweringWindows windows;
        QString err;
        QTextStream errStream(&err);
        QVERIFY(startUp.run(*ctx, windows, errStream));
        QCOMPARE(err, QString());
        QVERIFY(windows.asked.isEmpty());
        QCOMPARE(windows.created, 1);
        QCOMPARE(ctx->phones.row(1).Number, QStringLiteral("9991112233"));
        QVERIFY(textOf(ctx->path("Errors.txt")).contains(startUp.workDirWarning));
        QVERIFY(textOf(ctx->logger->FileName()).contains("Старт программы"));
    }

    void folderWarning_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("go on") << true;
        QTest::newRow("stop") << false;
    }

    void folderWarning()
    {
        QFETCH(bool, answer);
        startUp.tempDir = dir->path();
        AnsweringWindows windows;
        windows.answer = answer;
        QString err;
        QTextStream errStream(&err);
        QCOMPARE(startUp.run(*ctx, windows, errStream), answer);
        const QString where = LocationWarning(ctx->workDir, QString(), dir->path());
        QCOMPARE(windows.asked, where);
        // Two lines on the terminal, the whole text in the log.
        QCOMPARE(err, "Предупреждение: " + where.section('\n', 0, 1) + "\n");
        QVERIFY(textOf(ctx->logger->FileName()).contains("\tERR\tПрограмма запущена из временной директории"));
        QCOMPARE(windows.created, answer ? 1 : 0);
    }

    void failureEndsTheStart()
    {
        // A phones.ini that cannot be read stops the program with the reason.
        QFile::remove(dir->file("phones.ini"));
        QDir().mkpath(dir->file("phones.ini"));
        AnsweringWindows windows;
        QString err;
        QTextStream errStream(&err);
        QVERIFY(!startUp.run(*ctx, windows, errStream));
        QVERIFY2(err.startsWith("TfrmMain.FormCreate -- > "), qPrintable(err));
        QCOMPARE(windows.created, 0);
    }
};

QTEST_GUILESS_MAIN(TstStartUp)
#include "tst_startup.moc"
