/*
 * Shows an error text in a modal critical box with one OK button, over whichever window is active.
 */
#include "app/gui/MensajeCaja.h"

#include <QApplication>
#include <QMessageBox>

namespace kalma {

void MensajeCaja::muestro_error(const std::string& text) {
    QMessageBox caja(QMessageBox::Critical, QStringLiteral("Error"), QString::fromStdString(text),
                     QMessageBox::Ok, QApplication::activeWindow());
    caja.exec();
}

}  // namespace kalma
