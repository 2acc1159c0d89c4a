/*
 * Searches the balance table's texts and provides the small window that asks for the search text.
 * findInTable scans column by column from column 1, first the rows after the last find and then
 * from the top. The window only emits the typed text when its button is clicked or Enter is
 * pressed.
 */
#include "face/table/BalanceFindWindow.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace sdm {

GridCell findInTable(const QAbstractItemModel &model, const QString &text, int lastRow)
{
    const int rows = model.rowCount();
    const int cols = model.columnCount();
    // Each column from 1 is scanned top to bottom within the row range, so a match in an earlier
    // column wins over one in an earlier row. Column 0 is never searched.
    const auto scan = [&](int fromRow, int toRow) {
        for (int c = 1; c < cols; ++c) {
            for (int r = fromRow; r <= toRow && r < rows; ++r) {
                if (model.index(r, c).data().toString().contains(text, Qt::CaseInsensitive))
                    return GridCell{r, c};
            }
        }
        return GridCell();
    };
    if (text.isEmpty())
        return GridCell();
    // With lastRow -1, the first scan covers every row and the second scan is empty. With lastRow
    // 4, rows 5 onward come first, then rows 0 to 4.
    const GridCell after = scan(lastRow + 1, rows - 1);
    return after.found() ? after : scan(0, lastRow);
}

BalanceFindWindow::BalanceFindWindow(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_edit(new QLineEdit(this)),
      m_button(new QPushButton(QStringLiteral("Найти"), this))
{
    setObjectName(QStringLiteral("frmPhonesInfoFind"));
    setWindowTitle(QStringLiteral("Поиск"));
    m_edit->setObjectName(QStringLiteral("edFind"));
    m_button->setObjectName(QStringLiteral("btnFind"));
    m_button->setDefault(true);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_edit);
    layout->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, [this] { Q_EMIT findRequested(m_edit->text()); });
    // Enter in the edit box clicks the button, so both Enter and a click emit findRequested once.
    connect(m_edit, &QLineEdit::returnPressed, m_button, &QPushButton::click);
}

void BalanceFindWindow::open()
{
    m_edit->clear();
    show();
    raise();
    activateWindow();
    m_edit->setFocus();
}

void BalanceFindWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace sdm
