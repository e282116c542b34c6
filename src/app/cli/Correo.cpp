// kalma correo: hands a message to the user's mail program, which shows it ready to be sent.
#include <iostream>

#include "app/cli/Comandos.h"
#include "app/cli/Opciones.h"
#include "services/MailClient.h"
#include "services/Utilidades.h"

namespace kalma::cli {
namespace {

// The mail program could not be given the message.
constexpr int kNoEntregado = 5;

int correo(const QStringList& args) {
    Opciones parser("correo",
                    "Abre un mensaje en el programa de correo del usuario, listo para enviar desde allí.");
    parser.agrego(QCommandLineOption("para", "Destinatario (se puede repetir).", "DIRECCION"));
    parser.agrego(QCommandLineOption("cc", "Destinatario en copia (se puede repetir).", "DIRECCION"));
    parser.agrego(QCommandLineOption("cco", "Destinatario en copia oculta (se puede repetir).", "DIRECCION"));
    parser.agrego(QCommandLineOption("asunto", "Asunto del mensaje.", "TEXTO"));
    parser.agrego(QCommandLineOption("cuerpo", "Texto del mensaje.", "TEXTO"));
    parser.agrego(QCommandLineOption("adjunto", "Archivo adjunto (se puede repetir).", "ARCHIVO"));
    if (const auto salida = parser.analizo(args)) return *salida;
    // The command must have at least one --para before anything is built.
    if (parser.values("para").isEmpty()) {
        std::cerr << "Indique al menos un destinatario: kalma correo --para DIRECCION\n";
        return kUso;
    }
    TMailClient mail;
    // Each option name is paired with a pointer to its recipient list, so the three options are
    // filled by a single loop.
    for (const auto& [opcion, lista] :
         {std::pair{"para", &mail.MailTo}, std::pair{"cc", &mail.MailCC}, std::pair{"cco", &mail.MailBCC}})
        for (const QString& v : parser.values(opcion)) lista->AddMail(v.toStdString());
    // This checks the filled list itself, since every address went through AddMail.
    if (mail.MailTo.Count() == 0) {
        std::cerr << "Indique al menos un destinatario: kalma correo --para DIRECCION\n";
        return kUso;
    }
    mail.Subject = parser.value("asunto").toStdString();
    const QString cuerpo = parser.value("cuerpo");
    // An empty body leaves Body with no lines. Otherwise there is one entry per line, so "a\nb"
    // gives two lines.
    if (!cuerpo.isEmpty())
        for (const QString& linea : cuerpo.split('\n')) mail.Body.push_back(linea.toStdString());
    for (const QString& a : parser.values("adjunto")) mail.AttachmentFiles.AddAttachment(a.toStdString());
    // When Send fails, the command ends with kNoEntregado and prints nothing on stdout.
    if (!mail.Send()) return kNoEntregado;
    // The program is named by indexing the list of mail programs with ClientIndex.
    std::cout << "Mensaje abierto en " << mail.MailClients()[static_cast<size_t>(mail.ClientIndex())].name
              << "\n";
    return kOk;
}

Registro registro({"correo", "Abre un mensaje en el programa de correo del usuario", correo});

}  // namespace
}  // namespace kalma::cli
