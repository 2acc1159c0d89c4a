#pragma once
// The JavaScript operator plug-in file (".jssdm"): a header of "//" comment lines with the
// plug-in's names, version, author, icon and description, a blank line, then the script.
// The file is cp1251 text.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace sdm {

// The maker's page named in the first line of a written plug-in file.
extern const QString kPluginMakerPage;

struct TJsPluginFile
{
    QString FullName;  // the operator's name as shown
    QString ShortName; // the operator key accounts refer to
    QString Version;
    QString Author;
    // The icon as a BMP file; empty: the program's default plug-in icon.
    QByteArray Icon;
    QStringList Description;
    QStringList Body; // the script, one entry per line
    // How the file ends its lines and whether its last line has an end: kept from the file
    // read, so writing it back changes only what was edited.
    QString LineBreak = QStringLiteral("\r\n");
    bool FinalLineBreak = false;

    // Replaces every property with what the text holds.
    void LoadFromText(const QString &text);
    // The body as one text, with the file's line ends; and back.
    QString BodyText() const;
    void SetBodyText(const QString &text);
    // Reads the file (cp1251); raises SdmError when it cannot be read.
    void LoadFromFile(const QString &path);
    // The file as written: the fixed instruction lines, the header values, a blank line,
    // the body; lines end with LineBreak.
    QString ToText() const;
    // Raises SdmError when the file cannot be written or a value has no cp1251 form.
    void SaveToFile(const QString &path) const;

private:
    // The icon as the file read spelled it: another zlib writer's stream of the same
    // picture is written back as it was.
    QByteArray m_loadedIcon;
    QString m_loadedIconText;
};

// The header's icon value: zlib stream of the BMP file, two uppercase hex digits per byte.
// Decoding gives empty bytes for a value that is no such stream.
QString EncodePluginIcon(const QByteArray &bmp);
QByteArray DecodePluginIcon(const QString &hex);

} // namespace sdm
