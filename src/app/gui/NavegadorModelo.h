#pragma once
// Shows a core list model in a Qt item view as it stands: its own columns (caption, width, alignment), the
// caption in column 0 with an icon that the owner picks for each row, the sub-items in the following
// columns, and a tip per row.
#include <QAbstractTableModel>
#include <QIcon>
#include <QString>
#include <functional>

#include "services/Models.h"

namespace kalma {

class ModeloFilas : public QAbstractTableModel {
    Q_OBJECT
  public:
    // The icon of a row (by its index), or none; and its tip (the row's note when not given).
    using Icono = std::function<QIcon(const ListRow&, int)>;
    using Consejo = std::function<QString(const ListRow&, int)>;

    explicit ModeloFilas(QObject* parent = nullptr);

    void seteo_icono(Icono icono) { icono_ = std::move(icono); }
    void seteo_consejo(Consejo consejo) { consejo_ = std::move(consejo); }
    // Takes the rows (and the columns) of a finished fill; the view is reset once.
    void reemplazo(ListModel filas);
    const ListModel& filas() const { return filas_; }
    // The row at `fila`, or null.
    const ListRow* fila(int fila) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    ListModel filas_;
    Icono icono_;
    Consejo consejo_;
};

// A round mark of one colour, for the icons of states and check results.
QIcon marca(const QColor& color);

}  // namespace kalma
