/*
 * A table model over a ListModel with a fixed set of columns. reemplazo swaps every row at once
 * with a model reset, and data maps each role onto the row's caption, sub-items, check mark, note,
 * icon index and state index. Check marks live only in column 0. marco goes through setData, and
 * marco_todas sets rows directly, but both keep a row that cannot be checked unchecked and tell
 * views with dataChanged.
 */
#include "app/gui/ModeloLista.h"

#include <QApplication>
#include <QBrush>
#include <QStyle>

namespace kalma {

ModeloLista::ModeloLista(std::vector<ColumnaLista> columnas, QObject* parent)
    : QAbstractTableModel(parent), columnas_(std::move(columnas)) {}

void ModeloLista::reemplazo(ListModel filas) {
    beginResetModel();
    filas_ = std::move(filas);
    endResetModel();
}

void ModeloLista::marco_todas(bool marcada) {
    // No rows, no signal: index(rowCount() - 1, 0) would have no row to name.
    if (filas_.rows.empty()) return;
    for (auto& f : filas_.rows) f.checked = marcada && f.checkable;
    // One signal covers column 0 from the first row to the last.
    emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
}

void ModeloLista::marco(int fila, bool marcada) {
    // An out-of-range row gives an invalid index, so setData refuses it and nothing changes.
    setData(index(fila, 0), static_cast<int>(marcada ? Qt::Checked : Qt::Unchecked), Qt::CheckStateRole);
}

int ModeloLista::rowCount(const QModelIndex& parent) const {
    // A flat table: any valid parent has no children.
    return parent.isValid() ? 0 : filas_.count();
}

int ModeloLista::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columnas_.size());
}

QVariant ModeloLista::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= filas_.count()) return {};
    const ListRow& fila = filas_.rows[static_cast<size_t>(index.row())];
    const int col = index.column();
    switch (role) {
        case Qt::DisplayRole: {
            if (col == 0) return QString::fromStdString(fila.caption);
            // Column c shows subItems[c - 1]. A row with one sub-item under three columns leaves
            // column 2 blank.
            const size_t sub = static_cast<size_t>(col - 1);
            return sub < fila.subItems.size() ? QString::fromStdString(fila.subItems[sub]) : QString();
        }
        case Qt::CheckStateRole:
            if (col == 0) return static_cast<int>(fila.checked ? Qt::Checked : Qt::Unchecked);
            return {};
        case Qt::ToolTipRole:
            if (!fila.note.empty()) return QString::fromStdString(fila.note);
            return {};
        case Qt::DecorationRole:
            // A row that cannot be checked shows why at a glance; its note tells the rest. Otherwise the
            // icon is the row's: 1 errors, 2 warnings.
            if (col != 0) return {};
            if (!fila.checkable) return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
            if (fila.imageIndex == 1)
                return QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical);
            if (fila.imageIndex == 2)
                return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
            return {};
        case Qt::ForegroundRole:
            if (!fila.checkable) return QBrush(Qt::darkRed);
            return {};
        case Qt::BackgroundRole:
            // A row in state 1 stands for something already stored: the note says where.
            if (fila.stateIndex == 1) return QBrush(QColor(255, 243, 205));
            return {};
        case Qt::TextAlignmentRole: {
            // Alignment belongs to the column, not the row, and matches headerData's.
            const bool derecha = columnas_[static_cast<size_t>(col)].derecha;
            return QVariant::fromValue(Qt::AlignVCenter | (derecha ? Qt::AlignRight : Qt::AlignLeft));
        }
        default:
            return {};
    }
}

bool ModeloLista::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole) return false;
    if (index.row() >= filas_.count()) return false;
    ListRow& fila = filas_.rows[static_cast<size_t>(index.row())];
    // Any value other than Qt::Checked, such as PartiallyChecked, unchecks.
    const bool marcada = value.toInt() == Qt::Checked;
    // Checking a row that cannot be checked is refused; unchecking it is allowed.
    if (marcada && !fila.checkable) return false;
    fila.checked = marcada;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags ModeloLista::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only column 0 of a checkable row gets the user-checkable flag, so views draw no box anywhere
    // else.
    if (index.column() == 0 && index.row() < filas_.count() &&
        filas_.rows[static_cast<size_t>(index.row())].checkable)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant ModeloLista::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    const ColumnaLista& c = columnas_[static_cast<size_t>(section)];
    // Titles are kept as UTF-8 character strings.
    if (role == Qt::DisplayRole) return QString::fromUtf8(c.titulo);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter | (c.derecha ? Qt::AlignRight : Qt::AlignLeft));
    return {};
}

}  // namespace kalma
