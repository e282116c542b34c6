// kalma correo hands a message to the desktop's mail program.
#include <gtest/gtest.h>

#include <fstream>

#include "support/EscritorioCorreo.h"
#include "support/Kalma.h"

namespace kalma {
namespace {

using test::Salida;

// With the desktop that the test's EscritorioCorreo put in the environment.
Salida correo(const QStringList& args) {
    // A new test::Kalma for each call. The desktop it reaches is the one set up by the
    // EscritorioCorreo alive in the calling test.
    return test::Kalma{}(QStringList{"correo"} + args);
}

}  // namespace

// Three --para values, a --cc, a subject, a two-line body and an attachment must arrive as one
// mailto link.
TEST(Correo, AbreElMensajeEnElProgramaDeCorreo) {
    test::EscritorioCorreo escritorio;
    const std::string adjunto = escritorio.dir().file("guias.xml");
    // The attachment has to exist; a missing one is refused with exit 5.
    std::ofstream(adjunto) << "<g/>";
    const Salida s = correo({"--para", "ana@correo.uy", "--para", "luis@correo.uy", "--cc", "jefe@correo.uy",
                             "--asunto", "Guías del vuelo 12", "--cuerpo", "Hola\nAdjunto las guías.",
                             "--adjunto", QString::fromStdString(adjunto)});
    ASSERT_EQ(s.codigo, 0) << s.err;
    EXPECT_EQ(s.out, "Mensaje abierto en Grabador\n");
    // Waits for the desktop's mail handler to be called; it must get exactly one argument, the
    // link.
    const auto args = escritorio.espero_argumentos();
    ASSERT_EQ(args.size(), 1u);
    const test::Mailto link(args[0]);
    // The first --para becomes the link's address; the others become to= parameters.
    EXPECT_EQ(link.to, "ana@correo.uy");
    EXPECT_EQ(link.all("to"), std::vector<std::string>{"luis@correo.uy"});
    EXPECT_EQ(link.all("cc"), std::vector<std::string>{"jefe@correo.uy"});
    EXPECT_EQ(link.all("subject"), std::vector<std::string>{"Guías del vuelo 12"});
    // The body's "\n" is sent as "\r\n".
    EXPECT_EQ(link.all("body"), std::vector<std::string>{"Hola\r\nAdjunto las guías."});
    EXPECT_EQ(link.all("attach"), std::vector<std::string>{adjunto});
}

// Each case fails before the desktop is reached: usage errors exit 2, a missing attachment exits
// 5.
TEST(Correo, UsoIncorrectoYEntregaImposible) {
    test::EscritorioCorreo escritorio;
    const struct {
        QStringList args;
        int codigo;
        std::string err;
    } casos[] = {
        {{"--asunto", "x"}, 2, "Indique al menos un destinatario: kalma correo --para DIRECCION\n"},
        {{"--para", "  "}, 2, "Indique al menos un destinatario: kalma correo --para DIRECCION\n"},
        {{"--para"}, 2, "Falta el valor de la opción --para\n"},
        {{"--para", "a@b.uy", "--bogus"}, 2, "Opción desconocida: --bogus\n"},
        {{"--para", "a@b.uy", "--adjunto", "/no/existe.xml"},
         5,
         "No existe el archivo adjunto: /no/existe.xml\n"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Salida s = correo(c.args);
        EXPECT_EQ(s.codigo, c.codigo);
        EXPECT_EQ(s.err.substr(0, c.err.size()), c.err);
        // No case may have opened the mail program.
        EXPECT_TRUE(escritorio.argumentos().empty());
    }
}

}  // namespace kalma
