/*
 * Runs the balance export from the user's side. When only marked phones are wanted, it first
 * checks that some exist, then asks for a file in the documents folder under a time-stamped name.
 * It forces the .xlsx suffix, writes the sheet built by BalanceExportSheet and offers to open the
 * result. Any exception from writing is caught, added to the context's error log and shown in a
 * warning.
 */
#include "face/table/BalanceExportDialog.h"

#include "app/AppContext.h"
#include "report/BalanceExport.h"
#include "util/SdmError.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QStandardPaths>
#include <QUrl>

namespace sdm {

QString ProposedExportFileName(const QDateTime &now)
{
    // Dashes separate the time parts, since colons are not allowed in Windows file names.
    return QStringLiteral("Balance ") + now.toString(QStringLiteral("yyyy-MM-dd hh-mm-ss")) + QStringLiteral(".xlsx");
}

void SaveInfoToExcel(AppContext &ctx, bool onlyMarked, QWidget *parent)
{
    // The dialog itself asks before replacing an existing file.
    SaveInfoToExcel(ctx, onlyMarked, parent, [parent](const QString &proposed) {
        return QFileDialog::getSaveFileName(parent, QString(), proposed, QStringLiteral("*.xlsx"));
    });
}

void SaveInfoToExcel(AppContext &ctx, bool onlyMarked, QWidget *parent, const ChooseExportFile &choose)
{
    const QString title = ctx.programName;
    if (onlyMarked && !HasMarkedPhones(ctx)) {
        QMessageBox::information(parent, title, QStringLiteral("\"Подсвеченных\" телефонов нет !"));
        return;
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString proposed = QDir(folder).filePath(ProposedExportFileName(ctx.now()));
    // An empty answer means the user cancelled, so the export ends without any message.
    QString path = choose(proposed);
    if (path.isEmpty())
        return;
    // The check ignores case, so "a.XLSX" is kept as it is while "a" becomes "a.xlsx".
    if (!path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        path += QLatin1String(".xlsx");

    try {
        WriteXlsx(BalanceExportSheet(ctx, onlyMarked), path, QStringLiteral("Баланс"));
    } catch (...) {
        const QString message = currentExceptionMessage();
        ctx.appendError(message);
        QMessageBox::warning(parent, title, message);
        return;
    }
    const QMessageBox::StandardButton answer = QMessageBox::question(
        parent, title, QStringLiteral("Текущие данные по всем телефонам успешно записаны в Excel. Открыть?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer == QMessageBox::Yes)
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace sdm
