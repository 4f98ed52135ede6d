/*
 * Cross-casts from the widget to the interface, which need not derive from QWidget; a null widget
 * gives null.
 */
#include "ui/controls/list_services.h"

#include <QWidget>

LIST_CONTROL_SERVICES *ListServicesOf(QWidget *widget) {
  return dynamic_cast<LIST_CONTROL_SERVICES *>(widget);
}
