// Start-up of the window program through its real command line and connection.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "Apoyo.h"
#include "app/core/Arranque.h"
#include "app/gui/ModeloLista.h"
#include "app/gui/Programa.h"
#include "app/gui/TForm1.h"

namespace kalma::test {
namespace {

std::string hace_dias(int n) {
    return QDate::currentDate().addDays(-n).toString("yyyyMMdd").toStdString();
}

TEST(ArranqueVentana, SinBaseMuestraElMensajeYTerminaConUno) {
    Mensajes mensajes;
    Programa programa;
    EXPECT_EQ(programa.FormCreate({"/ALIAS=KALMA_NO_EXISTE"}), 1);
    EXPECT_EQ(mensajes.textos, std::vector<std::string>{std::string(kNoSeConecto) +
                                                        "\nEl origen de datos KALMA_NO_EXISTE no está "
                                                        "registrado. Para crear la base Courier: kalma base "
                                                        "crear --alias KALMA_NO_EXISTE."});
    EXPECT_EQ(programa.form(), nullptr);
}

TEST(ArranqueVentana, ConBaseAbreLaVentanaConLosManifiestosRecientes) {
    BaseProvista base;
    // Offered: numbers dated within the last 30 days, each once, in order. Not offered: exactly 30 days
    // ago or earlier.
    const struct {
        int id;
        const char* numero;
        int dias;
    } manifiestos[] = {{1, "UX20", 1}, {2, "UX10", 5}, {3, "UX10", 2}, {4, "UX30", 30}, {5, "UX05", 40}};
    for (const auto& m : manifiestos)
        base.t().exec("insert into manifiestos (id, numero_manif, fecha) values (" + std::to_string(m.id) +
                      ", '" + m.numero + "', '" + hace_dias(m.dias) + "')");
    registro_dsn("KALMA_GUI_ARRANQUE", base.t().file());

    Mensajes mensajes;
    Programa programa;
    // The alias is taken in capitals; other arguments are ignored.
    ASSERT_EQ(programa.FormCreate({"/x=1", "/alias=kalma_gui_arranque"}), 0);
    EXPECT_TRUE(mensajes.textos.empty());
    EXPECT_EQ(programa.alias(), "KALMA_GUI_ARRANQUE");
    ASSERT_NE(programa.form(), nullptr);

    TForm1& f = *programa.form();
    QStringList items;
    for (int i = 0; i < f.manifiesto->count(); ++i) items << f.manifiesto->itemText(i);
    EXPECT_EQ(items, QStringList({"UX10", "UX20"}));
    EXPECT_EQ(f.manifiesto->currentText(), "");
    EXPECT_EQ(f.fechaManif->date(), QDate::currentDate());
    EXPECT_EQ(f.tipomanif->currentIndex(), 0);
    EXPECT_EQ(f.filas().rowCount(), 0);
    EXPECT_TRUE(f.barra->isHidden());
    EXPECT_FALSE(f.boton->isEnabled());
    EXPECT_EQ(f.status->text(), "");
}

}  // namespace
}  // namespace kalma::test
