/*
 * Writes the program's text logs in cp1251 with CR LF line ends. TLogger appends time-stamped LOG
 * or ERR entries, one write per entry. It puts a banner before its first write and, once the file
 * passes MaxFileSize, cuts it to about half that size. TErrorLog appends dated lines to the error
 * file, with a banner whenever one is pending or the file is new. Both can hand their text to a
 * redirect callback instead of a file; formatText provides the small %-format used by LogFmt, and
 * TruncateFile keeps only a file's last lines.
 */
#include "accounts/Logger.h"

#include "util/Cp1251.h"
#include "util/SdmError.h"
#include "util/TextConv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QOperatingSystemVersion>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <sys/utsname.h>
#endif

namespace sdm {
namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kAccessViolation = QStringLiteral("Access violation at address");

// Shared by every logger created without a clock; the function-local static lives until the
// program ends.
const Clock &systemClock()
{
    static const Clock clock;
    return clock;
}

QString starLine() { return QString(kLogStarLineLength, QLatin1Char('*')); }

// Delphi's Trim: every character up to the blank counts as white space.
QString trimControls(const QString &s)
{
    int b = 0;
    int e = int(s.size());
    while (b < e && s.at(b).unicode() <= ' ')
        ++b;
    while (e > b && s.at(e - 1).unicode() <= ' ')
        --e;
    return s.mid(b, e - b);
}

// One write per entry, so a reader never sees half an entry's lines.
bool appendBytes(const QString &fileName, const QByteArray &bytes, bool truncate, QString *error,
                 qint64 *sizeAfter = nullptr)
{
    QFile f(fileName);
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | (truncate ? QIODevice::Truncate : QIODevice::Append);
    // A log made here is the user's alone: it names accounts and balances.
    if (!f.open(mode, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        *error = QStringLiteral("Не удалось открыть файл для записи: %1 (%2)").arg(fileName, f.errorString());
        return false;
    }
    // A short write counts as failure, so Log keeps its first-write state and writes the banner
    // again next time.
    if (f.write(bytes) != bytes.size()) {
        *error = QStringLiteral("Не удалось записать файл: %1 (%2)").arg(fileName, f.errorString());
        return false;
    }
    // The size after the write is the whole file's, which Log compares with MaxFileSize.
    if (sizeAfter)
        *sizeAfter = f.size();
    f.close();
    return true;
}

// Keeps about the newest `keep` bytes of a log, starting at an entry (a line that starts with
// its time stamp, not an indented continuation), written back under the same name at once.
void cutLogFile(const QString &fileName, qint64 keep)
{
    QFile in(fileName);
    if (!in.open(QIODevice::ReadOnly))
        return;
    const qint64 size = in.size();
    // Nothing happens when the file cannot be opened, already fits, or the seek fails.
    if (size <= keep || !in.seek(size - keep))
        return;
    const QByteArray tail = in.read(keep);
    in.close();
    qsizetype start = 0;
    // Looks for the first CR LF followed by a digit. Entries start with their time stamp while
    // continuation lines start with blanks, so the cut never lands inside an entry.
    for (;;) {
        start = tail.indexOf("\r\n", start);
        if (start < 0 || start + 2 >= tail.size())
            return; // no entry starts in the kept part: leave the file as it is
        start += 2;
        if (tail.at(start) >= '0' && tail.at(start) <= '9')
            break;
    }
    // QSaveFile replaces the file only on commit, so a failed write leaves the full log in place.
    QSaveFile out(fileName);
    if (out.open(QIODevice::WriteOnly) && out.write(tail.constData() + start, tail.size() - start) >= 0)
        out.commit();
}

QString formatOne(QChar type, const QVariant &arg, bool leftAlign, int width, int precision)
{
    QString out;
    // Type letters are case-insensitive. Text-typed arguments are refused for numeric types even
    // when they hold digits, so "12" never passes as a number.
    switch (type.toLower().unicode()) {
    case 'd':
    case 'u': {
        bool ok = false;
        const qlonglong v = arg.toLongLong(&ok);
        if (!ok || arg.typeId() == QMetaType::QString)
            throw SdmError(QStringLiteral("Формат '%%1' не подходит к аргументу").arg(type));
        // Digits come from the magnitude, so precision pads them before the sign is added: -5 with
        // precision 3 gives "-005".
        out = QString::number(v < 0 ? -v : v);
        if (precision > out.size())
            out = out.rightJustified(precision, QLatin1Char('0'));
        if (v < 0)
            out.prepend(QLatin1Char('-'));
        break;
    }
    case 'x': {
        bool ok = false;
        const qulonglong v = arg.toULongLong(&ok);
        if (!ok || arg.typeId() == QMetaType::QString)
            throw SdmError(QStringLiteral("Формат '%%1' не подходит к аргументу").arg(type));
        // Upper-case hex, zero-padded to the precision: 255 with ".4" gives "00FF".
        out = QString::number(v, 16).toUpper();
        if (precision > out.size())
            out = out.rightJustified(precision, QLatin1Char('0'));
        break;
    }
    case 'f':
    case 'e':
    case 'g':
    case 'n': {
        bool ok = false;
        const double v = arg.toDouble(&ok);
        if (!ok || arg.typeId() == QMetaType::QString)
            throw SdmError(QStringLiteral("Формат '%%1' не подходит к аргументу").arg(type));
        const char t = char(type.toLower().unicode());
        // Without a precision, g uses 15 significant digits and f, e and n use 2 decimals. Here n
        // prints like f, without thousands separators.
        if (t == 'g')
            out = QString::number(v, 'g', precision < 0 ? 15 : precision);
        else
            out = QString::number(v, t == 'e' ? 'e' : 'f', precision < 0 ? 2 : precision);
        break;
    }
    case 's':
        out = arg.toString();
        if (precision >= 0)
            out.truncate(precision);
        break;
    default: throw SdmError(QStringLiteral("Неизвестный формат '%%1'").arg(type));
    }
    // Width only pads, never truncates; with '-' the padding goes on the right.
    if (width > out.size())
        out = leftAlign ? out.leftJustified(width) : out.rightJustified(width);
    return out;
}

} // namespace

QString systemVersionLine()
{
    int major = 0, minor = 0, build = 0;
    QString csd;
#ifdef Q_OS_UNIX
    struct utsname u;
    if (uname(&u) != 0)
        return QString();
    // "6.1.0-18-amd64": the leading numbers are major, minor and build.
    const QStringList parts = QString::fromLocal8Bit(u.release).split(QLatin1Char('.'));
    int *targets[] = {&major, &minor, &build};
    // Takes the leading digits of each of the first three dot-separated parts. A missing or
    // non-numeric part stays 0, and "0-18" gives 0.
    for (int i = 0; i < 3 && i < parts.size(); ++i) {
        QString digits;
        for (const QChar c : parts.at(i)) {
            if (!c.isDigit())
                break;
            digits += c;
        }
        *targets[i] = digits.toInt();
    }
    csd = QString::fromLocal8Bit(u.version);
#else
    const QOperatingSystemVersion v = QOperatingSystemVersion::current();
    major = v.majorVersion();
    minor = v.minorVersion();
    build = v.microVersion();
#endif
    const int platformId = 2;
    return QStringLiteral("WVI: MajorVersion=%1, MinorVersion=%2, BuildNumber=%3, PlatformId=%4, CSDVersion=%5")
        .arg(major)
        .arg(minor)
        .arg(build)
        .arg(platformId)
        .arg(csd);
}

QString logFileNameForProgram(const QString &programFilePath)
{
    const QFileInfo fi(programFilePath);
    const QString name = fi.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at position 0 is not an extension: "/opt/sdm.bin" gives "/opt/sdm.log.txt", while
    // ".sdm" gives ".sdm.log.txt".
    const QString base = dot > 0 ? name.left(dot) : name;
    return fi.dir().filePath(base + QStringLiteral(".log.txt"));
}

QString formatText(const QString &format, const QVariantList &args)
{
    QString out;
    int argIndex = 0;
    // Parses "%[-][width][.precision]type" one spec at a time and takes the arguments in order;
    // "%%" is a literal percent. For example, "%-5d|" with 42 gives "42   |". Extra arguments are
    // ignored. A format that ends after '%' or runs out of arguments raises SdmError.
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (++i >= format.size())
            throw SdmError(QStringLiteral("Формат обрывается после '%'"));
        if (format.at(i) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        bool leftAlign = false;
        if (format.at(i) == QLatin1Char('-')) {
            leftAlign = true;
            ++i;
        }
        int width = 0;
        while (i < format.size() && format.at(i).isDigit())
            width = width * 10 + format.at(i++).digitValue();
        int precision = -1;
        if (i < format.size() && format.at(i) == QLatin1Char('.')) {
            ++i;
            precision = 0;
            while (i < format.size() && format.at(i).isDigit())
                precision = precision * 10 + format.at(i++).digitValue();
        }
        if (i >= format.size())
            throw SdmError(QStringLiteral("Формат обрывается после '%'"));
        if (argIndex >= args.size())
            throw SdmError(QStringLiteral("Формату не хватает аргументов"));
        out += formatOne(format.at(i), args.at(argIndex++), leftAlign, width, precision);
    }
    return out;
}

// A null clock selects the shared system clock.
TLogger::TLogger(QString fileName, bool eraseLogFile, const Clock *clock)
    : EraseLogFile(eraseLogFile), m_fileName(std::move(fileName)), m_clock(clock ? clock : &systemClock())
{
}

void TLogger::Log(const QString &text, bool isError) noexcept
{
    // A redirect takes the text instead of the file, even with EnableLogFile off, and anything it
    // throws is swallowed.
    if (redirect) {
        try {
            redirect(text, isError);
        } catch (...) {
        }
        return;
    }
    if (!EnableLogFile)
        return;
    try {
        // Erasing applies only to the logger's first write; later entries append.
        const bool truncate = !QFile::exists(m_fileName) || (EraseLogFile && m_firstWrite);
        QString out;
        if (m_firstWrite) {
            out += kCrLf + starLine() + kCrLf + ProgramName + QLatin1Char(' ') + QLatin1String(kProgramVersion) + kCrLf
                   + systemVersionLine() + kCrLf + starLine() + kCrLf + kCrLf;
        }
        const QString stamp = formatDateTimeLog(m_clock->now()) + QLatin1Char(':');
        const QString kind = QLatin1Char('\t') + QLatin1String(isError ? "ERR" : "LOG") + QLatin1Char('\t');
        // Continuation lines are padded by the stamp's width, so they line up under the first line
        // and begin with blanks, which cutLogFile relies on.
        const QString indent = QString(stamp.size(), QLatin1Char(' ')) + kind;
        QStringList lines = splitLines(text);
        if (lines.isEmpty())
            lines << QString();
        QString entry = stamp + kind + lines.at(0);
        for (int i = 1; i < lines.size(); ++i)
            entry += kCrLf + indent + lines.at(i);
        // Trimming applies to the whole entry, so only its outer ends lose blanks and control
        // characters; inner lines keep theirs.
        out += trimControls(entry) + kCrLf;

        QString error;
        qint64 size = 0;
        if (appendBytes(m_fileName, toCp1251(out), truncate, &error, &size)) {
            m_firstWrite = false;
            // For example, with MaxFileSize 1000, a write that brings the file to 1200 bytes keeps
            // at most its newest 500 bytes, starting from the first entry found there.
            if (MaxFileSize > 0 && size > MaxFileSize)
                cutLogFile(m_fileName, MaxFileSize / 2);
        }
    } catch (...) {
        // Logging never raises.
    }
}

void TLogger::LogFmt(const QString &format, const QVariantList &args, bool isError) noexcept
{
    try {
        // A malformed format or a missing argument throws inside formatText and is swallowed here,
        // so nothing is logged.
        Log(formatText(format, args), isError);
    } catch (...) {
    }
}

TErrorLog::TErrorLog(QString fileName, const Clock *clock)
    : m_fileName(std::move(fileName)), m_clock(clock ? clock : &systemClock())
{
}

void TErrorLog::AppendStringToFile(const QString &text)
{
    if (redirect)
        redirect(text);
    else
        AppendStringToFile(text, m_fileName);
}

void TErrorLog::AppendStringToFile(const QString &text, const QString &fileName)
{
    guarded("common.AppendStringToFile", [&] {
        // Texts that carry the access-violation phrase are dropped without writing.
        if (text.contains(kAccessViolation))
            return;
        const bool header = m_headerPending || !QFile::exists(fileName);
        QString out;
        if (header) {
            out += kCrLf + starLine() + kCrLf + ProgramName + QLatin1Char(' ') + QLatin1String(kProgramVersion) + kCrLf
                   + systemVersionLine() + kCrLf + kCrLf;
        }
        out += formatDateTimeRu(m_clock->now()) + QStringLiteral(": ") + text + kCrLf;
        QString error;
        if (!appendBytes(fileName, toCp1251(out), false, &error))
            throw SdmError(error);
        // The pending banner is cleared only after a successful write, so a failed write brings it
        // back next time.
        if (header)
            m_headerPending = false;
    });
}

void TruncateFile(const QString &fileName, int keepLines)
{
    guarded("common.TruncateFile", [&] {
        if (!QFile::exists(fileName))
            return;
        QString text;
        if (!readTextFile(fileName, &text))
            throw SdmError(QStringLiteral("Не удалось прочитать файл: %1").arg(fileName));
        const QStringList lines = splitLines(text);
        if (lines.size() <= keepLines)
            return;
        writeTextFileAtomic(fileName, lines.mid(lines.size() - keepLines).join(kCrLf) + kCrLf, FileAccess::Private);
    });
}

} // namespace sdm
