// The open dialog shown on the folder where the SQLite database lives, as when the clerk keeps the
// database beside the workbooks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <set>

#include "Apoyo.h"
#include "app/core/Compartidos.h"
#include "app/gui/DialogoAbrir.h"
#include "app/gui/ModeloLista.h"
#include "app/gui/Programa.h"
#include "app/gui/TForm1.h"
#include "services/Errors.h"
#include "support/Kalma.h"

namespace kalma::test {
namespace {

// Names of the entries of a folder that were opened (by any process) since the watch began.
class Aperturas {
  public:
    explicit Aperturas(const std::string& carpeta) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(fd_, 0);
        EXPECT_GE(inotify_add_watch(fd_, carpeta.c_str(), IN_OPEN), 0);
    }
    ~Aperturas() { ::close(fd_); }
    Aperturas(const Aperturas&) = delete;
    Aperturas& operator=(const Aperturas&) = delete;

    std::set<std::string> leo() {
        alignas(inotify_event) char buf[16384];
        for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;)
            for (char* p = buf; p < buf + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                if (e->len > 0) nombres_.insert(e->name);  // the folder itself comes without a name
                p += sizeof(inotify_event) + e->len;
            }
        return nombres_;
    }

  private:
    int fd_;
    std::set<std::string> nombres_;
};

TEST(DialogoAbrir, MostradoEnLaCarpetaDeLaBaseNoAbreNingunArchivo) {
    BaseProvista base;
    base.t().scalar("PRAGMA journal_mode=WAL");
    base.t().exec("insert into manifiestos (id, numero_manif) values (1, 'UX1')");
    const std::string carpeta = std::filesystem::path(base.t().file()).parent_path().string();
    escribo_planilla(carpeta + "/manifiesto.xlsx", {{"100", "Ana", "Luis", "LIBROS"}});
    for (const char* f : {"courier.db", "courier.db-wal", "courier.db-shm"})
        ASSERT_TRUE(std::filesystem::exists(carpeta + "/" + f)) << f;
    auto compartidos = std::make_unique<Compartidos>(base.conn());

    // From the window's construction on (the program may have started in that very folder) to a change
    // in the folder while the dialog shows it.
    Aperturas aperturas(carpeta);
    const QString antes = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(carpeta));
    {
        TForm1 f(*compartidos);
        f.abrir->setDirectory(QString::fromStdString(carpeta));
        f.abrir->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.abrir, 30000));
        QFileSystemModel* modelo = f.abrir->modelo();
        const QModelIndex raiz = modelo->index(QString::fromStdString(carpeta));
        // The model lists the folder on a thread of its own: waited for generously on a loaded machine.
        QTRY_COMPARE_WITH_TIMEOUT(modelo->rowCount(raiz), 1, 30000);  // the workbook; the rest filtered out
        QTest::qWait(300);  // the model looks at each entry on a thread of its own
        f.abrir->selectNameFilter("Todos los archivos (*)");
        QTRY_COMPARE_WITH_TIMEOUT(modelo->rowCount(raiz), 4, 30000);
        std::filesystem::rename(carpeta + "/manifiesto.xlsx", carpeta + "/vuelo.xlsx");
        QTest::qWait(300);
        for (int i = 0; i < modelo->rowCount(raiz); ++i)
            for (int c = 0; c < modelo->columnCount(raiz); ++c) {
                modelo->data(modelo->index(i, c, raiz), Qt::DisplayRole);
                modelo->data(modelo->index(i, c, raiz), Qt::DecorationRole);
            }
        QTest::qWait(300);
        f.abrir->hide();
    }
    QDir::setCurrent(antes);
    EXPECT_EQ(aperturas.leo(), std::set<std::string>{});
}

TEST(DialogoAbrir, LaBaseElegidaComoPlanillaNoSeAbre) {
    BaseProvista base;
    base.t().scalar("PRAGMA journal_mode=WAL");
    const std::string carpeta = std::filesystem::path(base.t().file()).parent_path().string();
    TempDir otra;
    escribo_planilla(otra.file("vuelo.xlsx"), {{"100", "Ana", "Luis", "LIBROS"}});
    auto compartidos = std::make_unique<Compartidos>(base.conn());
    Mensajes mensajes;
    TForm1 f(*compartidos);
    f.leo_planilla(otra.file("vuelo.xlsx"));
    ASSERT_EQ(f.filas().rowCount(), 1);

    Aperturas aperturas(carpeta);
    for (const char* nombre : {"courier.db", "courier.db-wal", "courier.db-shm"}) {
        try {
            f.leo_planilla(carpeta + "/" + nombre);
            ADD_FAILURE() << nombre << " leído como planilla";
        } catch (const WorkbookError& e) {
            EXPECT_EQ(e.what(), "El archivo " + std::string(nombre) +
                                    " es la base de datos que el programa tiene abierta, no una planilla");
        }
        EXPECT_EQ(f.filas().rowCount(), 1) << nombre;
    }
    EXPECT_EQ(aperturas.leo(), std::set<std::string>{});
    EXPECT_EQ(base.cuento("manifiestos"), 0);  // the database still answers
}

TEST(DialogoAbrir, UnaImportacionGrandeMientrasOtroProgramaUsaLaBaseLoGuardaTodo) {
    BaseProvista base;
    base.t().scalar("PRAGMA journal_mode=WAL");
    const std::string carpeta = std::filesystem::path(base.t().file()).parent_path().string();
    registro_dsn("KALMA_GUI_CARPETA", base.t().file());
    constexpr int kGuias = 20000;
    std::vector<FilaPlanilla> filas;
    filas.reserve(kGuias);
    for (int i = 0; i < kGuias; ++i) filas.emplace_back(std::to_string(100000 + i), "Ana", "Luis", "LIBROS");
    escribo_planilla(carpeta + "/vuelo.xlsx", filas);

    Mensajes mensajes;
    Programa programa;
    ASSERT_EQ(programa.FormCreate({"/ALIAS=KALMA_GUI_CARPETA"}), 0);
    TForm1& f = *programa.form();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f, 30000));

    // The workbook is chosen in the open dialog, on the database's folder.
    bool elegida = false;
    QTimer::singleShot(0, &f, [&] {
        f.abrir->setDirectory(QString::fromStdString(carpeta));
        QTest::qWait(500);
        f.abrir->selectFile("vuelo.xlsx");
        elegida = true;
        f.abrir->accept();
    });
    f.SpeedButton1Click();
    ASSERT_TRUE(elegida);
    ASSERT_TRUE(mensajes.textos.empty()) << mensajes.textos.front();
    ASSERT_EQ(f.filas().rowCount(), kGuias);

    // While the guides are stored, another program connects to the same data source and leaves, again
    // and again.
    f.manifiesto->setEditText("UX 500");
    f.master->setText("M1");
    f.partida->setText("US MIA");
    f.destino->setText("UY MVD");
    std::vector<int> salidas;
    int siguiente = 5;
    QTimer otro;
    otro.setInterval(20);
    QObject::connect(&otro, &QTimer::timeout, [&] {
        const int v = f.barra->value();  // 100 at first, from the read
        if (!f.ocupado() || v < siguiente || v >= 100) return;
        siguiente = f.barra->value() + 15;
        salidas.push_back(Kalma{}({"probar-conexion", "--alias", "KALMA_GUI_CARPETA"}).codigo);
    });
    otro.start();
    f.botonClick();
    otro.stop();

    EXPECT_TRUE(mensajes.textos.empty()) << mensajes.textos.front();
    EXPECT_FALSE(salidas.empty());
    EXPECT_EQ(salidas, std::vector<int>(salidas.size(), 0));
    EXPECT_EQ(base.t().scalar("pragma integrity_check"), "ok");
    EXPECT_EQ(base.cuento("manifiestos"), 1);
    EXPECT_EQ(base.cuento("conocimientos"), kGuias);
    EXPECT_EQ(base.cuento("conoc_mercaderias"), kGuias);
    EXPECT_EQ(base.t().scalar("select count(distinct numero) from conocimientos"), std::to_string(kGuias));
}

}  // namespace
}  // namespace kalma::test
