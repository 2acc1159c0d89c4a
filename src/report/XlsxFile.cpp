#include "report/XlsxFile.h"

#include "util/SdmError.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <xlsxwriter.h>

namespace sdm {

QString XlsxErrorText(const QString &what, int error)
{
    return what + QStringLiteral(": ") + QString::fromUtf8(lxw_strerror(lxw_error(error)));
}

void WriteXlsxFile(const QString &path, const std::function<void(lxw_workbook *)> &fill)
{
    const QFileInfo target(path);
    const QDir dir = target.absoluteDir();
    if (!dir.exists())
        throw SdmError(QStringLiteral("Папка \"%1\" не существует").arg(QDir::toNativeSeparators(dir.path())));
    // The user's file is written by QSaveFile: beside the target, renamed over it once
    // complete, with the mode of the file it replaces or, for a new one, the mode the umask
    // leaves. Opening it first also proves the folder is writable before anything is built.
    QSaveFile out(target.absoluteFilePath());
    if (!out.open(QIODevice::WriteOnly))
        throw SdmError(QStringLiteral("Не удалось создать файл в папке \"%1\": %2")
                           .arg(QDir::toNativeSeparators(dir.path()), out.errorString()));
    // libxlsxwriter writes to a file name: the workbook is built in a private temporary file
    // and then copied.
    QTemporaryFile temp(QDir::temp().filePath(QStringLiteral("saldomir-XXXXXX.xlsx")));
    if (!temp.open())
        throw SdmError(QStringLiteral("Не удалось создать временный файл: ") + temp.errorString());
    const QByteArray tempName = QFile::encodeName(temp.fileName());
    temp.close();

    lxw_workbook *wb = workbook_new(tempName.constData());
    if (!wb)
        throw SdmError(QStringLiteral("Не удалось создать книгу Excel"));
    try {
        fill(wb);
    } catch (...) {
        workbook_close(wb); // frees it; the temporary files go with `temp` and `out`
        throw;
    }
    const lxw_error closed = workbook_close(wb);
    if (closed != LXW_NO_ERROR)
        throw SdmError(
            XlsxErrorText(QStringLiteral("Ошибка записи файла \"%1\"").arg(QDir::toNativeSeparators(path)), closed));
    if (!temp.open())
        throw SdmError(QStringLiteral("Не удалось прочитать временный файл: ") + temp.errorString());
    QString failure;
    while (failure.isEmpty() && !temp.atEnd()) {
        const QByteArray chunk = temp.read(1 << 20);
        if (chunk.isEmpty())
            failure = temp.errorString();
        else if (out.write(chunk) != chunk.size())
            failure = out.errorString();
    }
    if (failure.isEmpty() && !out.commit())
        failure = out.errorString();
    if (!failure.isEmpty())
        throw SdmError(
            QStringLiteral("Файл \"%1\" не может быть перезаписан: %2").arg(QDir::toNativeSeparators(path), failure));
}

} // namespace sdm
