/*
 * Small file helpers for the tests that turn a failed open, a short write or a temporary folder
 * that could not be made into a std::runtime_error, so a test stops at its setup.
 */
#include "support/TestSupport.h"

#include <QFile>
#include <stdexcept>

namespace sdmtest {

QString dataPath(const QString &relative) { return QStringLiteral(SALDOMIR_TEST_DATA "/") + relative; }

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return f.readAll();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A write that returns fewer bytes than given counts as a failure too.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

TempWorkDir::TempWorkDir()
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

} // namespace sdmtest
