#pragma once
// The program's two diagnostic files: the activity log beside the program file (TLogger)
// and the error file Errors.txt in the working directory (TErrorLog). Both are cp1251 text,
// opened and closed around every write so another program can read them at any time.
// The application context owns one of each and passes them on; the clock is injectable.

#include "util/DateTime.h"
#include "util/Version.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>

namespace sdm {

constexpr int kLogStarLineLength = 142;
constexpr int kTruncateKeepLines = 1000;
// The activity log's size while the program runs: past it the oldest half is cut away.
constexpr qint64 kLogMaxBytes = 8 * 1024 * 1024;

// "WVI: MajorVersion=%d, MinorVersion=%d, BuildNumber=%d, PlatformId=%d, CSDVersion=%s"
// filled from the operating system; empty when it cannot be queried.
QString systemVersionLine();

// The log file of a program file: its extension replaced by ".log.txt" (appended when the
// file name has none).
QString logFileNameForProgram(const QString &programFilePath);

// Delphi-style formatting: %s %d %u %x %f %g %e %n %% with optional "-", width and
// ".precision"; a mismatch between format and arguments raises SdmError.
QString formatText(const QString &format, const QVariantList &args);

class TLogger
{
public:
    // clock may be null (system clock); otherwise it must outlive the logger.
    TLogger(QString fileName, bool eraseLogFile, const Clock *clock = nullptr);

    const QString &FileName() const { return m_fileName; }
    bool EraseLogFile = true;
    bool EnableLogFile = true;
    // Past this size the file keeps only its newest entries, about half of it, under the same
    // name: a program that runs for months, or anything that makes it log a lot, cannot fill
    // the disk. The start of a run cuts it as before (EraseLogFile).
    qint64 MaxFileSize = kLogMaxBytes;
    // Shown in the header line beside the version.
    QString ProgramName = QStringLiteral("Saldomir");

    // When set, entries go here instead of the file (a query worker hands them to the
    // program, which writes its own log).
    std::function<void(const QString &text, bool isError)> redirect;

    // Writes one entry; never raises.
    void Log(const QString &text, bool isError = false) noexcept;
    // Formats with formatText and logs; a bad format is swallowed like any logging failure.
    void LogFmt(const QString &format, const QVariantList &args, bool isError = false) noexcept;

private:
    QString m_fileName;
    const Clock *m_clock;
    bool m_firstWrite = true;
};

// Writer of Errors.txt (and of other files through the same routine): the header goes
// into the first error of every run, even into an existing file.
class TErrorLog
{
public:
    TErrorLog(QString fileName, const Clock *clock = nullptr);

    const QString &FileName() const { return m_fileName; }
    QString ProgramName = QStringLiteral("Saldomir");

    // Appends "dd.mm.yyyy hh:nn:ss: " + text. Texts holding "Access violation at address"
    // are dropped. Failures raise "common.AppendStringToFile -- > " + message.
    void AppendStringToFile(const QString &text);
    // When set, texts for the own file go here instead (a query worker hands them to the
    // program); texts for other files are written as usual.
    std::function<void(const QString &text)> redirect;
    void AppendStringToFile(const QString &text, const QString &fileName);

private:
    QString m_fileName;
    const Clock *m_clock;
    bool m_headerPending = true;
};

// Keeps the last 1000 lines of a text file (written back atomically); a missing file or
// one with at most 1000 lines is left alone. Failures raise "common.TruncateFile -- > ".
void TruncateFile(const QString &fileName, int keepLines = kTruncateKeepLines);

} // namespace sdm
