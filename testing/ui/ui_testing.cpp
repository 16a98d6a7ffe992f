#include "testing/ui/ui_testing.h"

#include <cstdlib>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QWidget>

// The font and platform libraries under Qt keep caches for the life of the process, which the
// leak checker of the sanitizer builds would otherwise report at exit.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\nleak:libQt6Gui\nleak:libQt6Core\nleak:libQt6Widgets\n"
         "leak:libglib\nleak:libfreetype\nleak:libgobject\n";
}

namespace zudazad::testing {

void EnsureOffscreenApplication() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ui::EnsureApplication();
  static bool fontSet = false;
  if (!fontSet) {
    fontSet = true;
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    QApplication::setFont(font);
  }
}

void DeliverPostedEvents() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

bool SavePng(QWidget* window, const std::string& path) {
  window->adjustSize();
  window->show();
  DeliverPostedEvents();
  const QPixmap picture = window->grab();
  return picture.save(QString::fromStdString(path), "PNG");
}

}  // namespace zudazad::testing
