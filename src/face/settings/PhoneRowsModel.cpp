/*
 * Presents the accounts of a PhoneSettings as a flat table, one account per line, numbered from 1
 * and drawn on line number-1. Each column shows one field through the display, edit, check, colour
 * and tooltip roles. Whether a line's cells can be edited follows its Monitor flag, and flags and
 * setData apply the same rule. Dragging a line's number cell onto another line moves that account
 * inside a model reset. rowsReplaced and accountChanged report changes the owner made to the rows
 * outside the model.
 */
#include "face/settings/PhoneRowsModel.h"

#include "accounts/OperatorCatalogue.h"
#include "face/settings/ExSetupForm.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QMimeData>
#include <QPixmap>

namespace sdm {

namespace {

const QColor kButtonFace(240, 240, 240);
const QColor kOperatorBlue(0, 0, 255);
const QColor kOperatorRed(255, 0, 0);

// Reads the dragged account number in the model's own MIME format. Null data, a missing format or
// text that is not a number gives 0, which no account has, so canDropMimeData turns such a drop
// down.
int droppedAccount(const QMimeData *data)
{
    if (!data || !data->hasFormat(QLatin1String(PhoneRowsModel::kMimeType)))
        return 0;
    bool ok = false;
    const int n = data->data(QLatin1String(PhoneRowsModel::kMimeType)).toInt(&ok);
    return ok ? n : 0;
}

} // namespace

PhoneRowsModel::PhoneRowsModel(PhoneSettings &rows, QObject *parent) : QAbstractTableModel(parent), m_rows(rows)
{
    // Drawn once: the view asks for the mark of every visible line at each repaint.
    m_plainIcon = QIcon(QPixmap::fromImage(ExSetupPicture(QStringLiteral("ExSetupPhone"))));
    m_setIcon = QIcon(QPixmap::fromImage(ExSetupPicture(QStringLiteral("ExSetupPhone1"))));
}

void PhoneRowsModel::rowsReplaced()
{
    // An empty reset pair: the rows were replaced in m_rows directly, and this makes every view
    // drop its indexes and reread the counts and cells.
    beginResetModel();
    endResetModel();
}

int PhoneRowsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows.PhoneCount(); }

int PhoneRowsModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant PhoneRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int n = accountOf(index);
    const TPhoneSetting &r = m_rows.row(n);
    const auto column = Column(index.column());
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case Number: return n;
        case Login: return r.Number;
        case Password:
            // Stars only, as many as the password has (a stored one that could not be read
            // shows as set).
            return QString(r.Password.isEmpty() && !r.UndecodedPassword.isEmpty() ? 8 : r.Password.size(),
                           QLatin1Char('*'));
        case Alias: return r.Alias;
        case Operator: return r.Region;
        default: return {};
        }
    case Qt::DecorationRole:
        // Extended shows only an icon: the filled one when HasExSetup finds settings in the row's
        // ExSetup, the plain one otherwise.
        if (column == Extended)
            return HasExSetup(r.ExSetup) ? m_setIcon : m_plainIcon;
        return {};
    case Qt::EditRole:
        switch (column) {
        case Login: return r.Number;
        case Password: return r.Password; // for the masked editor only
        case Alias: return r.Alias;
        default: return {};
        }
    case Qt::CheckStateRole:
        if (column == Monitor)
            return r.Monitor ? Qt::Checked : Qt::Unchecked;
        if (column == Tray)
            return r.TrayShow ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        return int((column == Number || column == Operator || column == Extended ? Qt::AlignCenter
                                                                                 : Qt::AlignLeft | Qt::AlignVCenter));
    case Qt::ForegroundRole:
        // The user-defined operator stands out in red and bold (see FontRole); every other
        // operator is blue.
        if (column == Operator)
            return QBrush(r.Region == kCustomShortName ? kOperatorRed : kOperatorBlue);
        return {};
    case Qt::FontRole:
        if (column == Operator && r.Region == kCustomShortName) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::BackgroundRole:
        // The number cell is always painted button grey. Login, password and alias turn grey while
        // monitoring is off, which matches flags leaving them uneditable then.
        if (column == Number || (!r.Monitor && (column == Login || column == Password || column == Alias)))
            return QBrush(kButtonFace);
        return {};
    case Qt::ToolTipRole:
        switch (column) {
        case Monitor: return QStringLiteral("Включить мониторинг телефона");
        case Tray: return QStringLiteral("Отображать информацию по этому телефону в трее");
        case Operator: return QStringLiteral("Выбор оператора");
        case Extended: return QStringLiteral("Дополнительная настройка телефона");
        default: return {};
        }
    default: return {};
    }
}

QVariant PhoneRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Number and Tray have no caption and fall to the empty default.
    switch (Column(section)) {
    case Monitor: return QStringLiteral("вкл.");
    case Login: return QStringLiteral("Телефон/Логин");
    case Password: return QStringLiteral("Пароль");
    case Alias: return QStringLiteral("Псевдоним");
    case Operator: return QStringLiteral("Оператор");
    case Extended: return QStringLiteral("Доп.");
    default: return QString();
    }
}

Qt::ItemFlags PhoneRowsModel::flags(const QModelIndex &index) const
{
    // The empty area below the lines is marked as a drop target, yet canDropMimeData still refuses
    // any drop that does not land on a line.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    const TPhoneSetting &r = m_rows.row(accountOf(index));
    // Every line takes a dropped row; the number cell is the handle to drag.
    Qt::ItemFlags f = Qt::ItemIsDropEnabled;
    switch (Column(index.column())) {
    case Number: return f | Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    case Monitor: return f | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
    // Tray and the editable or clickable cells are enabled only while the line's Monitor is on;
    // Monitor itself stays clickable so the line can be switched back on.
    case Tray: return r.Monitor ? f | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : f;
    case Login:
    case Password:
    case Alias: return r.Monitor ? f | Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable : f;
    case Operator:
    case Extended: return r.Monitor ? f | Qt::ItemIsEnabled : f;
    default: return f;
    }
}

bool PhoneRowsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // The flags check makes the Monitor rule binding here too: a disabled cell refuses any value,
    // even one set by code.
    if (!index.isValid() || !(flags(index) & Qt::ItemIsEnabled))
        return false;
    const int n = accountOf(index);
    TPhoneSetting &r = m_rows.editRow(n);
    const auto column = Column(index.column());
    if (role == Qt::CheckStateRole && column == Monitor) {
        r.Monitor = value.toInt() == Qt::Checked;
        // The row's other cells are enabled or not with it.
        Q_EMIT dataChanged(this->index(index.row(), 0), this->index(index.row(), ColumnCount - 1));
        return true;
    }
    if (role == Qt::CheckStateRole && column == Tray) {
        if (value.toInt() != Qt::Checked)
            return false; // one account always takes the tray until another choice is made
        // Checking an account clears TrayShow on every other account and repaints their tray
        // cells. For example, with account 2 marked, checking 3 unmarks 2 and marks 3.
        for (int k = 1; k <= m_rows.PhoneCount(); ++k) {
            if (k != n && m_rows.row(k).TrayShow) {
                m_rows.editRow(k).TrayShow = false;
                Q_EMIT dataChanged(this->index(k - 1, Tray), this->index(k - 1, Tray));
            }
        }
        r.TrayShow = true;
        Q_EMIT dataChanged(index, index);
        // trayAccountChosen carries the account number counted from 1, not the view line.
        Q_EMIT trayAccountChosen(n);
        return true;
    }
    if (role != Qt::EditRole)
        return false;
    const QString text = value.toString();
    switch (column) {
    case Login: r.Number = text; break;
    case Alias: r.Alias = text; break;
    case Password:
        // Typing a password drops the undecoded one, so the cell now shows as many stars as the
        // new text has; an empty entry shows none.
        r.Password = text;
        r.UndecodedPassword.clear();
        break;
    default: return false;
    }
    Q_EMIT dataChanged(index, index);
    return true;
}

QStringList PhoneRowsModel::mimeTypes() const { return {QLatin1String(kMimeType)}; }

QMimeData *PhoneRowsModel::mimeData(const QModelIndexList &indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    // Only the first index's account travels, as its number in text; the number cell is the one
    // drag-enabled cell.
    data->setData(QLatin1String(kMimeType), QByteArray::number(accountOf(indexes.first())));
    return data;
}

bool PhoneRowsModel::canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                     const QModelIndex &parent) const
{
    // The position between lines is ignored: the target is the line given by parent, and only a
    // move onto an existing line is accepted.
    Q_UNUSED(row)
    Q_UNUSED(column)
    return action == Qt::MoveAction && droppedAccount(data) > 0 && parent.isValid();
}

bool PhoneRowsModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                  const QModelIndex &parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    moveAccount(droppedAccount(data), accountOf(parent));
    // The move is done here; the view must not remove the dragged line afterwards.
    return false;
}

void PhoneRowsModel::moveAccount(int a, int b)
{
    // Equal, zero or out-of-range numbers leave the rows untouched; a number dropped from another
    // source could be any positive value.
    if (a == b || a < 1 || b < 1 || a > m_rows.PhoneCount() || b > m_rows.PhoneCount())
        return;
    // A full reset rather than row-move signals: after the reorder the view rereads every line,
    // and its selection is dropped.
    beginResetModel();
    m_rows.MovePhoneLine(a, b);
    endResetModel();
}

// Repaints the whole line of account n, shown on view line n-1, after the owner changed that row
// outside the model.
void PhoneRowsModel::accountChanged(int n) { Q_EMIT dataChanged(index(n - 1, 0), index(n - 1, ColumnCount - 1)); }

} // namespace sdm
