#include "records/Sacas.h"

#include "data/TImpQuery.h"
#include "records/TablasDex.h"

namespace kalma {

void T_Sacas::cargo(TImpQuery& Cons, int Codigo) {
    Clear();
    Cons.Abro({"select * from DEX00003", "where codigo=" + std::to_string(Codigo), "order by orden"});
    for (; !Cons.Eof(); Cons.Next()) add().idSaca = Cons.FieldByName("idsaca").AsString();
    Cons.Close();
}

void T_Sacas::Salvo(TImpQuery& Cons, int Codigo) const {
    const std::string cod = std::to_string(Codigo);
    Cons.Ejecuto({"delete from DEX00003", "where codigo=" + cod});
    int i = 0;
    for (const T_Saca& s : *this)
        Cons.Ejecuto(
            {insert_de(kDex00003), cod + "," + std::to_string(i++) + "," + Cons.StrQuoted(s.idSaca) + ")"});
    Cons.Close();
}

const T_Saca* T_Sacas::get_item_nombre(const std::string& nom) const {
    for (const T_Saca& s : *this)
        if (s.idSaca == nom) return &s;
    return nullptr;
}

T_Saca* T_Sacas::get_item_nombre(const std::string& nom) {
    for (T_Saca& s : *this)
        if (s.idSaca == nom) return &s;
    return nullptr;
}

void T_Sacas::seteo_primera_saca(const std::string& saca) {
    (Count() > 0 ? get_item(0) : add()).idSaca = saca;
}

}  // namespace kalma
