#include "app/gui/Traducciones.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace kalma {

bool instalo_traducciones(QCoreApplication& app) {
    // The program speaks Spanish whatever the user's locale, so Qt's part of it does too.
    auto qt = std::make_unique<QTranslator>();
    if (!qt->load("qtbase_es", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return false;
    qt->setParent(&app);  // lives as long as the application
    return QCoreApplication::installTranslator(qt.release());
}

}  // namespace kalma
