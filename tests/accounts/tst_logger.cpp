// Activity log, Errors.txt and TruncateFile.
#include "accounts/Logger.h"
#include "support/FixedClock.h"
#include "support/TestSupport.h"
#include "util/Cp1251.h"
#include "util/SdmError.h"

#include <QDir>
#include <QtTest>

using namespace sdm;

namespace {

// Reads the file as cp1251 and splits it on CRLF. The empty piece after a final line break is
// dropped, so "a\r\nb\r\n" gives two lines, not three, and counts match what was written. A lone
// "\n" stays inside a line.
QStringList fileLines(const QString &path)
{
    QString text = fromCp1251(sdmtest::readBytes(path));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

// The fixed clock returns this time for every entry. Its 7 ms shows that milliseconds are written
// as three digits, as in "12:30:45.007".
const QDateTime kNoon(QDate(2018, 3, 5), QTime(12, 30, 45, 7));

} // namespace

class TstLogger : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The log name is the program path with its last extension, if any, replaced by ".log.txt". A
    // dot in a folder name is not taken for an extension, so "/opt/sdm.d/Saldomir" only gains the
    // suffix.
    void logFileBesideTheProgram_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("log");
        QTest::newRow("windows name") << "/opt/sdm/Saldomir.exe"
                                      << "/opt/sdm/Saldomir.log.txt";
        QTest::newRow("no extension") << "/opt/sdm/Saldomir"
                                      << "/opt/sdm/Saldomir.log.txt";
        QTest::newRow("dot in folder") << "/opt/sdm.d/Saldomir"
                                       << "/opt/sdm.d/Saldomir.log.txt";
    }
    void logFileBesideTheProgram()
    {
        QFETCH(QString, program);
        QFETCH(QString, log);
        QCOMPARE(logFileNameForProgram(program), log);
    }

    // Traces the layout of a new file. It holds an empty line, a row of 142 asterisks, the program
    // name line, a line of system version fields, the asterisk row again and an empty line, then
    // the entries. Each entry starts with the timestamp, a tab, and LOG or ERR chosen by the
    // second argument. Later lines of a multi-line message get 24 spaces, the width of "2018-03-05
    // 12:30:45.007:" (10 + 1 + 12 + 1).
    void firstWriteHasHeaderAndPrefixedEntries()
    {
        sdmtest::TempWorkDir dir;
        FixedClock clock(kNoon);
        TLogger log(dir.file(QStringLiteral("a.log.txt")), true, &clock);
        log.Log(QStringLiteral("Старт программы"));
        log.Log(QStringLiteral("строка 1\r\nстрока 2\nстрока 3\r\n"), true);
        const QStringList lines = fileLines(log.FileName());
        // There are six header lines and four entry lines. Both "\r\n" and "\n" split the message,
        // and its trailing "\r\n" adds no empty fifth entry line.
        QCOMPARE(lines.size(), 10);
        QCOMPARE(lines.at(0), QString());
        QCOMPARE(lines.at(1), QString(142, QLatin1Char('*')));
        QCOMPARE(lines.at(2), QStringLiteral("Saldomir 18.03"));
        QVERIFY(lines.at(3).startsWith(QStringLiteral("WVI: MajorVersion=")));
        QVERIFY(lines.at(3).contains(QStringLiteral(", PlatformId=2, CSDVersion=")));
        QCOMPARE(lines.at(4), lines.at(1));
        QCOMPARE(lines.at(5), QString());
        QCOMPARE(lines.at(6), QStringLiteral("2018-03-05 12:30:45.007:\tLOG\tСтарт программы"));
        QCOMPARE(lines.at(7), QStringLiteral("2018-03-05 12:30:45.007:\tERR\tстрока 1"));
        const QString indent = QString(24, QLatin1Char(' ')) + QStringLiteral("\tERR\t");
        QCOMPARE(lines.at(8), indent + QStringLiteral("строка 2"));
        QCOMPARE(lines.at(9), indent + QStringLiteral("строка 3"));
        // cp1251 on disk
        QVERIFY(sdmtest::readBytes(log.FileName()).contains("\xD1\xF2\xE0\xF0\xF2"));
    }

    // The second constructor argument decides whether the file is started anew (true) or appended
    // to (false). Each logger lives in its own block, so one run ends before the next starts or
    // the file is read.
    void eraseAndEnableFlags()
    {
        sdmtest::TempWorkDir dir;
        const QString file = dir.file(QStringLiteral("a.log.txt"));
        FixedClock clock(kNoon);
        {
            TLogger run1(file, true, &clock);
            run1.Log(QStringLiteral("run 1"));
        }
        {
            TLogger run2(file, false, &clock); // appends, with a header of its own
            run2.Log(QStringLiteral("run 2"));
        }
        QStringList lines = fileLines(file);
        QCOMPARE(lines.filter(QStringLiteral("Saldomir 18.03")).size(), 2);
        QCOMPARE(lines.filter(QStringLiteral("\tLOG\trun ")).size(), 2);
        {
            TLogger run3(file, true, &clock); // starts the file anew
            run3.Log(QStringLiteral("run 3"));
            run3.Log(QStringLiteral("run 3 again"));
        }
        lines = fileLines(file);
        QCOMPARE(lines.filter(QStringLiteral("Saldomir 18.03")).size(), 1);
        // The third run wrote its own header and two entries. Both match "\tLOG\trun ", and the
        // lines of the earlier runs are gone.
        QCOMPARE(lines.filter(QStringLiteral("\tLOG\trun ")).size(), 2);
        QVERIFY(lines.constLast().endsWith(QStringLiteral("run 3 again")));

        const QString off = dir.file(QStringLiteral("off.log.txt"));
        // Clearing EnableLogFile after construction still stops every write. The file is never
        // created, not even with a header, although erase was requested.
        TLogger disabled(off, true, &clock);
        disabled.EnableLogFile = false;
        disabled.Log(QStringLiteral("nothing"));
        QVERIFY(!QFile::exists(off));
    }

    // A run that logs without end keeps one file of bounded size, under its own name, with
    // whole entries and the newest of them.
    void sizeIsCappedWhileRunning()
    {
        sdmtest::TempWorkDir dir;
        FixedClock clock(kNoon);
        const QString file = dir.file(QStringLiteral("a.log.txt"));
        TLogger log(file, true, &clock);
        // The cap is set before any entry is written, so each of the 600 writes is subject to it.
        log.MaxFileSize = 4000;
        // Each iteration writes a two-line entry, far more than 4000 bytes in all. Odd i logs as
        // ERR, so the last entry, number 599, is an ERR one.
        for (int i = 0; i < 600; ++i)
            log.Log(QStringLiteral("запись %1\nвторая строка").arg(i), i % 2 == 1);
        QVERIFY(QFileInfo(file).size() <= 4000);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.log.txt")});
        const QStringList lines = fileLines(file);
        QVERIFY(lines.size() > 20);
        // After trimming, the file begins at the first line of a whole entry, with its timestamp,
        // not at an indented continuation line, and no header is left.
        QVERIFY(lines.first().startsWith(QStringLiteral("2018-03-05 12:30:45.007:\t")));
        QVERIFY(lines.constLast().endsWith(QStringLiteral("\tERR\tвторая строка")));
        QVERIFY(lines.at(lines.size() - 2).endsWith(QStringLiteral("\tERR\tзапись 599")));
        // The entries kept follow each other without a gap.
        const QStringList entries = lines.filter(QStringLiteral("\tзапись "));
        // The number of the oldest kept entry is the last space-separated word of its first line.
        // Kept entries run without a gap to 599, so there must be 600 - first of them.
        const int first = entries.first().section(QLatin1Char(' '), -1).toInt();
        QCOMPARE(entries.size(), 600 - first);
    }

    // The folder does not exist, and the arguments do not fit their format codes. The test passes
    // only if none of these calls throws. No clock is passed, so the constructor's own default is
    // used.
    void loggingNeverRaises()
    {
        TLogger log(QStringLiteral("/nonexistent-folder/x.log.txt"), true);
        log.Log(QStringLiteral("lost"));
        log.LogFmt(QStringLiteral("%d %s"), {QStringLiteral("not a number")});
        log.LogFmt(QStringLiteral("%s %s"), {1});
    }

    // formatText fills printf-style codes from a list of variants. %d takes an int and %s a
    // string. %.2d pads 7 to "07", %% writes a percent sign, a width pads on the left or, with
    // "-", on the right. %.6x writes 0xFF00 as six upper-case hex digits.
    void formatText_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("result");
        QTest::newRow("string and int") << "Запрос %d: %s" << QVariantList{3, QStringLiteral("МтсM")}
                                        << "Запрос 3: МтсM";
        QTest::newRow("minute form") << "%d:%.2d" << QVariantList{5, 7} << "5:07";
        QTest::newRow("float") << "%.2f%%" << QVariantList{12.345} << "12.35%";
        QTest::newRow("width") << "[%5s][%-3d]" << QVariantList{QStringLiteral("ab"), 1} << "[   ab][1  ]";
        QTest::newRow("hex") << "%.6x" << QVariantList{0xFF00} << "00FF00";
    }
    void formatText()
    {
        QFETCH(QString, format);
        QFETCH(QVariantList, args);
        QFETCH(QString, result);
        QCOMPARE(sdm::formatText(format, args), result);
    }

    // Errors.txt is appended to, and the earlier line stays first. The header is written once per
    // TErrorLog, before its first entry. Unlike the activity log it has no second asterisk row;
    // the line after "WVI:" is empty. Entries use day.month.year and whole seconds.
    void errorFileHeaderOncePerRunAndFilter()
    {
        sdmtest::TempWorkDir dir;
        const QString file = dir.file(QStringLiteral("Errors.txt"));
        sdmtest::writeBytes(file, "old line\r\n");
        FixedClock clock(kNoon);
        TErrorLog errors(file, &clock);
        errors.AppendStringToFile(QStringLiteral("первая"));
        errors.AppendStringToFile(QStringLiteral("EAccessViolation: Access violation at address 0040AB12"));
        errors.AppendStringToFile(QStringLiteral("вторая"));
        const QStringList lines = fileLines(file);
        // The file holds the old line, five header lines and the two kept entries. The access
        // violation message was filtered out and never written.
        QCOMPARE(lines.size(), 8);
        QCOMPARE(lines.at(0), QStringLiteral("old line"));
        QCOMPARE(lines.at(1), QString());
        QCOMPARE(lines.at(2), QString(142, QLatin1Char('*')));
        QCOMPARE(lines.at(3), QStringLiteral("Saldomir 18.03"));
        QVERIFY(lines.at(4).startsWith(QStringLiteral("WVI: ")));
        QCOMPARE(lines.at(5), QString());
        QCOMPARE(lines.at(6), QStringLiteral("05.03.2018 12:30:45: первая"));
        QCOMPARE(lines.at(7), QStringLiteral("05.03.2018 12:30:45: вторая"));
    }

    // A write that cannot open its file throws SdmError, and its message carries the routine's
    // prefix. Reaching QFAIL would mean nothing was thrown.
    void errorFileFailureIsWrapped()
    {
        TErrorLog errors(QStringLiteral("/nonexistent-folder/Errors.txt"));
        try {
            errors.AppendStringToFile(QStringLiteral("x"));
            QFAIL("no error");
        } catch (const SdmError &e) {
            QVERIFY(e.message().startsWith(QStringLiteral("common.AppendStringToFile -- > ")));
        }
    }

    void truncateKeepsTheLastLines_data()
    {
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<bool>("finalBreak");
        QTest::newRow("1500 lines") << 1500 << true;
        QTest::newRow("1001 lines, no final break") << 1001 << false;
        QTest::newRow("1000 lines untouched") << 1000 << true;
    }
    void truncateKeepsTheLastLines()
    {
        QFETCH(int, lineCount);
        QFETCH(bool, finalBreak);
        sdmtest::TempWorkDir dir;
        const QString file = dir.file(QStringLiteral("Errors.txt"));
        QStringList lines;
        for (int i = 1; i <= lineCount; ++i)
            lines << QStringLiteral("строка %1").arg(i);
        // Lines are joined with CRLF and stored as cp1251. Without the final break, the last line
        // ends at the end of the file.
        const QByteArray before = toCp1251(lines.join(QStringLiteral("\r\n")) + (finalBreak ? "\r\n" : ""));
        sdmtest::writeBytes(file, before);
        TruncateFile(file);
        const QStringList after = fileLines(file);
        QCOMPARE(after.size(), qMin(lineCount, 1000));
        QCOMPARE(after.constLast(), QStringLiteral("строка %1").arg(lineCount));
        // The first kept line is lineCount - 999, so 1500 gives 501. qMax keeps it at 1 when the
        // file has 1000 lines or fewer.
        QCOMPARE(after.constFirst(), QStringLiteral("строка %1").arg(qMax(1, lineCount - 999)));
        if (lineCount <= 1000)
            QCOMPARE(sdmtest::readBytes(file), before);
        // A file that does not exist must be left alone, without an exception.
        TruncateFile(dir.file(QStringLiteral("missing.txt"))); // nothing to do
    }
};

QTEST_GUILESS_MAIN(TstLogger)
#include "tst_logger.moc"
