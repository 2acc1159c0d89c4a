/*
 * Reads and writes the script plug-in file. LoadFromText splits the text at its first blank line
 * into header and body, pulls each header value out by key, and keeps the line ending, the final
 * line end and the icon text. ToText rebuilds a fixed header from the fields and appends BodyText.
 * LoadFromFile and SaveToFile add the cp1251 conversion and the error messages.
 */
#include "query/JsPluginFile.h"

#include "util/Cp1251.h"
#include "util/SdmError.h"
#include "util/TextConv.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace sdm {

const QString kPluginMakerPage = QStringLiteral("https://saldomir.local/plugins");

namespace {

// Matches a line beginning with "//" that holds the key followed by a colon, and captures the rest
// after that colon; case is ignored and ^ and $ work per line. "// FullName  : Foo" yields " Foo",
// and "Descript" also matches "Description" lines.
QRegularExpression headerKey(const char *key)
{
    return QRegularExpression(QStringLiteral("^//.*?%1.*?:(.*)$").arg(QLatin1String(key)),
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
}

QString firstValue(const QString &header, const char *key)
{
    const QRegularExpressionMatch m = headerKey(key).match(header);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

} // namespace

void TJsPluginFile::LoadFromText(const QString &text)
{
    *this = TJsPluginFile();
    const QStringList lines = splitLines(text);
    int blank = 0;
    // The header runs up to the first line that is empty after trimming, and that line belongs to
    // neither part. With no such line, the whole text is header and Body stays empty.
    while (blank < lines.size() && !lines.at(blank).trimmed().isEmpty())
        ++blank;
    const QString header = lines.mid(0, blank).join(QLatin1Char('\n'));
    if (blank < lines.size())
        Body = lines.mid(blank + 1);

    FullName = firstValue(header, "FullName");
    ShortName = firstValue(header, "ShortName");
    Version = firstValue(header, "Version");
    Author = firstValue(header, "Author");
    const QString icon = firstValue(header, "Icon");
    if (!icon.isEmpty()) {
        Icon = DecodePluginIcon(icon);
        m_loadedIcon = Icon;
        m_loadedIconText = icon;
    }
    // Any carriage return keeps the default CR LF; only a text with none at all is written back
    // with bare LF.
    if (!text.contains(QLatin1Char('\r')))
        LineBreak = QStringLiteral("\n");
    FinalLineBreak = text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'));
    QRegularExpressionMatchIterator it = headerKey("Descript").globalMatch(header);
    while (it.hasNext())
        Description << it.next().captured(1).trimmed();
}

void TJsPluginFile::LoadFromFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw SdmError(QStringLiteral("Не удалось открыть файл плагина %1: %2").arg(path, f.errorString()));
    LoadFromText(fromCp1251(f.readAll()));
}

QString TJsPluginFile::BodyText() const
{
    QString text = Body.join(LineBreak);
    // An empty body gets no line end. Body ["a","b"] with CR LF and a final break gives
    // "a\r\nb\r\n".
    if (FinalLineBreak && !Body.isEmpty())
        text += LineBreak;
    return text;
}

void TJsPluginFile::SetBodyText(const QString &text)
{
    Body = splitLines(text);
    FinalLineBreak = text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'));
}

QString TJsPluginFile::ToText() const
{
    QStringList out;
    out << QStringLiteral("// Плагин для программы Saldomir: ") + kPluginMakerPage << QStringLiteral("//")
        << QStringLiteral("// Инструкция по использованию:")
        << QStringLiteral("// 1. зайти в настройки программы Saldomir, перейти на закладку \"Плагины: Операторы\", "
                          "добавить плагин.")
        << QStringLiteral("// 2. После этого перейти на закладку \"Телефоны\" и в качестве оператора выбрать "
                          "оператора с названием, указанным ниже.")
        << QStringLiteral("//") << QStringLiteral("// FullName  : ") + FullName.trimmed()
        << QStringLiteral("// ShortName : ") + ShortName.trimmed()
        << QStringLiteral("// Version   : ") + Version.trimmed()
        << QStringLiteral("// Icon      : ")
               + (Icon.isEmpty()         ? QString()
                  : Icon == m_loadedIcon ? m_loadedIconText
                                         : EncodePluginIcon(Icon))
        << QStringLiteral("// Author    : ") + Author.trimmed() << QStringLiteral("// Types     : ") + Author.trimmed();
    // Joining, trimming and splitting again drops empty lines at both ends and gives each embedded
    // line break its own Descript line; an empty description writes none.
    const QString description = Description.join(QStringLiteral("\r\n")).trimmed();
    if (!description.isEmpty())
        for (const QString &line : splitLines(description))
            out << QStringLiteral("// Descript  : ") + line.trimmed();
    // The empty entry becomes the blank line after the header: the join and the added LineBreak
    // put two line ends before the body.
    out << QString();
    return out.join(LineBreak) + LineBreak + BodyText();
}

void TJsPluginFile::SaveToFile(const QString &path) const
{
    const QString text = ToText();
    // The encoding is checked before the file is opened, so an unencodable value leaves an
    // existing file as it was; QSaveFile also replaces the file only on commit.
    if (!fitsCp1251(text))
        throw SdmError(outsideCp1251Message(QStringLiteral("Плагин")));
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(toCp1251(text)) < 0 || !f.commit())
        throw SdmError(QStringLiteral("Не удалось записать файл плагина %1: %2").arg(path, f.errorString()));
}

QString EncodePluginIcon(const QByteArray &bmp)
{
    // qCompress puts the length in front of the zlib stream; the file holds the stream alone.
    return QString::fromLatin1(qCompress(bmp).mid(4).toHex().toUpper());
}

QByteArray DecodePluginIcon(const QString &hex)
{
    const QByteArray stream = QByteArray::fromHex(hex.trimmed().toLatin1());
    if (stream.isEmpty())
        return {};
    // The length is only where decompression starts; the buffer grows as the stream needs.
    QByteArray framed(4, '\0');
    // The prefix is big-endian: a 100-byte stream gives 400, written as 00 00 01 90.
    const quint32 guess = quint32(stream.size()) * 4;
    framed[0] = char(guess >> 24);
    framed[1] = char(guess >> 16);
    framed[2] = char(guess >> 8);
    framed[3] = char(guess);
    return qUncompress(framed + stream);
}

} // namespace sdm
