#pragma once
// An INI file held in memory, as the program's configuration files need it:
// cp1251 on disk, section and key names compared without regard to case, the order of
// sections, keys, comments and other lines kept, names and values trimmed when read,
// written to disk only by flush(), and then atomically (temporary file + rename).

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace sdm {

class IniFile
{
public:
    IniFile() = default;
    explicit IniFile(QString fileName) : m_fileName(std::move(fileName)) {}

    const QString &fileName() const { return m_fileName; }
    void setFileName(const QString &fileName) { m_fileName = fileName; }

    // Reads the file; a missing file gives an empty object and false.
    bool load();
    // Writes the whole object to fileName() atomically. Throws SdmError, and leaves the
    // file as it was, also when the text holds characters cp1251 cannot.
    void flush();
    bool isModified() const { return m_modified; }

    void setText(const QString &text);
    QString text() const; // CR LF line ends

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;
    // Body lines of a section that are neither comments nor blank, as they stand.
    QStringList sectionLines(const QString &section) const;
    // Replaces the body of a section (created at the end when missing) with these lines;
    // raises as writeString does.
    void setSectionLines(const QString &section, const QStringList &lines);
    void eraseSection(const QString &section);
    void deleteKey(const QString &section, const QString &key);

    QString readString(const QString &section, const QString &key, const QString &def = QString()) const;
    // Decimal, hexadecimal after "0x" or "$"; anything else gives def.
    int readInteger(const QString &section, const QString &key, int def) const;
    // An integer, any value other than 0 is true; a text that is no integer gives def.
    bool readBool(const QString &section, const QString &key, bool def) const;
    double readFloat(const QString &section, const QString &key, double def) const;

    // Names or a value with characters cp1251 cannot hold raise SdmError; nothing changes.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);
    void writeFloat(const QString &section, const QString &key, double value);

private:
    struct Line
    {
        QString key;   // empty for comments, blank and other lines
        QString value; // trimmed value of a key line
        QString raw;   // the line as read, for lines without a key
    };
    struct Section
    {
        QString name;
        std::vector<Line> lines;
    };

    const Section *findSection(const QString &section) const;
    Section &ensureSection(const QString &section);
    const Line *findKey(const QString &section, const QString &key) const;
    void rebuildIndex();

    QString m_fileName;
    std::vector<Line> m_preamble; // lines before the first section
    std::vector<Section> m_sections;
    QHash<QString, int> m_index; // lower-cased section name -> position
    bool m_modified = false;
};

} // namespace sdm
