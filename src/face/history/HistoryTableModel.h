#pragma once
// The history table as a model: one row per written history row, the texts drawn with
// thousands separators, weekends in red, the balance in bold and the row's database key
// under NNRole.

#include "report/HistoryRows.h"

#include <QAbstractTableModel>

namespace sdm {

class HistoryTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Roles {
        NNRole = Qt::UserRole + 1,
        DayStartRole, // a row after the first that starts a new day
    };

    explicit HistoryTableModel(QObject *parent = nullptr);

    void setTable(HistoryTable table, bool onlyLastPerDay);
    const HistoryTable &table() const { return m_table; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    HistoryTable m_table;
    bool m_onlyLastPerDay = false;
};

} // namespace sdm
