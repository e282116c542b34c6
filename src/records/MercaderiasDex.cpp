#include "records/MercaderiasDex.h"

#include "data/TImpQuery.h"
#include "records/TablasDex.h"

namespace kalma {

void T_MercaderiasDex::cargo(TImpQuery& Cons, int Codigo) {
    Clear();
    Cons.Abro({"select * from DEX00002", "where codigo=" + std::to_string(Codigo), "order by orden"});
    for (; !Cons.Eof(); Cons.Next()) {
        T_MercaderiaDex& m = add();
        m.TipoMercaderia = Cons.FieldByName("tipomercaderia").AsString();
        m.Descripcion = Cons.FieldByName("descripcion").AsString();
        m.Cantidad = Cons.FieldByName("cantidad").AsFloat();
        m.Valor = Cons.FieldByName("valor").AsFloat();
        m.Moneda = Cons.FieldByName("moneda").AsInteger();
        m.Unidad = Cons.FieldByName("unidad").AsInteger();
    }
    Cons.Close();
}

void T_MercaderiasDex::Salvo(TImpQuery& Cons, int Codigo) const {
    const std::string cod = std::to_string(Codigo);
    Cons.Ejecuto({"delete from DEX00002", "where codigo=" + cod});
    int i = 0;
    for (const T_MercaderiaDex& m : *this) {
        // Columns in the order of the table's description.
        Cons.Ejecuto({insert_de(kDex00002), cod + "," + std::to_string(i++) + ",",
                      Cons.StrQuoted(m.TipoMercaderia) + "," + Cons.StrQuoted(m.Descripcion) + ",",
                      TImpQuery::FloatToStr(m.Cantidad) + "," + std::to_string(m.Unidad) + "," +
                          std::to_string(m.Moneda) + "," + TImpQuery::FloatToStr(m.Valor) + ")"});
    }
    Cons.Close();
}

}  // namespace kalma
