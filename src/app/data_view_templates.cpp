/*
 * Connects the data views to the application's document templates. The Plug functions each give a
 * template two factories, one creating the document and one creating the view on that document.
 * InstallDataViewWindows registers callbacks that translate a requested window into its template
 * and open it there. The callbacks look APP up when they run, not when they are installed.
 */
#include "app/data_view_templates.h"

#include "app/app.h"
#include "app/tests_command_hooks.h"
#include "app/ui_doctemplate.h"
#include "views/data_view_windows.h"
#include "views/graph_tests_list.h"
#include "views/histogram_view.h"
#include "views/setting_graph_view.h"
#include "views/statistics_page.h"
#include "views/test_graph_view.h"

namespace {

template <typename DOC, typename VIEW>
void Plug(UI_DOCTEMPLATE &docTemplate) {
  docTemplate.SetFactories([] { return new DOC; },
                           [](UI_DOCUMENT *document, QWidget *frame) { return new VIEW(document, frame); });
}

DOC_TEMPLATE TemplateOf(DATA_VIEW_WINDOW which) {
  switch (which) {
    case DATA_VIEW_WINDOW::TEST_GRAPH:
      return DOC_TEMPLATE::TEST_GRAPH;
    case DATA_VIEW_WINDOW::STATISTICS:
      return DOC_TEMPLATE::STATISTICS;
    case DATA_VIEW_WINDOW::TORQUE_HISTOGRAM:
      return DOC_TEMPLATE::TORQUE_HISTOGRAM;
    case DATA_VIEW_WINDOW::ANGLE_HISTOGRAM:
      return DOC_TEMPLATE::ANGLE_HISTOGRAM;
    case DATA_VIEW_WINDOW::SETTING_GRAPH:
      return DOC_TEMPLATE::SETTING_GRAPH;
    // Leaves the switch for the shared return below, so a value outside the enumeration also ends
    // up with the graph tests template.
    case DATA_VIEW_WINDOW::GRAPH_TESTS:
      break;
  }
  return DOC_TEMPLATE::GRAPH_TESTS;
}

}  // namespace

void PlugTestGraph(UI_DOCTEMPLATE &t) { Plug<TEST_GRAPH_DOC, TEST_GRAPH_VIEW>(t); }
void PlugStatistics(UI_DOCTEMPLATE &t) { Plug<STATS_DOC, STATS_VIEW>(t); }
void PlugTorqueHistogram(UI_DOCTEMPLATE &t) { Plug<HISTOGRAM_DOC, HISTOGRAM_TORQUE_VIEW>(t); }
// Both histograms use HISTOGRAM_DOC; just the view class differs.
void PlugAngleHistogram(UI_DOCTEMPLATE &t) { Plug<HISTOGRAM_DOC, HISTOGRAM_ANGLE_VIEW>(t); }
void PlugSettingGraph(UI_DOCTEMPLATE &t) { Plug<SETTING_GRAPH_DOC, SETTING_GRAPH_VIEW>(t); }
void PlugGraphTests(UI_DOCTEMPLATE &t) { Plug<GRAPH_TESTS_DOC, GRAPH_TESTS_VIEW>(t); }

void InstallDataViewWindows() {
  DATA_VIEW_WINDOWS::SetOpener([](DATA_VIEW_WINDOW which, const DOCUMENT_KEY &key, bool activateOpen) {
    APP *app = APP::Get();
    UI_DOCTEMPLATE *docTemplate = app ? app->GetDocTemplate(TemplateOf(which)) : nullptr;
    // Without an app or a template nothing opens and the caller gets null. The cast is needed
    // because the lambda declares no return type, so its returns must all deduce to UI_DOCUMENT *.
    if (!docTemplate) return static_cast<UI_DOCUMENT *>(nullptr);
    return activateOpen ? docTemplate->OpenOrActivate(&key) : docTemplate->OpenDocumentFile(&key);
  });
  InstallTestsCommandServices();
  DATA_VIEW_WINDOWS::SetLogger([](const QString &line) {
    if (APP *app = APP::Get()) app->MainLog.Write(line);
  });
}
