/*
 * Opens the windows of one kind and finds those already open by their key. OpenOrActivate searches
 * the open documents first, and only without a match does OpenDocumentFile build document, frame
 * and view. Both factories and the MDI area must be set before a window can open. The area is
 * shared by all templates, while each template keeps its own list of documents.
 */
#include "app/ui_doctemplate.h"

#include <QMdiArea>
#include <QPointer>

#include "app/app.h"
#include "app/app_images.h"
#include "app/childframe.h"
#include "app/data_view_templates.h"
#include "ui/lists/ui_document.h"
#include "ui/lists/ui_view.h"

// The pointers are weak: the template does not own its documents, and an entry turns null when its
// document is destroyed.
struct UI_DOCTEMPLATE::OPEN_DOCUMENTS {
  QList<QPointer<UI_DOCUMENT>> Documents;
};

namespace {

// Reads as null again once the area is destroyed, after which OpenDocumentFile opens nothing.
QPointer<QMdiArea> &MdiAreaStore() {
  static QPointer<QMdiArea> area;
  return area;
}

}  // namespace

UI_DOCTEMPLATE::UI_DOCTEMPLATE(int resourceId, QString documentClass, QString viewClass)
    : ResourceId(resourceId),
      DocumentClass(std::move(documentClass)),
      ViewClass(std::move(viewClass)),
      Open(std::make_unique<OPEN_DOCUMENTS>()) {}

UI_DOCTEMPLATE::~UI_DOCTEMPLATE() = default;

void UI_DOCTEMPLATE::SetFactories(DOCUMENT_FACTORY document, VIEW_FACTORY view) {
  MakeDocument = std::move(document);
  MakeView = std::move(view);
}

void UI_DOCTEMPLATE::LoadTemplate() {
  // No template has a menu of its own: every child window shows the pruned main menu.
  if (const APP *app = APP::Get()) Menu = app->GetMainMenu();
}

void UI_DOCTEMPLATE::SetMdiArea(QMdiArea *area) { MdiAreaStore() = area; }

QMdiArea *UI_DOCTEMPLATE::GetMdiArea() { return MdiAreaStore(); }

// Drops dead entries as it goes, which a const method can do because the list sits behind a
// pointer. The result is a snapshot of raw pointers, good only while those documents live.
QList<UI_DOCUMENT *> UI_DOCTEMPLATE::GetDocuments() const {
  QList<UI_DOCUMENT *> list;
  Open->Documents.removeIf([](const QPointer<UI_DOCUMENT> &d) { return d.isNull(); });
  for (const QPointer<UI_DOCUMENT> &d : Open->Documents) {
    // A document whose views have all gone is on its way out.
    if (!d->GetViews().isEmpty()) list << d.data();
  }
  return list;
}

UI_DOCUMENT *UI_DOCTEMPLATE::FindDocument(const DOCUMENT_KEY *key) const {
  for (UI_DOCUMENT *document : GetDocuments()) {
    if (document->HasKey(key)) return document;
  }
  return nullptr;
}

CHILDFRAME *UI_DOCTEMPLATE::FrameOf(const UI_DOCUMENT *document) {
  const UI_VIEW *view = document ? document->GetFirstView() : nullptr;
  return view ? dynamic_cast<CHILDFRAME *>(view->GetParentFrame()) : nullptr;
}

// The order matters: the key is taken before a frame exists, the view is in its frame before the
// frame joins the area, and the initial update runs last, on a complete window.
UI_DOCUMENT *UI_DOCTEMPLATE::OpenDocumentFile(const DOCUMENT_KEY *key, bool makeVisible) {
  QMdiArea *area = GetMdiArea();
  if (!HasFactories() || !area) return nullptr;
  UI_DOCUMENT *document = MakeDocument();
  if (!document) return nullptr;
  // The document keeps its own copy of the key before anything else happens.
  if (!document->OpenDocument(key)) {
    delete document;
    return nullptr;
  }
  // Held weakly because the view's initial update may close and destroy the frame before it is
  // activated.
  QPointer<CHILDFRAME> frame = new CHILDFRAME_WITH_ERASE(this);
  frame->setWindowIcon(ResourceIcon(ResourceId));
  frame->setProperty("templateResourceId", ResourceId);
  UI_VIEW *view = MakeView(document, frame);
  if (!view) {
    delete frame;
    // A view may already have been attached when the factory gave up; the document is deleted here
    // only if it has none.
    if (document->GetViews().isEmpty()) delete document;
    return nullptr;
  }
  frame->SetView(view);
  area->addSubWindow(frame);
  // Listed before the initial update, so a search by key made during that update can already find
  // it.
  Open->Documents << document;
  // If the update destroys the document, this turns null and the caller gets null instead of a
  // dangling pointer.
  QPointer<UI_DOCUMENT> opened = document;
  view->OnInitialUpdate();
  // The initial update may have closed the window (an empty list) or kept it back.
  if (makeVisible && frame) frame->ActivateFrame();
  return opened;
}

UI_DOCUMENT *UI_DOCTEMPLATE::OpenOrActivate(const DOCUMENT_KEY *key) {
  if (UI_DOCUMENT *document = FindDocument(key)) {
    // The view is reloaded before it comes forward, so an old window shows current data.
    if (UI_VIEW *view = document->GetFirstView()) view->Refresh();
    if (CHILDFRAME *frame = FrameOf(document)) frame->ActivateFrame();
    return document;
  }
  return OpenDocumentFile(key);
}

const std::vector<DOC_TEMPLATE_ROW> &DocTemplateTable() {
  using T = DOC_TEMPLATE;
  // Rows follow the order of DOC_TEMPLATE. Only Which identifies a row: resource id 1005 serves
  // six kinds, and both histograms share one document class.
  static const std::vector<DOC_TEMPLATE_ROW> table = {
      {T::TOOL_TEMPLATES, 1017, "TOOLTEMPLATES_DOC", "TOOLTEMPLATES_VIEW", nullptr},
      {T::TARGETS, 1020, "TARGETS_DOC", "TARGETS_VIEW", nullptr},
      {T::TRANSDUCERS, 1023, "TRANSDUCERS_DOC", "TRANSDUCERS_VIEW", nullptr},
      {T::TESTS, 1005, "TESTS_DOC", "TESTS_VIEW", nullptr},
      {T::CERTIFICATE, 1025, "CAL_CERT_DOC", "CAL_CERT_VIEW", nullptr},
      {T::TEST_GRAPH, 1007, "TEST_GRAPH_DOC", "TEST_GRAPH_VIEW", PlugTestGraph},
      {T::STATISTICS, 1027, "STATS_DOC", "STATS_VIEW", PlugStatistics},
      {T::GRAPH_TESTS, 1005, "GRAPH_TESTS_DOC", "GRAPH_TESTS_VIEW", PlugGraphTests},
      {T::RECALIBRATION_LIST, 1005, "RECAL_TOOLS_DOC", "RECAL_TOOLS_VIEW", nullptr},
      {T::TORQUE_HISTOGRAM, 1032, "HISTOGRAM_DOC", "HISTOGRAM_TORQUE_VIEW", PlugTorqueHistogram},
      {T::SETTING_GRAPH, 1007, "SETTING_GRAPH_DOC", "SETTING_GRAPH_VIEW", PlugSettingGraph},
      {T::WORKID_SEARCH, 1005, "FIND_WORKID_DOC", "FIND_WORKID_VIEW", nullptr},
      {T::TOOLS_NO_CERTIFICATE, 1005, "TOOLS_NO_CERT_DOC", "TOOLS_NO_CERT_VIEW", nullptr},
      {T::ANGLE_HISTOGRAM, 1032, "HISTOGRAM_DOC", "HISTOGRAM_ANGLE_VIEW", PlugAngleHistogram},
      {T::DEPT_INVENTORY, 1005, "DEPT_INVENTORY_DOC", "DEPT_INVENTORY_VIEW", nullptr},
  };
  return table;
}
