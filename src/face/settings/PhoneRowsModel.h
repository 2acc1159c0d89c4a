#pragma once
// The account rows of the settings window as a table model over the rows being edited: one
// line per account position (up to 1310), the monitor switch, the tray choice, login,
// password (never shown: stars), alias, operator code and the extended settings' mark.
// A row whose monitor switch is off keeps its values but cannot be edited. Rows move by
// dragging a line onto another; nothing reaches phones.ini before the window saves.

#include "accounts/PhoneSettings.h"

#include <QAbstractTableModel>
#include <QIcon>

namespace sdm {

class PhoneRowsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Number, Monitor, Tray, Login, Password, Alias, Operator, Extended, ColumnCount };
    static constexpr const char *kMimeType = "application/x-saldomir-account-row";

    explicit PhoneRowsModel(PhoneSettings &rows, QObject *parent = nullptr);

    // The rows were replaced (loaded, imported, restored).
    void rowsReplaced();
    // Row n (1-based) at the model's row n - 1.
    static int accountOf(const QModelIndex &index) { return index.row() + 1; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

    // Moves account a to position b (both 1-based); the rows in between shift by one.
    void moveAccount(int a, int b);
    // Account n's operator or extended settings changed outside the model.
    void accountChanged(int n);

Q_SIGNALS:
    // An account took the tray (0: none of the rows has it any more).
    void trayAccountChosen(int n);

private:
    PhoneSettings &m_rows;
    QIcon m_plainIcon;
    QIcon m_setIcon;
};

} // namespace sdm
