// External plug-ins: Plugins.ini, when each kind runs, and real programs started with the
// data file: one that records what it got, one that does not exist, one that hangs and one
// that floods its output. None of them holds up the caller.
#include "plugins/ExternalPlugins.h"
#include "support/FixedClock.h"
#include "support/TestSupport.h"
#include "util/Cp1251.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <unistd.h>

using namespace sdm;

namespace {

// Writes its arguments, one a line, and a copy of its last argument (the data file) under
// runs/ beside itself.
const char kRecorder[] = "#!/bin/sh\n"
                         "out=\"$(dirname \"$0\")/runs\"\n"
                         "mkdir -p \"$out\"\n"
                         "name=$(basename \"$0\")\n"
                         "printf '%s\\n' \"$@\" > \"$out/$name.args\"\n"
                         "for a; do last=$a; done\n"
                         "cp \"$last\" \"$out/$name.data\"\n"
                         "echo recorded\n";
// Replaces the shell with a 600-second sleep, far past the 5-second limit that
// pluginsThatFailDoNotStopTheOthers sets.
const char kHangs[] = "#!/bin/sh\nexec sleep 600\n";
// Writes 2,000,000 'x' bytes to standard output, then exits with code 3.
const char kFloods[] = "#!/bin/sh\nhead -c 2000000 /dev/zero | tr '\\0' 'x'\nexit 3\n";

// Writes the script, and makes it readable, writable and executable by its owner only, so that it
// can be started as a program.
QString writeScript(const QString &path, const char *text)
{
    sdmtest::writeBytes(path, text);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// Builds an active plug-in that runs after every request unless another period is given.
TPlugin plugin(const QString &name, const QString &application, quint8 period = RunEveryRequest)
{
    TPlugin p;
    p.Name = name;
    p.Active = true;
    p.Application = application;
    p.RunPeriod = period;
    return p;
}

} // namespace

// init and cleanup run around each test slot, so every test gets new folders, a new clock and a
// new context.
class TstExternalPlugins : public QObject
{
    Q_OBJECT

    std::unique_ptr<sdmtest::TempWorkDir> dir;
    std::unique_ptr<sdmtest::TempWorkDir> temp;
    std::unique_ptr<FixedClock> clock;
    std::unique_ptr<AppContext> ctx;
    // Every log text that goes through the logger's redirect, so the tests can search it.
    QStringList logLines;

    // The text of Errors.txt in the working folder, as the error log wrote it.
    QString errorsText() const
    {
        QString text;
        readTextFile(ctx->path("Errors.txt"), &text);
        return text;
    }

    // The user's own folder in the temporary folder, where the data files go.
    QString privateFolder() const { return temp->path() + QStringLiteral("/saldomir-%1").arg(::getuid()); }
    // Files left either at the top of the temporary folder or in the private folder. Empty once
    // every data file has been removed.
    QStringList tempFiles() const
    {
        return QDir(temp->path()).entryList(QDir::Files) + QDir(privateFolder()).entryList(QDir::Files);
    }
    // The XDG_RUNTIME_DIR that init took away, restored by cleanup.
    QByteArray savedRuntimeDir;

private Q_SLOTS:
    void init()
    {
        dir = std::make_unique<sdmtest::TempWorkDir>();
        // The data files go to the system's temporary folder: this one, for the test.
        temp = std::make_unique<sdmtest::TempWorkDir>();
        // From here on, the data files go under this test's own folder; privateFolder() is built
        // on the same path.
        qputenv("TMPDIR", temp->path().toLocal8Bit());
        savedRuntimeDir = qgetenv("XDG_RUNTIME_DIR");
        // Unset, so the data files go to the private folder under TMPDIR that privateFolder()
        // builds, and the tests look there.
        qunsetenv("XDG_RUNTIME_DIR");
        // A fixed clock at 10:30:15 on 9 December 2026, which is the time the data file must
        // report.
        clock = std::make_unique<FixedClock>(QDateTime(QDate(2026, 12, 9), QTime(10, 30, 15)));
        ctx = std::make_unique<AppContext>();
        ctx->clock = clock.get();
        ctx->workDir = dir->path() + "/";
        ctx->errors = std::make_unique<TErrorLog>(ctx->path("Errors.txt"), clock.get());
        ctx->logger = std::make_unique<TLogger>(ctx->path("log.txt"), true, clock.get());
        logLines.clear();
        // Catches every log line in logLines; the bool argument is not used.
        ctx->logger->redirect = [this](const QString &text, bool) { logLines << text; };
        ctx->optionsIni.setFileName(ctx->path("Options.ini"));
        ctx->phones.setPhoneCount(2);
        TPhoneSetting &r = ctx->phones.editRow(1);
        r.Number = QStringLiteral("9001112233");
        r.Alias = QStringLiteral("Дом");
        r.Monitor = true;
        // Row 1 has an alias and a balance, so the data file has an account line to check. 1234500
        // raw units are shown as 123.45.
        ctx->issas[1].Success = true;
        ctx->issas[1].Alias = QStringLiteral("Дом");
        ctx->issas[1].Balance = Money::fromRaw(1234500);
    }

    void cleanup()
    {
        qunsetenv("TMPDIR");
        // A variable that was not set before the test stays unset.
        if (!savedRuntimeDir.isEmpty())
            qputenv("XDG_RUNTIME_DIR", savedRuntimeDir);
    }

    void pluginsIniIsReadAndWrittenBack()
    {
        IniFile ini(dir->file("Plugins.ini"));
        // The first section has a lower-case period and odd times and days. The second sets only
        // RunPeriod and ShowWindow, so it shows the defaults.
        ini.setText(
            QStringLiteral("[Отчёт]\r\nActive=1\r\nApplication=/usr/bin/report --all\r\nRunPeriod=everyweek\r\n"
                           "EveryDayTime=junk\r\nEveryWeekTime=7:05\r\nEveryWeekDay=-5\r\nEveryMonthTime=23:59:59\r\n"
                           "EveryMonthDay=40\r\n"
                           "[Вторая]\r\nRunPeriod=Sometimes\r\nShowWindow=7\r\n"));
        QVector<TPlugin> plugins = ReadPlugins(ini);
        QCOMPARE(plugins.size(), 2);
        const TPlugin &a = plugins[0];
        QCOMPARE(a.Name, QStringLiteral("Отчёт"));
        QVERIFY(a.Active);
        QCOMPARE(a.Application, QStringLiteral("/usr/bin/report --all"));
        QCOMPARE(a.RunPeriod, quint8(RunEveryWeek));
        QCOMPARE(a.EveryDayTime, 61);                     // "00:01", one second on
        QCOMPARE(a.EveryWeekTime, 7 * 3600 + 5 * 60 + 1); // a whole minute moves one second on
        QCOMPARE(a.EveryWeekDay, 1);                      // small negative values become Monday
        QCOMPARE(a.EveryMonthTime, 86399);
        QCOMPARE(a.EveryMonthDay, 40); // kept: it never matches a day
        const TPlugin &b = plugins[1];
        // With no Active key, the plug-in reads as inactive.
        QVERIFY(!b.Active);
        // An unknown period name falls back to running after every request.
        QCOMPARE(b.RunPeriod, quint8(RunEveryRequest));
        QCOMPARE(b.EveryWeekDay, -1);
        QCOMPARE(b.ShowWindow, 7);

        SavePlugins(ini, plugins);
        // Writing back gives canonical spellings: the period in its own case, times as HH:MM:SS,
        // missing times as 00:01:01 and a blank line between sections. The file is written in
        // windows-1251 bytes.
        QCOMPARE(sdmtest::readBytes(dir->file("Plugins.ini")),
                 toCp1251(QStringLiteral(
                     "[Отчёт]\r\nActive=1\r\nApplication=/usr/bin/report --all\r\nRunPeriod=EveryWeek\r\n"
                     "EveryDayTime=00:01:01\r\nEveryWeekTime=07:05:01\r\nEveryWeekDay=1\r\n"
                     "EveryMonthTime=23:59:59\r\nEveryMonthDay=40\r\nShowWindow=1\r\n\r\n"
                     "[Вторая]\r\nActive=0\r\nApplication=\r\nRunPeriod=EveryRequest\r\n"
                     "EveryDayTime=00:01:01\r\nEveryWeekTime=00:01:01\r\nEveryWeekDay=-1\r\n"
                     "EveryMonthTime=00:01:01\r\nEveryMonthDay=-1\r\nShowWindow=7\r\n")));
        // What was written reads back into the same plug-ins, so the round trip loses nothing.
        QCOMPARE(ReadPlugins(ini), plugins);

        QVector<TPlugin> none;
        // Saving an empty list deletes Plugins.ini instead of leaving an empty file.
        SavePlugins(ini, none);
        QVERIFY(!QFile::exists(dir->file("Plugins.ini")));
    }

    // Stage 0 is the timer tick, 1 is before a request round and 2 is after it. 9 December 2026 is
    // a Wednesday, and 12:30:01 is the plug-ins' time below.
    void whenEachKindRuns_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("stage");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("due");
        const QDateTime wednesday(QDate(2026, 12, 9), QTime(12, 30, 1));
        QTest::newRow("after the round") << int(RunEveryRequest) << 2 << wednesday << true;
        QTest::newRow("after the round, not before it") << int(RunEveryRequest) << 1 << wednesday << false;
        QTest::newRow("after the round, not on the tick") << int(RunEveryRequest) << 0 << wednesday << false;
        QTest::newRow("before the round") << int(RunBeforeEveryRequest) << 1 << wednesday << true;
        QTest::newRow("before the round, not after it") << int(RunBeforeEveryRequest) << 2 << wednesday << false;
        QTest::newRow("daily at its second") << int(RunEveryDay) << 0 << wednesday << true;
        // The daily time must match to the second: 12:30:02 is not due.
        QTest::newRow("daily, a second late") << int(RunEveryDay) << 0 << wednesday.addSecs(1) << false;
        QTest::newRow("weekly on Wednesday") << int(RunEveryWeek) << 0 << wednesday << true;
        QTest::newRow("weekly, not on Thursday") << int(RunEveryWeek) << 0 << wednesday.addDays(1) << false;
        // Timed plug-ins do not look at the stage, only at the date and time.
        QTest::newRow("weekly in any stage") << int(RunEveryWeek) << 2 << wednesday << true;
        QTest::newRow("monthly on the 9th") << int(RunEveryMonth) << 0 << wednesday << true;
        QTest::newRow("monthly, not on the 10th") << int(RunEveryMonth) << 0 << wednesday.addDays(1) << false;
    }
    void whenEachKindRuns()
    {
        QFETCH(int, period);
        QFETCH(int, stage);
        QFETCH(QDateTime, now);
        QFETCH(bool, due);
        TPlugin p = plugin("p", "x", quint8(period));
        // 12*3600 + 30*60 + 1 = 45001 seconds, which is 12:30:01, the time of every row's
        // wednesday.
        p.EveryDayTime = p.EveryWeekTime = p.EveryMonthTime = 12 * 3600 + 30 * 60 + 1;
        // Day 3 is Wednesday, with Monday as 1.
        p.EveryWeekDay = 3;
        p.EveryMonthDay = 9;
        QCOMPARE(PluginDue(p, stage, now), due);
    }

    // The plug-in gets its own arguments and the data file: the program's line, its name,
    // the time, an empty line and the account table.
    void aPluginGetsTheDataFile()
    {
        // The recorder saves what it was given under runs/ in the working folder, for the checks
        // below.
        const QString recorder = writeScript(dir->file("recorder"), kRecorder);
        ExternalPlugins plugins(*ctx);
        plugins.setPlugins({plugin("Мой отчёт", recorder + " --tag \"two words\""),
                            plugin("Не сейчас", recorder, RunBeforeEveryRequest)});
        QSignalSpy ended(&plugins, &ExternalPlugins::pluginEnded);
        // Stage 2 is after the round. The call returns false here without waiting for the program.
        QVERIFY(!plugins.ProcessPlugins(2));
        QCOMPARE(plugins.runningCount(), 1); // returned at once; it runs on
        // Waits up to 20 seconds for the running plug-in to end.
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 20000);

        const QStringList args = QString::fromLocal8Bit(sdmtest::readBytes(dir->file("runs/recorder.args")))
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Only the two arguments from the plug-in's line and the data file path reach the program.
        QCOMPARE(args.size(), 3);
        QCOMPARE(args[0], QStringLiteral("--tag"));
        QCOMPARE(args[1], QStringLiteral("two words"));
        // Aliases, numbers and balances: in a folder of the user's alone, gone once the plug-in ended.
        QVERIFY2(args[2].startsWith(privateFolder() + "/") && args[2].endsWith(".tmp"), qPrintable(args[2]));
        // The mask keeps the user, group and other bits. 0x0700 means read, write and execute for
        // the user and nothing for anyone else.
        QCOMPARE(int(QFileInfo(privateFolder()).permissions() & 0x0777), 0x0700);
        // Retried until the data file is gone, since it is removed only after the plug-in has
        // ended.
        QTRY_VERIFY(!QFile::exists(args[2]));
        // The data file is written in windows-1251, with CRLF line ends.
        const QStringList lines = fromCp1251(sdmtest::readBytes(dir->file("runs/recorder.data"))).split("\r\n");
        QVERIFY2(lines[0].startsWith(QStringLiteral("ProgramName: Saldomir\t18.03\t")), qPrintable(lines[0]));
        QCOMPARE(lines[1], QStringLiteral("PluginName: Мой отчёт"));
        QCOMPARE(lines[2], QStringLiteral("DateTime: 09.12.2026 10:30:15"));
        QCOMPARE(lines[3], QString());
        QVERIFY(lines[4].startsWith(QStringLiteral("NN\t")));
        // Row 1 comes first, with its alias, and the balance of 1234500 raw units shows as 123.45.
        QVERIFY2(lines[5].startsWith(QStringLiteral("1\t\t\tДом\t")) && lines[5].contains(QStringLiteral("\t123.45")),
                 qPrintable(lines[5]));
        // The plug-in's exit code and its output ("recorded") both go to the log.
        QVERIFY(logLines.join('\n').contains(
            QStringLiteral("Надстройка \"Мой отчёт\" завершилась, код выхода 0. Вывод:\r\nrecorded")));
        QVERIFY(errorsText().isEmpty());
    }

    // A missing program, one that hangs and one that floods its output: each ends with its
    // reason in the logs, and the plug-ins after them run all the same.
    void pluginsThatFailDoNotStopTheOthers()
    {
        // A 5-second time limit and a 4 KB output limit, small enough for the hanging and flooding
        // scripts to hit.
        sdmtest::writeBytes(ctx->path("Options.ini"), "[ExternalPlugins]\r\nTimeLimitSeconds=5\r\nOutputLimitKB=4\r\n");
        ctx->optionsIni.load();
        const QString recorder = writeScript(dir->file("recorder"), kRecorder);
        ExternalPlugins plugins(*ctx);
        plugins.setPlugins({plugin("Нет такой", dir->file("no-such-program")),
                            plugin("Висит", writeScript(dir->file("hangs"), kHangs)),
                            plugin("Болтун", writeScript(dir->file("floods"), kFloods)), plugin("Пишет", recorder)});
        QSignalSpy ended(&plugins, &ExternalPlugins::pluginEnded);
        // The missing program is listed first, so the plug-ins after it show that one failure does
        // not stop the rest.
        plugins.ProcessPlugins(2);
        // All four must end, the hanging one included, which is stopped after 5 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 4, 30000);
        QTRY_VERIFY(tempFiles().isEmpty()); // every plug-in's data file is gone

        const QString errors = errorsText();
        QVERIFY2(errors.contains(QStringLiteral("ProcessPlugins --> TfrmMain.RunPlugin -- > Нет такой: Не получилось "
                                                "запустить PlugIn! Возможно, ошибка в имени приложения")),
                 qPrintable(errors));
        QVERIFY2(errors.contains(QStringLiteral("ProcessPlugins --> TfrmMain.RunPlugin -- > Висит: надстройка не "
                                                "завершилась за 5 с и остановлена")),
                 qPrintable(errors));
        // Only the missing program and the stopped one reach Errors.txt. The flooding one ends by
        // itself with code 3, which goes only to the log.
        QVERIFY2(errors.count(QStringLiteral("ProcessPlugins")) == 2, qPrintable(errors));

        const QString log = logLines.join('\n');
        QVERIFY(log.contains(QStringLiteral("Надстройка \"Висит\" прервана")));
        const qsizetype flood
            = log.indexOf(QStringLiteral("Надстройка \"Болтун\" завершилась, код выхода 3. Вывод:\r\n"));
        QVERIFY2(flood >= 0, qPrintable(log.left(2000)));
        // 4 KB is 4096 bytes. The log keeps that many 'x' and reports the other 2,000,000 - 4096 =
        // 1,995,904 bytes as dropped.
        const QString kept = QString(4096, QLatin1Char('x'));
        QVERIFY(log.mid(flood).contains(
            kept + QStringLiteral("\r\n(вывод обрезан: отброшено байт: %1)").arg(2000000 - 4096)));
        // No run of 4097 'x' appears, so nothing past the limit was kept.
        QVERIFY(!log.contains(kept + QLatin1Char('x')));
        // The recorder, listed last, still ran after the three failures.
        QVERIFY(QFile::exists(dir->file("runs/recorder.data")));
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TstExternalPlugins)
#include "tst_externalplugins.moc"
