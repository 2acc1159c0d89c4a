// Saving the settings (phones.ini and Options.ini together or not at all), and the backup
// of settings and history into a folder and back, with the history store open.
#include "app/AppContext.h"
#include "app/SettingsSave.h"
#include "history/HistoryDatabase.h"
#include "history/HistoryStore.h"
#include "support/FixedClock.h"
#include "support/TestSupport.h"
#include "util/SdmError.h"

#include <QSqlQuery>
#include <QtTest>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/resource.h>
#endif

using namespace sdm;

namespace {

// The rows of account 9001 in a history file, read through a connection of its own.
int rowsInFile(const QString &path)
{
    HistoryConfig config;
    config.sqlitePath = path;
    HistoryConnection c(config);
    QSqlQuery q(c.db());
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM Phones WHERE PhoneNumber = '9001'")) || !q.next())
        return -1;
    return q.value(0).toInt();
}

#ifdef Q_OS_LINUX
// While it lives, no file this process writes may grow past `bytes`: a full disk.
struct FullDisk
{
    rlimit before{};
    explicit FullDisk(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN); // the write fails instead of ending the process
        getrlimit(RLIMIT_FSIZE, &before);
        rlimit limit = before;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullDisk() { setrlimit(RLIMIT_FSIZE, &before); }
};
#endif

struct Program
{
    sdmtest::TempWorkDir dir;
    FixedClock clock{QDateTime(QDate(2024, 5, 1), QTime(12, 0))};
    AppContext ctx;

    Program()
    {
        ctx.clock = &clock;
        ctx.workDir = dir.path() + QLatin1Char('/');
        ctx.catalogue.unical_ChangeStaticOperators();
        ctx.optionsIni.setFileName(ctx.path(QStringLiteral("Options.ini")));
        ctx.phones.setPhoneCount(3);
        // As at start-up: the rows come from phones.ini (none yet).
        ctx.phones.LoadPhonesInfoFromIni(ctx.path(QStringLiteral("phones.ini")), 3, ctx.catalogue.regionResolver());
        StartHistoryStore(ctx);
    }

    QByteArray file(const char *name) const { return sdmtest::readBytes(ctx.path(QLatin1String(name))); }

    int historyRows() { return int(ctx.history->SelectRows(QStringLiteral("9001"), HistoryRowsMode::All, 0).size()); }

    void addHistoryRow()
    {
        TIssa r;
        r.PhoneNumber = QStringLiteral("9001");
        r.Balance = Money::fromDouble(10);
        QVERIFY(ctx.history->SaveIssaToHistory(r));
    }
};

TPhoneSetting account(const QString &login)
{
    TPhoneSetting r;
    r.Number = login;
    r.Password = QStringLiteral("pw");
    r.Region = QStringLiteral("МтсЛК");
    r.Monitor = true;
    return r;
}

} // namespace

class TstSettingsSave : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void savesRowsAndOptionsTogether()
    {
        Program p;
        PhoneSettings rows = RowsForEditing(p.ctx);
        rows.editRow(2) = account(QStringLiteral("9002"));
        TOptions o = p.ctx.options;
        o.cbRefreshTime = 2;
        SaveSettings(p.ctx, rows, o);
        QVERIFY(p.file("phones.ini").contains("9002"));
        QVERIFY(p.file("Options.ini").contains("cbRefreshTime=2"));
        QCOMPARE(p.ctx.phones.row(2).Number, QStringLiteral("9002"));
        QCOMPARE(p.ctx.options.cbRefreshTime, 2);
        QVERIFY(!p.ctx.phones.isChanged());

        // A value neither file can hold: both files stay byte for byte, the program keeps
        // what it had.
        const QByteArray phonesBefore = p.file("phones.ini"), optionsBefore = p.file("Options.ini");
        rows.editRow(3) = account(QStringLiteral("9003"));
        o.cbRefreshTime = 4;
        o.MailAddress = QStringLiteral("\u263a@example.org");
        QVERIFY_THROWS_EXCEPTION(SdmError, SaveSettings(p.ctx, rows, o));
        o.MailAddress.clear();
        rows.editRow(3).Alias = QStringLiteral("\u263a");
        QVERIFY_THROWS_EXCEPTION(SdmError, SaveSettings(p.ctx, rows, o));
        QCOMPARE(p.file("phones.ini"), phonesBefore);
        QCOMPARE(p.file("Options.ini"), optionsBefore);
        QVERIFY(p.ctx.phones.row(3).Number.isEmpty());
        QCOMPARE(p.ctx.options.cbRefreshTime, 2);
    }

    // The window starts from the file when it was edited by hand meanwhile.
    void editingStartsFromAChangedFile()
    {
        Program p;
        PhoneSettings rows = RowsForEditing(p.ctx);
        rows.editRow(1) = account(QStringLiteral("9001"));
        SaveSettings(p.ctx, rows, p.ctx.options);
        QByteArray text = p.file("phones.ini");
        text.replace("9001", "9555");
        QTest::qWait(1100); // a file time the reload can tell from the saved one
        sdmtest::writeBytes(p.ctx.path(QStringLiteral("phones.ini")), text);
        QCOMPARE(RowsForEditing(p.ctx).row(1).Number, QStringLiteral("9555"));
    }

    void backupAndRestoreWithTheHistoryOpen()
    {
        Program p;
        QVERIFY(p.ctx.history);
        PhoneSettings rows = RowsForEditing(p.ctx);
        rows.editRow(1) = account(QStringLiteral("9001"));
        SaveSettings(p.ctx, rows, p.ctx.options);
        p.addHistoryRow();

        sdmtest::TempWorkDir backup;
        BackupOutcome out = CreateBackup(p.ctx, backup.path());
        QVERIFY2(out.ok, qPrintable(out.message));
        QCOMPARE(out.message, QStringLiteral("Копия информации и настроек успешно создана!"));
        QVERIFY(QFile::exists(backup.file(QStringLiteral("phones.ini"))));
        QVERIFY(QFile::exists(backup.file(QStringLiteral("BalanceHistory.db"))));
        QVERIFY(!QFile::exists(backup.file(QStringLiteral("Plugins.ini")))); // none to copy

        // Later changes are undone by the restore.
        p.addHistoryRow();
        rows.editRow(1).Number = QStringLiteral("9777");
        SaveSettings(p.ctx, rows, p.ctx.options);
        out = RestoreBackup(p.ctx, backup.path());
        QVERIFY2(out.ok, qPrintable(out.message));
        QCOMPARE(out.message, QStringLiteral("Информации и настройки успешно восстановлены из резервной копии!"));
        QCOMPARE(p.ctx.phones.row(1).Number, QStringLiteral("9001"));
        QVERIFY(p.ctx.history);
        QCOMPARE(p.historyRows(), 1);
        p.addHistoryRow(); // the reopened store writes on
        QCOMPARE(p.historyRows(), 2);

        // The program's own folder is no backup folder: nothing is copied onto itself.
        const QByteArray phones = p.file("phones.ini");
        out = CreateBackup(p.ctx, p.dir.path());
        QVERIFY(!out.ok);
        out = RestoreBackup(p.ctx, p.dir.path());
        QVERIFY(!out.ok);
        QCOMPARE(p.file("phones.ini"), phones);
    }

#ifdef Q_OS_LINUX
    // A copy that fails half-way leaves the backup made before it.
    void aFailedBackupKeepsThePreviousOne()
    {
        Program p;
        p.addHistoryRow();
        sdmtest::TempWorkDir backup;
        QVERIFY(CreateBackup(p.ctx, backup.path()).ok);
        const QString kept = backup.file(QStringLiteral("BalanceHistory.db"));
        QCOMPARE(rowsInFile(kept), 1);

        p.addHistoryRow();
        BackupOutcome out;
        {
            FullDisk full(4096);
            out = CreateBackup(p.ctx, backup.path());
        }
        QVERIFY(!out.ok);
        QCOMPARE(out.message, QStringLiteral("Произошла ошибка при копировании файла BalanceHistory.db"));
        QCOMPARE(rowsInFile(kept), 1);
        QVERIFY(!QFile::exists(kept + QStringLiteral(".part")));
        QCOMPARE(p.historyRows(), 2);

        QVERIFY(CreateBackup(p.ctx, backup.path()).ok);
        QCOMPARE(rowsInFile(kept), 2);
    }
#endif

    // Another program reading the history keeps the store's journal from being folded into
    // the file when the store closes: the rows since the last checkpoint live only there.
    // A restore whose copy fails keeps them; one that succeeds does not replay them onto the
    // restored file.
    void restoreWithRowsOnlyInTheJournal()
    {
        Program p;
        p.addHistoryRow();
        sdmtest::TempWorkDir backup;
        QVERIFY(CreateBackup(p.ctx, backup.path()).ok);
        p.addHistoryRow();
        p.addHistoryRow();

        HistoryConfig config;
        config.sqlitePath = p.ctx.path(QStringLiteral("BalanceHistory.db"));
        HistoryConnection reader(config);
        QSqlQuery q(reader.db());
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM Phones")) && q.next());
        QCOMPARE(q.value(0).toInt(), 3);
        q.finish();

        // A folder in the way of the copy.
        const QString part = config.sqlitePath + QStringLiteral(".part");
        QVERIFY(QDir().mkpath(part + QStringLiteral("/x")));
        BackupOutcome out = RestoreBackup(p.ctx, backup.path());
        QVERIFY(!out.ok);
        QCOMPARE(out.message, QStringLiteral("Произошла ошибка при восстановления файла BalanceHistory.db"));
        QVERIFY(p.ctx.history);
        QCOMPARE(p.historyRows(), 3);

        QVERIFY(QDir(part).removeRecursively());
        out = RestoreBackup(p.ctx, backup.path());
        QVERIFY2(out.ok, qPrintable(out.message));
        QVERIFY(p.ctx.history);
        QCOMPARE(p.historyRows(), 1);
        p.addHistoryRow();
        QCOMPARE(p.historyRows(), 2);
        QCOMPARE(QDir(p.dir.path()).entryList({QStringLiteral("*.part"), QStringLiteral("*.old")}), QStringList());
    }

    void backupIntoAFolderThatCannotBeWritten()
    {
        Program p;
        PhoneSettings rows = RowsForEditing(p.ctx);
        rows.editRow(1) = account(QStringLiteral("9001"));
        SaveSettings(p.ctx, rows, p.ctx.options);
        const BackupOutcome out = CreateBackup(p.ctx, p.dir.file(QStringLiteral("no/such/folder")));
        QVERIFY(!out.ok);
        QVERIFY2(out.message.startsWith(QStringLiteral("Произошла ошибка при копировании файла ")),
                 qPrintable(out.message));
    }
};

QTEST_GUILESS_MAIN(TstSettingsSave)
#include "tst_settingssave.moc"
