/*
 * Adapts a core list model to Qt's table model. Column 0 shows the row's caption, plus an icon
 * when the owner has set an icon callback; later columns show the row's sub-items. Each row's tip
 * comes from the tip callback, or else from the row's note. Alignment follows each column's
 * right-aligned flag. reemplazo swaps in a whole new list at once, and marca draws the coloured
 * dots used as icons.
 */
#include "app/gui/NavegadorModelo.h"

#include <QPainter>
#include <QPixmap>

namespace kalma {

ModeloFilas::ModeloFilas(QObject* parent) : QAbstractTableModel(parent) {}

void ModeloFilas::reemplazo(ListModel filas) {
    // The reset makes attached views drop their indexes and ask again for both rows and columns,
    // since the new list may bring different columns.
    beginResetModel();
    filas_ = std::move(filas);
    endResetModel();
}

const ListRow* ModeloFilas::fila(int fila) const {
    // Every lookup in data goes through this bounds check, so an out-of-range row yields an empty
    // value.
    if (fila < 0 || fila >= filas_.count()) return nullptr;
    return &filas_.rows[static_cast<size_t>(fila)];
}

int ModeloFilas::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : filas_.count();
}

int ModeloFilas::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(filas_.columns.size());
}

QVariant ModeloFilas::data(const QModelIndex& index, int role) const {
    const ListRow* f = index.isValid() ? fila(index.row()) : nullptr;
    if (!f) return {};
    const int col = index.column();
    switch (role) {
        case Qt::DisplayRole: {
            if (col == 0) return QString::fromStdString(f->caption);
            // Column 1 shows subItems[0]; with 2 sub-items and 5 columns, columns 3 and 4 show
            // empty text.
            const size_t sub = static_cast<size_t>(col - 1);
            return sub < f->subItems.size() ? QString::fromStdString(f->subItems[sub]) : QString();
        }
        case Qt::DecorationRole:
            if (col == 0 && icono_) return icono_(*f, index.row());
            return {};
        case Qt::ToolTipRole: {
            const QString tip = consejo_ ? consejo_(*f, index.row()) : QString::fromStdString(f->note);
            // An empty tip is returned as no value, so no tooltip appears.
            if (!tip.isEmpty()) return tip;
            return {};
        }
        case Qt::TextAlignmentRole: {
            const bool derecha = static_cast<size_t>(col) < filas_.columns.size() &&
                                 filas_.columns[static_cast<size_t>(col)].rightAligned;
            return QVariant::fromValue(Qt::AlignVCenter | (derecha ? Qt::AlignRight : Qt::AlignLeft));
        }
        default:
            return {};
    }
}

QVariant ModeloFilas::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    const ListColumn& c = filas_.columns[static_cast<size_t>(section)];
    if (role == Qt::DisplayRole) return QString::fromStdString(c.caption);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter | (c.rightAligned ? Qt::AlignRight : Qt::AlignLeft));
    return {};
}

QIcon marca(const QColor& color) {
    QPixmap p(12, 12);
    p.fill(Qt::transparent);
    QPainter pintor(&p);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setPen(color.darker(150));
    pintor.setBrush(color);
    // The 10-pixel circle inside 12 pixels leaves a margin, so the antialiased outline is not
    // clipped.
    pintor.drawEllipse(1, 1, 10, 10);
    return QIcon(p);
}

}  // namespace kalma
