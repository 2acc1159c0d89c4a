#pragma once
// Finding a text in the balance table: the find step over a model's texts, and the small
// window "Поиск" that asks for the text.

#include <QAbstractItemModel>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace sdm {

struct GridCell
{
    int row = -1;
    int column = -1;
    bool found() const { return row >= 0; }
};

// Case-insensitive substring search from column 1: first the rows after lastRow in each
// column, then, when nothing is found, the rows up to lastRow. lastRow -1 is the top.
GridCell findInTable(const QAbstractItemModel &model, const QString &text, int lastRow);

// "Поиск": an edit box and a button; Enter presses the button, Escape closes.
class BalanceFindWindow : public QWidget
{
    Q_OBJECT
public:
    explicit BalanceFindWindow(QWidget *parent = nullptr);

    // Shows the window with an empty edit box.
    void open();

Q_SIGNALS:
    void findRequested(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLineEdit *m_edit;
    QPushButton *m_button;
};

} // namespace sdm
