// Every command of kalma reads its options the same way: help and messages in Spanish, a wrong option or
// an argument too many refused with exit 2 before anything is read, connected or made.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/Kalma.h"
#include "support/TestDatabase.h"

namespace kalma {
namespace {

using test::Salida;

// Each test gets a fresh temporary folder, and SetUp makes it the runner's working folder too, so
// anything a refused command created would show up in the existence checks at the end.
class LineaDeComandos : public ::testing::Test {
  protected:
    void SetUp() override { kalma.carpeta = QString::fromStdString(dir.path()); }
    test::TempDir dir;
    test::Kalma kalma{test::entornoEn(dir)};
};

// Each command with the positional argument it takes.
const struct {
    // nombre is the command path, one or two words; posicional completes a valid call (peso
    // convertir takes two), so in every case the only thing wrong is the extra part added after
    // it.
    QStringList nombre;
    QStringList posicional;
} kComandos[] = {
    {{"base", "crear"}, {}},
    {{"probar-conexion"}, {}},
    {{"leer"}, {"a.xlsx"}},
    {{"importar"}, {"a.xlsx"}},
    {{"manifiesto", "mostrar"}, {"1"}},
    {{"catalogo", "listar"}, {"pesos"}},
    {{"lugar", "resolver"}, {"MVD"}},
    {{"peso", "convertir"}, {"1", "KG"}},
};

TEST_F(LineaDeComandos, CadaComandoRechazaLoQueNoConoceConUnMensajeEnEspanol) {
    for (const auto& c : kComandos) {
        // The space-joined name, e.g. "manifiesto mostrar", used in failure output and in the
        // expected hint.
        const std::string comando = c.nombre.join(' ').toStdString();
        // Every refusal message ends with this hint line naming the same command.
        const std::string otra = "'kalma " + comando + " --help' muestra las opciones.\n";
        const struct {
            QStringList extra;
            std::string mensaje;
        } casos[] = {
            {{"--bogus"}, "Opción desconocida: --bogus\n"},
            {{"-x", "--otra"}, "Opciones desconocidas: -x, --otra\n"},
            {{"--alias"}, "Falta el valor de la opción --alias\n"},
            {{"--help=si"}, "La opción --help no lleva valor\n"},
            {{"sobra"}, "Sobra el argumento: sobra\n"},
            {{"sobra", "y-esta"}, "Sobran los argumentos: sobra y-esta\n"},
        };
        // E.g. "catalogo listar pesos --bogus" must exit 2, write the specific message plus the
        // hint to stderr, and print nothing on stdout.
        for (const auto& caso : casos) {
            const Salida s = kalma(c.nombre + c.posicional + caso.extra);
            EXPECT_EQ(s.codigo, 2) << comando << " " << caso.extra.join(' ').toStdString();
            EXPECT_EQ(s.err, caso.mensaje + otra) << comando;
            EXPECT_EQ(s.out, "");
        }
        // Help is asked for without the positional arguments and must still exit 0, so --help is
        // answered before those are required.
        const Salida ayuda = kalma(c.nombre + QStringList{"--help"});
        EXPECT_EQ(ayuda.codigo, 0) << comando;
        // rfind(x, 0) == 0 is a starts-with test: the help must begin with the usage line.
        EXPECT_EQ(ayuda.out.rfind("Uso: kalma " + comando + " [opciones]", 0), 0u) << ayuda.out;
        EXPECT_NE(ayuda.out.find("Opciones:\n  -h, --help"), std::string::npos) << ayuda.out;
        EXPECT_NE(ayuda.out.find("  --alias NOMBRE"), std::string::npos) << ayuda.out;
        // English words that must not appear anywhere in the Spanish help.
        for (const char* ingles : {"Usage", "Options", "help-all", "Displays"})
            EXPECT_EQ(ayuda.out.find(ingles), std::string::npos) << ingles << " en " << ayuda.out;
    }
    // Nothing was made for any of them.
    EXPECT_FALSE(std::filesystem::exists(dir.file("odbc.ini")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("datos")));
}

// A group prints its subcommands on --help with exit 0; a group with no subcommand, an unknown
// subcommand, or an unknown top-level option exits 2.
TEST_F(LineaDeComandos, LosGruposListanSusComandos) {
    Salida s = kalma({"base", "--help"});
    EXPECT_EQ(s.codigo, 0) << s.err;
    EXPECT_EQ(s.out.rfind("Uso: kalma base COMANDO [opciones]\n\nComandos:\n  crear  ", 0), 0u) << s.out;
    s = kalma({"manifiesto"});
    EXPECT_EQ(s.codigo, 2);
    // A missing subcommand first says so, then lists the group's commands, such as mostrar.
    EXPECT_EQ(s.err.rfind("Falta el comando: kalma manifiesto COMANDO\n", 0), 0u) << s.err;
    EXPECT_NE(s.err.find("  mostrar  "), std::string::npos) << s.err;
    s = kalma({"base", "borrar"});
    EXPECT_EQ(s.codigo, 2);
    EXPECT_EQ(s.err.rfind("Comando desconocido: base borrar\n", 0), 0u) << s.err;
    s = kalma({"--bogus"});
    EXPECT_EQ(s.codigo, 2);
    EXPECT_EQ(s.err.rfind("Opción desconocida: --bogus\n", 0), 0u) << s.err;
}

}  // namespace
}  // namespace kalma
