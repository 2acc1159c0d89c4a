#pragma once
// The user's side of the balance table's spreadsheet export: the file name, the questions
// and the messages around writing the workbook.

#include <QDateTime>
#include <QString>
#include <functional>

class QWidget;

namespace sdm {

struct AppContext;

// "Balance yyyy-MM-dd hh-mm-ss.xlsx" for the moment `now`.
QString ProposedExportFileName(const QDateTime &now);

// Asks where to save, writes the monitored accounts (only the marked ones when
// `onlyMarked`) and offers to open the file. Every failure ends in a message box; nothing
// is raised.
void SaveInfoToExcel(AppContext &ctx, bool onlyMarked, QWidget *parent);

// The file question on its own: given the proposed full path, the chosen one, or empty when
// the user cancels.
using ChooseExportFile = std::function<QString(const QString &proposed)>;

// SaveInfoToExcel with the file question answered by `choose`.
void SaveInfoToExcel(AppContext &ctx, bool onlyMarked, QWidget *parent, const ChooseExportFile &choose);

} // namespace sdm
