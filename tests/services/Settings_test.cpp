/*
 * Tests the settings layer. Values are kept in per-program .ini files under
 * $XDG_CONFIG_HOME/Quintaros and are addressed by registry-like paths such as
 * Software\Quintaros\<base>\Ini\<section>. leo_ini looks in that store first, then in an ini file
 * beside the program or in a fixed folder, and copies what it finds into the store. grabo_ini and
 * registro_grabo write the store, and registro_leo reads it, returning nullopt for an absent
 * value. The fixture points all three locations at a fresh temporary tree and restores them
 * afterwards.
 */
#include "services/Settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kalma {
namespace {

namespace fs = std::filesystem;

// Every test gets its own config home, program folder and fallback folder.
class SettingsTest : public testing::Test {
  protected:
    // All three paths hang from the mkdtemp folder root. SetUp does not create config; writing the
    // store does.
    fs::path root, config, progDir, etcDir;
    std::string savedXdg;
    // Tells an unset XDG_CONFIG_HOME apart from one set to empty, so TearDown restores the right
    // state.
    bool hadXdg = false;

    void SetUp() override {
        // mkdtemp overwrites the XXXXXX in place, which is why tmpl must be a mutable string
        // before it becomes root.
        std::string tmpl = (fs::temp_directory_path() / "kalma-settings-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        config = root / "config";
        progDir = root / "bin";
        etcDir = root / "etc";
        fs::create_directories(progDir);
        fs::create_directories(etcDir);
        if (const char* x = std::getenv("XDG_CONFIG_HOME")) {
            hadXdg = true;
            savedXdg = x;
        }
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        // The program folder is where the program's own ini is sought first, and etcDir is the
        // fixed fallback folder.
        seteo_programa("importacionKalma", progDir.string());
        seteo_dir_windows(etcDir.string());
    }
    void TearDown() override {
        if (hadXdg)
            setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        // Resets to the bare name and an empty fixed folder; an empty folder is later reported as
        // /etc/quintaros.
        seteo_programa("importacionKalma");
        seteo_dir_windows("");
        fs::remove_all(root);
    }
    static void write(const fs::path& p, const std::string& text) {
        std::ofstream(p, std::ios::binary) << text;
    }
    static std::string read(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // For example, store("ADUANA") is config/Quintaros/ADUANA.ini.
    fs::path store(const std::string& base) const { return config / "Quintaros" / (base + ".ini"); }
};

// The ini mixes LF and CRLF lines, and the CR must not end up in the value. The first read copies
// the value into section [Ini\VAN] of the store, so deleting the ini afterwards changes nothing.
TEST_F(SettingsTest, IniFileValueIsCopiedToTheStoreOnce) {
    write(progDir / "importacionKalma.ini", "[GENERAL]\nX=1\n[VAN]\r\nENTRADA=C:\\IN\r\n");
    EXPECT_EQ(leo_ini("", "VAN", "ENTRADA"), "C:\\IN");
    EXPECT_EQ(registro_leo("Software\\Quintaros\\importacionKalma\\Ini\\VAN", "ENTRADA"), "C:\\IN");
    fs::remove(progDir / "importacionKalma.ini");
    EXPECT_EQ(leo_ini("", "VAN", "ENTRADA"), "C:\\IN");  // now from the store
    EXPECT_NE(read(store("importacionKalma")).find("[Ini\\VAN]\nENTRADA=C:\\IN\n"), std::string::npos);
}

// A value already in the store takes precedence over the ini file.
TEST_F(SettingsTest, StoreWinsOverIniFile) {
    write(progDir / "importacionKalma.ini", "[VAN]\nSALIDA=/desde/ini\n");
    ASSERT_TRUE(grabo_ini("", "VAN", "SALIDA", "/desde/registro"));
    EXPECT_EQ(leo_ini("", "VAN", "SALIDA"), "/desde/registro");
}

// A named file is sought at its own path, else by file name in the fixed folder. The program's ini
// (empty name) is sought beside the program, else in the fixed folder. Each case restarts the
// fixture so no case's store answers another.
TEST_F(SettingsTest, FallbackFileLookup) {
    struct Case {
        const char* what;
        fs::path iniAt;  // where the ini file is written (empty: none)
        std::string fileName, section, key, want;
    } cases[] = {
        {"beside the program", "bin/importacionKalma.ini", "", "VAN", "DIRRESP", "/resp"},
        {"fixed folder when not beside", "etc/importacionKalma.ini", "", "VAN", "DIRRESP", "/resp"},
        {"named file by its path", "datos/ADUANA.INI", "datos/ADUANA.INI", "CONFIG", "USER", "/resp"},
        {"named file in the fixed folder", "etc/ADUANA.INI", "ADUANA.INI", "CONFIG", "USER", "/resp"},
        {"no file anywhere", "", "", "VAN", "DIRRESP", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        std::string fileName = c.fileName;
        if (!c.iniAt.empty()) {
            fs::create_directories((root / c.iniAt).parent_path());
            write(root / c.iniAt, "[" + c.section + "]\n" + c.key + "=/resp\n");
        }
        // Names with a slash are made absolute under root, while bare names stay bare so the fixed
        // folder is used.
        if (c.fileName.find('/') != std::string::npos) fileName = (root / c.fileName).string();
        EXPECT_EQ(leo_ini(fileName, c.section, c.key), c.want);
    }
}

// Section and key match without regard to case. The key is sought on every line after the section
// header, even past later headers, and the first match wins. ENTRADAS does not match ENTRADA. In "
// ENTRADA = /d e " the blank before the value is dropped but the trailing one is kept.
TEST_F(SettingsTest, IniLineMatching) {
    struct Case {
        std::string ini, section, key, want;
    } cases[] = {
        {"[van]\nentrada=/a\n", "VAN", "ENTRADA", "/a"},               // case-insensitive
        {"[VAN]\nOTRA=1\n[X]\nENTRADA=/b\n", "VAN", "ENTRADA", "/b"},  // the search runs past later headers
        {"[X]\nENTRADA=/c\n[VAN]\n", "VAN", "ENTRADA", ""},            // only after the section line
        {"[VAN]\n ENTRADA = /d e \n", "VAN", "ENTRADA", "/d e "},      // blanks around "=" do not spoil it
        {"[VAN]\nENTRADA=a=b\n", "VAN", "ENTRADA", "a=b"},
        {"[VAN]\nENTRADAS=x\nENTRADA=y\n", "VAN", "ENTRADA", "y"},
        {"[VAN]\nENTRADA=1\nENTRADA=2\n", "VAN", "ENTRADA", "1"},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        write(progDir / "importacionKalma.ini", c.ini);
        EXPECT_EQ(leo_ini("", c.section, c.key), c.want) << c.ini;
    }
}

// A value found nowhere comes back empty and is also stored as an empty value. registro_leo tells
// that apart from a key never seen, such as PASS.
TEST_F(SettingsTest, MissingValueIsCreatedEmpty) {
    EXPECT_EQ(leo_ini("ADUANA.INI", "CONFIG", "USER"), "");
    EXPECT_EQ(registro_leo("Software\\Quintaros\\ADUANA\\Ini\\CONFIG", "USER"), std::string());
    EXPECT_EQ(registro_leo("Software\\Quintaros\\ADUANA\\Ini\\CONFIG", "PASS"), std::nullopt);
}

// Values with =, newlines, brackets, surrounding blanks, a leading semicolon or non-ASCII text
// must read back byte for byte.
TEST_F(SettingsTest, ValuesRoundTripAndNamesIgnoreCase) {
    const std::string values[] = {"a=b", "línea1\nlínea2\r\n", "100% [x]", " con blancos ",
                                  "",    ";no comment",        "ñandú €"};
    int i = 0;
    for (const auto& v : values) {
        const std::string key = "Clave" + std::to_string(i++);
        ASSERT_TRUE(grabo_ini("", "Prueba", key, v));
        EXPECT_EQ(leo_ini("", "PRUEBA", key), v.empty() ? "" : v);
    }
    ASSERT_TRUE(registro_grabo("Software\\Quintaros\\Proxy", "Host=Raro\n", "proxy:3128"));
    // Path and value name compare without regard to case, even when the name holds = and a
    // newline.
    EXPECT_EQ(registro_leo("software\\quintaros\\proxy", "host=raro\n"), "proxy:3128");
    // HOST=RARO differs only in case, so it overwrites the same value.
    ASSERT_TRUE(registro_grabo("Software\\Quintaros\\Proxy", "HOST=RARO\n", "otro:8080"));  // same value
    EXPECT_EQ(registro_leo("Software\\Quintaros\\Proxy", "Host=Raro\n"), "otro:8080");
    // A ] in the path and a [ in the name must not break the section layout: the value stays under
    // its own path and is not seen under the parent.
    ASSERT_TRUE(registro_grabo("Software\\Quintaros\\Proxy\\Ini]x", "[a", "b"));
    EXPECT_EQ(registro_leo("Software\\Quintaros\\Proxy\\Ini]x", "[a"), "b");
    EXPECT_EQ(registro_leo("Software\\Quintaros\\Proxy", "[a"), std::nullopt);
}

// The folder is created 0700 and the file 0600. The second write replaces the file whole, and only
// .ini and .lock files may remain beside it.
TEST_F(SettingsTest, FilesArePrivateAndWrittenWhole) {
    ASSERT_TRUE(grabo_ini("", "VAN", "ENTRADA", "/in"));
    struct stat st {};
    ASSERT_EQ(stat((config / "Quintaros").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(store("importacionKalma").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_TRUE(grabo_ini("", "VAN", "SALIDA", "/out"));
    // No temporary file is left behind beside the settings.
    for (const auto& e : fs::directory_iterator(config / "Quintaros"))
        EXPECT_TRUE(e.path().extension() == ".ini" || e.path().extension() == ".lock") << e.path();
    EXPECT_EQ(leo_ini("", "VAN", "ENTRADA"), "/in");
}

// The store is the user's alone: a link in place of the lock file creates nothing where it points, and a
// folder that other users can write to is neither written nor believed.
TEST_F(SettingsTest, TheStoreFollowsNoLockLinkAndRefusesAFolderOthersCanWrite) {
    // The first write creates Proxy.ini and its lock file, which is then replaced by a link to a
    // path that does not exist.
    ASSERT_TRUE(registro_grabo("Software\\Quintaros\\Proxy", "HOST", "p1"));
    const fs::path lock = config / "Quintaros" / "Proxy.ini.lock";
    fs::remove(lock);
    const fs::path target = root / "creado-por-el-enlace";
    fs::create_symlink(target, lock);
    // With the lock being a link, the write fails, creates nothing at the target and keeps the old
    // value.
    EXPECT_FALSE(registro_grabo("Software\\Quintaros\\Proxy", "HOST", "p2"));
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(registro_leo("Software\\Quintaros\\Proxy", "HOST"), "p1");
    fs::remove(lock);

    // Group-writable, other-writable and sticky world-writable folders all make writes fail and
    // reads return nullopt. Restoring 0700 brings back p1, showing the refused writes changed
    // nothing.
    for (const auto mode : {0770, 0707, 01777}) {
        ASSERT_EQ(chmod((config / "Quintaros").c_str(), static_cast<mode_t>(mode)), 0);
        EXPECT_FALSE(registro_grabo("Software\\Quintaros\\Proxy", "HOST", "p3")) << std::oct << mode;
        EXPECT_EQ(registro_leo("Software\\Quintaros\\Proxy", "HOST"), std::nullopt) << std::oct << mode;
    }
    ASSERT_EQ(chmod((config / "Quintaros").c_str(), 0700), 0);
    EXPECT_EQ(registro_leo("Software\\Quintaros\\Proxy", "HOST"), "p1");
}

TEST_F(SettingsTest, UnwritableStoreStillReadsTheIniFile) {
    fs::create_directories(config);
    // A plain file named Quintaros blocks the store, so writing fails, but reading still falls
    // back to the ini.
    write(config / "Quintaros", "not a folder");  // the store cannot be created
    write(progDir / "importacionKalma.ini", "[VAN]\nENTRADA=/in\n");
    EXPECT_FALSE(grabo_ini("", "VAN", "ENTRADA", "/x"));
    EXPECT_EQ(leo_ini("", "VAN", "ENTRADA"), "/in");
}

// A Windows path counts only by its base name without extension, so C:\conf\ADUANA.INI maps to the
// ADUANA store. The fixed folder defaults to /etc/quintaros when set empty and is cut to 255
// bytes.
TEST_F(SettingsTest, BaseNameAndWindowsFolder) {
    ASSERT_TRUE(grabo_ini("C:\\conf\\ADUANA.INI", "CONFIG", "USER", "u1"));
    EXPECT_EQ(registro_leo("Software\\Quintaros\\ADUANA\\Ini\\CONFIG", "USER"), "u1");
    EXPECT_TRUE(fs::exists(store("ADUANA")));
    seteo_dir_windows("");
    EXPECT_EQ(doy_dir_windows(), "/etc/quintaros");
    seteo_dir_windows(std::string(300, 'x'));
    EXPECT_EQ(doy_dir_windows().size(), 255u);
}

}  // namespace
}  // namespace kalma
