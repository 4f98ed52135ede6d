#pragma once
// TESTS_CLIPBOARD: tests kept for a paste, a member of the application object shared by the tests
// lists and the tool tree's paste. Plain value; UI thread.
#include <QList>
#include <QString>
#include <cstdint>

// Mode 0 none, 1 cut, 2 copy; the test ids and the source tool's serial.
struct TESTS_CLIPBOARD {
  int Mode = 0;
  QList<int32_t> TestIds;
  QString SourceToolSerial;
};
