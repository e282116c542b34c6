/*
 * Tests the mail sending service against a fake desktop from EscritorioCorreo, which installs
 * .desktop entries, keeps a mimeapps.list and records the arguments a launched mail program
 * receives. Each test builds that desktop first, then a Mensajes sink so errors meant for the user
 * are captured, then a TMailClient, which reads the remembered program choice when constructed.
 * Send is expected to check addresses and attachments, register the chosen program as the mailto:
 * handler and pass it a single mailto link. Mailto parses that link back for the checks.
 */
#include "services/MailClient.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "services/Settings.h"
#include "services/Utilidades.h"
#include "support/EscritorioCorreo.h"

using namespace kalma;
using namespace kalma::test;

namespace {

// Keeps the messages shown to the user.
struct Mensajes : MensajeError {
    // Every text passed to muestro_error while this object lives, in the order it was shown.
    std::vector<std::string> vistos;
    // The constructor installs the sink and the destructor resets it to nullptr, not to any sink
    // installed before, so two of these must not be nested.
    Mensajes() { seteo_mensaje_error(this); }
    ~Mensajes() override { seteo_mensaje_error(nullptr); }
    void muestro_error(const std::string& text) override { vistos.push_back(text); }
};

// Builds a desktop entry whose Exec line takes a %u argument. Extra lines such as MimeType or
// Hidden are appended as given, so each must end in a newline.
std::string entry(const std::string& name, const std::string& extra = "") {
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=/bin/false %u\n" + extra;
}

}  // namespace

// AddMail trims both address and name, skips an address that is blank after trimming, and uses the
// address as the name when none is given. Here three calls leave two recipients. AddAttachment
// likewise falls back to the path when no display name is given.
TEST(MailLists, RecipientsAndAttachments) {
    TRecipients r;
    r.AddMail("  ana@correo.uy ", " Ana ");
    r.AddMail("luis@correo.uy");
    r.AddMail("   ", "Nadie");
    ASSERT_EQ(r.Count(), 2);
    EXPECT_EQ(r[0].email, "ana@correo.uy");
    EXPECT_EQ(r[0].Name, "Ana");
    EXPECT_EQ(r[1].Name, "luis@correo.uy");
    TAttachments a;
    a.AddAttachment("/tmp/a.xml");
    a.AddAttachment("/tmp/b.xml", "b");
    EXPECT_EQ(a[0].DisplayName, "/tmp/a.xml");
    EXPECT_EQ(a[1].DisplayName, "b");
}

// Only two of these entries qualify. Texto lacks the mailto scheme, oculto is Hidden, and mailto2
// names a different scheme. Tapado shares the id grabador.desktop with the user's Grabador entry
// that the fake desktop provides.
TEST(MailPrograms, DesktopEntriesForMailtoAndTheRememberedChoice) {
    EscritorioCorreo desktop;
    desktop.entrada("aaa.desktop", entry("Aaa Correo", "MimeType=text/plain;x-scheme-handler/mailto;\n"),
                    true);
    desktop.entrada("grabador.desktop", entry("Tapado", "MimeType=x-scheme-handler/mailto;\n"), true);
    desktop.entrada("texto.desktop", entry("Editor", "MimeType=text/plain;\n"), true);
    desktop.entrada("oculto.desktop", entry("Oculto", "MimeType=x-scheme-handler/mailto;\nHidden=true\n"));
    desktop.entrada("mailto2.desktop", entry("Casi", "MimeType=x-scheme-handler/mailto2;\n"));

    const auto programs = mailPrograms();
    ASSERT_EQ(programs.size(), 2u);
    EXPECT_EQ(programs[0].name, "Aaa Correo");
    EXPECT_EQ(programs[1].name, "Grabador");  // the user's entry hides the system one of the same id
    EXPECT_EQ(programs[1].id, "grabador.desktop");

    // A fresh client starts at index 0. ChooseProgram(1) is stored, so a client built afterwards
    // reads back 1, and Cargo_Combo_Programas selects that item.
    TMailClient first;
    EXPECT_EQ(first.ClientIndex(), 0);
    first.ChooseProgram(1);
    TMailClient again;
    EXPECT_EQ(again.ClientIndex(), 1);
    ComboModel combo;
    again.Cargo_Combo_Programas(combo);
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemIndex, 1);
    EXPECT_EQ(combo.items[1].text, "Grabador");
    // A remembered program that is gone falls back to the first one.
    registro_grabo("Software\\Quintaros\\" + doy_nombre_programa(), "MailClient", "Ya no está");
    EXPECT_EQ(TMailClient().ClientIndex(), 0);
}

TEST(MailSend, WithoutAMailProgramTheUserIsTold) {
    EscritorioCorreo desktop;
    // Removing the user's grabador entry leaves no mailto handler at all, so ClientIndex is -1
    // rather than 0.
    std::filesystem::remove(desktop.dir().file("datos/applications/grabador.desktop"));
    Mensajes mensajes;
    TMailClient mail;
    EXPECT_EQ(mail.ClientIndex(), -1);
    mail.MailTo.AddMail("ana@correo.uy");
    // Send refuses before launching anything and shows exactly one message, even though a valid
    // recipient is set.
    EXPECT_FALSE(mail.Send());
    EXPECT_EQ(mensajes.vistos,
              std::vector<std::string>{
                  "Falta definir el cliente de correo a utilizar (Outlook, Hotmail, Thunderbird, etc)"});
}

// A second mailto program is installed, so the chosen one must be picked by index and not because
// it is the only one.
TEST(MailSend, EverythingReachesTheChosenProgramAsItWasWritten) {
    EscritorioCorreo desktop;
    desktop.entrada("otro.desktop", entry("Aaa Otro", "MimeType=x-scheme-handler/mailto;\n"));
    const std::string adjunto = desktop.dir().file("manifiesto 12.xml");
    std::ofstream(adjunto) << "<m/>";
    const std::string marca = desktop.dir().file("no-debe-existir");
    Mensajes mensajes;
    TMailClient mail;
    // Index 1 is Grabador, because Aaa Otro comes ahead of it.
    mail.ChooseProgram(1);
    // The subject carries quotes, backticks, URL-reserved characters, non-ASCII letters, an emoji
    // and a $( ) command that would create marca if any shell ran it.
    mail.Subject = "Manifiesto Ñandú & ?=% $(touch " + marca + ") `id` 'x' \"y\" 📦";
    mail.Body = {"Línea 1; con &", "Línea 2 $HOME"};
    mail.MailTo.AddMail("ana@correo.uy", "Ana");
    mail.MailTo.AddMail("luis@correo.uy");
    mail.MailCC.AddMail("jefe@correo.uy");
    mail.MailBCC.AddMail("archivo@correo.uy");
    mail.AttachmentFiles.AddAttachment(adjunto, "manifiesto");
    // If Send fails, the first message shown is printed to explain why.
    ASSERT_TRUE(mail.Send()) << (mensajes.vistos.empty() ? "" : mensajes.vistos[0]);

    const auto args = desktop.espero_argumentos();
    // Everything goes as one mailto link. The first To address becomes the link's address, and the
    // remaining To addresses go as to parameters.
    ASSERT_EQ(args.size(), 1u);
    const Mailto link(args[0]);
    EXPECT_EQ(link.to, "ana@correo.uy");
    EXPECT_EQ(link.all("to"), std::vector<std::string>{"luis@correo.uy"});
    EXPECT_EQ(link.all("cc"), std::vector<std::string>{"jefe@correo.uy"});
    EXPECT_EQ(link.all("bcc"), std::vector<std::string>{"archivo@correo.uy"});
    EXPECT_EQ(link.all("subject"), std::vector<std::string>{mail.Subject});
    // Body lines are joined with CRLF, and their semicolons, & and $ arrive untouched.
    EXPECT_EQ(link.all("body"), std::vector<std::string>{"Línea 1; con &\r\nLínea 2 $HOME"});
    // The attachment goes by its full path, even with a blank in it. The display name manifiesto
    // is not sent.
    EXPECT_EQ(link.all("attach"), std::vector<std::string>{adjunto});
    // Proves the command in the subject never ran.
    EXPECT_FALSE(std::filesystem::exists(marca));

    // The chosen program is the desktop's handler of mailto: links.
    std::ifstream list(desktop.dir().file("config/mimeapps.list"));
    // Reads the whole mimeapps.list so the check can look for the association Send wrote for the
    // chosen program.
    const std::string text((std::istreambuf_iterator<char>(list)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("x-scheme-handler/mailto=grabador.desktop"), std::string::npos) << text;

    // Clear empties everything but the subject.
    mail.Clear();
    // Recipients of all three kinds, attachments and body are all emptied, while Subject keeps its
    // value.
    EXPECT_EQ(mail.MailTo.Count() + mail.MailCC.Count() + mail.MailBCC.Count() + mail.AttachmentFiles.Count(),
              0);
    EXPECT_TRUE(mail.Body.empty());
    EXPECT_FALSE(mail.Subject.empty());
}

// A file whose name could be read as more than one attachment reaches the mail program as a copy under a
// plain name, in a folder of this user only; the file itself is left as it was.
TEST(MailSend, AttachmentNamesThatCouldAddFilesGoAsPlainCopies) {
    // Each name holds characters that could split one attachment into several: quotes, commas and
    // an equals sign, a newline, a carriage return with a semicolon, and the Unicode line and
    // next-line separators.
    EscritorioCorreo desktop;
    const std::vector<std::string> names = {
        "x',attachment='file:_etc_passwd.xml",
        "dos\nlíneas, y coma.xml",
        "dos\rlíneas; y coma.xml",
        "sep\u2028arador\u0085.pdf",
    };
    Mensajes mensajes;
    TMailClient mail;
    mail.MailTo.AddMail("ana@correo.uy");
    for (const auto& n : names) {
        std::ofstream(desktop.dir().file(n)) << n;
        mail.AttachmentFiles.AddAttachment(desktop.dir().file(n));
    }
    ASSERT_TRUE(mail.Send()) << (mensajes.vistos.empty() ? "" : mensajes.vistos[0]);
    const Mailto link(desktop.espero_argumentos().at(0));
    const auto attached = link.all("attach");
    ASSERT_EQ(attached.size(), names.size());
    // Each such character, even a multi-byte one, becomes one underscore. The second and third
    // names then clash, so the later copy gets a 2- prefix.
    const std::vector<std::string> expected = {
        "x__attachment__file:_etc_passwd.xml",
        "dos_líneas_ y coma.xml",
        "2-dos_líneas_ y coma.xml",
        "sep_arador_.pdf",
    };
    for (size_t i = 0; i < names.size(); ++i) {
        const std::filesystem::path p(attached[i]);
        EXPECT_EQ(p.filename().string(), expected[i]);
        std::ifstream in(p);
        const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(content, names[i]);
        EXPECT_TRUE(std::filesystem::exists(desktop.dir().file(names[i])));
        // The folder holding the copies must grant nothing to group or others.
        const auto perms = std::filesystem::status(p.parent_path()).permissions();
        EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
                  std::filesystem::perms::none);
        // Not even the folder part of the path handed over may hold a splitting character.
        EXPECT_EQ(attached[i].find_first_of("',\n\r;"), std::string::npos) << attached[i];
    }
    // Removes the folder of copies that Send left behind.
    std::filesystem::remove_all(std::filesystem::path(attached[0]).parent_path());
}

// A folder given as an attachment is reported like a missing file. Addresses without an @, or
// carrying their own mailto:, a query part or a leading --, are refused with the address quoted in
// full. In every case nothing is launched.
TEST(MailSend, MissingAttachmentsAndAddressesThatAreNotOneAreRefused) {
    EscritorioCorreo desktop;
    const struct {
        const char* name;
        std::string to, attachment, message;
    } cases[] = {
        {"adjunto que no existe", "ana@correo.uy", desktop.dir().file("no-existe.xml"),
         "No existe el archivo adjunto: " + desktop.dir().file("no-existe.xml")},
        {"adjunto que es una carpeta", "ana@correo.uy", desktop.dir().path(),
         "No existe el archivo adjunto: " + desktop.dir().path()},
        {"enlace propio", "mailto:x@y.uy?attach=/etc/shadow", "",
         "La dirección de correo no es válida: mailto:x@y.uy?attach=/etc/shadow"},
        {"campo agregado", "x@y.uy?attach=/etc/shadow", "",
         "La dirección de correo no es válida: x@y.uy?attach=/etc/shadow"},
        {"opción", "--attach=/etc/shadow@x", "",
         "La dirección de correo no es válida: --attach=/etc/shadow@x"},
        {"sin arroba", "ana", "", "La dirección de correo no es válida: ana"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mensajes mensajes;
        TMailClient mail;
        mail.MailTo.AddMail(c.to);
        if (!c.attachment.empty()) mail.AttachmentFiles.AddAttachment(c.attachment);
        EXPECT_FALSE(mail.Send());
        EXPECT_EQ(mensajes.vistos, std::vector<std::string>{c.message});
        // No program may have received any arguments.
        EXPECT_TRUE(desktop.argumentos().empty());
    }
}
