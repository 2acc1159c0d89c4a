/*
 * Writes an .xlsx file through libxlsxwriter and touches the target only once the workbook is
 * complete. It reserves a hidden temporary name in the target's folder, lets the caller fill the
 * workbook, closes it, and renames the result to the target. Each failure raises an SdmError, and
 * QTemporaryFile still owns the temporary file at every throw, so it removes it.
 */
#include "face/XlsxFile.h"

#include "util/SdmError.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <xlsxwriter.h>

namespace sdm {

QString XlsxErrorText(const QString &what, int error)
{
    // Appends libxlsxwriter's text for the error code to `what`.
    return what + QStringLiteral(": ") + QString::fromUtf8(lxw_strerror(lxw_error(error)));
}

void WriteXlsxFile(const QString &path, const std::function<void(lxw_workbook *)> &fill)
{
    const QFileInfo target(path);
    const QDir dir = target.absoluteDir();
    if (!dir.exists())
        throw SdmError(QStringLiteral("Папка \"%1\" не существует").arg(QDir::toNativeSeparators(dir.path())));
    // Reserving the name also proves the folder is writable before anything is built.
    QTemporaryFile temp(dir.filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    if (!temp.open())
        throw SdmError(QStringLiteral("Не удалось создать файл в папке \"%1\": %2")
                           .arg(QDir::toNativeSeparators(dir.path()), temp.errorString()));
    // Closed at once so the library can create the file under that name; `temp` still removes it
    // on the way out.
    const QByteArray tempName = QFile::encodeName(temp.fileName());
    temp.close();

    lxw_workbook *wb = workbook_new(tempName.constData());
    if (!wb)
        throw SdmError(QStringLiteral("Не удалось создать книгу Excel"));
    try {
        fill(wb);
    } catch (...) {
        workbook_close(wb); // frees it; the temporary file goes with `temp`
        throw;
    }
    const lxw_error closed = workbook_close(wb);
    if (closed != LXW_NO_ERROR)
        throw SdmError(
            XlsxErrorText(QStringLiteral("Ошибка записи файла \"%1\"").arg(QDir::toNativeSeparators(path)), closed));
    // The temporary file lies in the target's folder, so the rename moves no data between file
    // systems.
    if (std::rename(tempName.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        throw SdmError(QStringLiteral("Файл \"%1\" не может быть перезаписан: %2")
                           .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(errno))));
    temp.setAutoRemove(false); // it is the target now
}

} // namespace sdm
