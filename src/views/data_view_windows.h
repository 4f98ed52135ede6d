#pragma once
// DATA_VIEW_WINDOWS: how the data views reach what the application owns: opening a window of one
// of its document templates with a key (the statistics page opens the histograms, the graph tests
// list a curve), a line in the main log, and the choice of an export file. The application
// installs its own at start-up; until then a window opens nothing and the log is qWarning's.
// Tests install their own. UI thread only.
#include <QString>
#include <functional>

class DOCUMENT_KEY;
class UI_DOCUMENT;
class QWidget;

enum class DATA_VIEW_WINDOW {
  TEST_GRAPH,
  STATISTICS,
  TORQUE_HISTOGRAM,
  ANGLE_HISTOGRAM,
  SETTING_GRAPH,
  GRAPH_TESTS,
};

namespace DATA_VIEW_WINDOWS {

// activateOpen: an open window with an equal key is reloaded and brought forward instead of a new
// one opening. Null when nothing opened.
using OPENER =
    std::function<UI_DOCUMENT *(DATA_VIEW_WINDOW which, const DOCUMENT_KEY &key, bool activateOpen)>;
void SetOpener(OPENER opener);
UI_DOCUMENT *Open(DATA_VIEW_WINDOW which, const DOCUMENT_KEY &key, bool activateOpen);

using LOGGER = std::function<void(const QString &line)>;
void SetLogger(LOGGER logger);
void Log(const QString &line);

// The save-file dialog of the curve exports ("CSV File (*.csv)", "Text File (*.txt)", extension
// csv, overwrite asked); empty when cancelled. A test may answer in its place.
using SAVE_FILE_CHOOSER = std::function<QString(QWidget *parent)>;
void SetSaveFileChooser(SAVE_FILE_CHOOSER chooser);
QString ChooseSaveFile(QWidget *parent);
// Writes the bytes whole into the file through a temporary one (nothing half-written is left);
// a failure shows "The file has NOT been saved." and answers false.
bool WriteExportFile(const QString &path, const QByteArray &bytes);

}  // namespace DATA_VIEW_WINDOWS
