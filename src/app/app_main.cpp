#include "app/app_main.h"

#include "foundation/edition.h"

#include <QApplication>
#include <QMainWindow>

int AppMain(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral(ZEP_EDITION_BRAND " " ZEP_EDITION_PRODUCT));
  QApplication::setOrganizationName(QStringLiteral(ZEP_EDITION_BRAND));
  QMainWindow window;
  window.setWindowTitle(QStringLiteral(ZEP_EDITION_BRAND " " ZEP_EDITION_PRODUCT));
  window.resize(1024, 700);
  window.show();
  return app.exec();
}
