#pragma once
// Qt's own texts (the context menus of text fields, the standard buttons, the date picker's popup) in
// Spanish, as the rest of the window is.
class QCoreApplication;

namespace kalma {

// Installs Qt's Spanish translation on the application. Answers false when it is not installed on this
// machine; Qt's texts stay in English then and the window works all the same.
bool instalo_traducciones(QCoreApplication& app);

}  // namespace kalma
