#pragma once
// Shared helpers of the tests: temporary working folders and test data files.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace sdmtest {

// Path of a file below tests/data.
QString dataPath(const QString &relative);
QByteArray readBytes(const QString &path);
void writeBytes(const QString &path, const QByteArray &bytes);

// A temporary folder that stands in for the program's working directory.
class TempWorkDir
{
public:
    TempWorkDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

} // namespace sdmtest
