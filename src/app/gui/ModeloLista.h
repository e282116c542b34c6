#pragma once
// Shows a core list model (rows with caption, sub-items and check mark) in a Qt item view. The caption is
// column 0 and carries the check box; sub-items fill the following columns. A row that cannot be checked
// has no check box to click, a warning icon and dark red text; its note is the row's tip.
#include <QAbstractTableModel>
#include <QString>
#include <vector>

#include "app/core/LeoPlanilla.h"
#include "services/Models.h"

namespace kalma {

class ModeloLista : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit ModeloLista(std::vector<ColumnaLista> columnas, QObject* parent = nullptr);

    const std::vector<ColumnaLista>& columnas() const { return columnas_; }
    // The rows as they stand, check marks included.
    const ListModel& filas() const { return filas_; }
    // Takes the rows of a finished fill (the view is reset once).
    void reemplazo(ListModel filas);
    // Every row checked (or unchecked), first to last; a row that cannot be checked stays unchecked.
    void marco_todas(bool marcada);
    void marco(int fila, bool marcada);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    std::vector<ColumnaLista> columnas_;
    ListModel filas_;
};

}  // namespace kalma
