// APP's document templates: made at start-up from the template table, and the operations that
// reload the windows of a template or bring its first window forward.
#include <QMetaObject>
#include <QPointer>

#include "app/app.h"
#include "app/app_register_views.h"
#include "app/childframe.h"
#include "app/ui_doctemplate.h"
#include "certificates/widgets/cal_cert_doc.h"
#include "certificates/widgets/cal_cert_view.h"
#include "certificates/widgets/recal_views.h"
#include "ui/lists/list_control.h"
#include "ui/lists/ui_document.h"
#include "ui/lists/ui_view.h"
#include "views/targets_view.h"
#include "views/tests_view.h"

namespace {

void PlugCertificate(UI_DOCTEMPLATE &docTemplate) {
  docTemplate.SetFactories(
      [] { return new CAL_CERT_DOC; },
      [](UI_DOCUMENT *document, QWidget *frame) { return new CAL_CERT_VIEW(document, frame); });
}

void PlugTargets(UI_DOCTEMPLATE &docTemplate) {
  docTemplate.SetFactories(
      [] { return new TARGETS_DOC; },
      [](UI_DOCUMENT *document, QWidget *frame) { return new TARGETS_VIEW(document, frame); });
}

// Looks the template up at each call instead of keeping a pointer, because CreateDocTemplates
// destroys the templates it made before. The result is null without an application or before the
// TESTS entry has been added.
UI_DOCTEMPLATE *TestsTemplate() {
  APP *app = APP::Get();
  return app ? app->GetDocTemplate(DOC_TEMPLATE::TESTS) : nullptr;
}

// OpenTestsView (also the tool tree's and the work-id search's) walks this template's windows.
void PlugTests(UI_DOCTEMPLATE &docTemplate) {
  docTemplate.SetFactories(
      [] { return new TESTS_DOC; },
      [](UI_DOCUMENT *document, QWidget *frame) { return new TESTS_VIEW(document, frame); });
  // Both lambdas look the template up when they run, not here: CreateDocTemplates plugs a template
  // before adding it to DocTemplates, so a lookup at this point would not find it yet.
  SetTestsViewOpener({[] {
                        UI_DOCTEMPLATE *t = TestsTemplate();
                        return t ? t->GetDocuments() : QList<UI_DOCUMENT *>();
                      },
                      [](const DOCUMENT_KEY &key) {
                        UI_DOCTEMPLATE *t = TestsTemplate();
                        return t ? t->OpenDocumentFile(&key) : nullptr;
                      }});
}

void PlugRecalTools(UI_DOCTEMPLATE &docTemplate) {
  docTemplate.SetFactories(
      [] { return new RECAL_TOOLS_DOC; },
      [](UI_DOCUMENT *document, QWidget *frame) { return new RECAL_TOOLS_VIEW(document, frame); });
}

void PlugToolsNoCert(UI_DOCTEMPLATE &docTemplate) {
  docTemplate.SetFactories(
      [] { return new TOOLS_NO_CERT_DOC; },
      [](UI_DOCUMENT *document, QWidget *frame) { return new TOOLS_NO_CERT_VIEW(document, frame); });
}

// The factories of the kinds whose row leaves them to the application.
void (*ApplicationPlug(DOC_TEMPLATE which))(UI_DOCTEMPLATE &) {
  // Returns the function without calling it. CreateDocTemplates tests for null before the call, so
  // a kind not named here goes on to PlugRegisterTemplate unless its row has its own Plug.
  switch (which) {
    case DOC_TEMPLATE::CERTIFICATE:
      return PlugCertificate;
    case DOC_TEMPLATE::TESTS:
      return PlugTests;
    case DOC_TEMPLATE::TARGETS:
      return PlugTargets;
    case DOC_TEMPLATE::RECALIBRATION_LIST:
      return PlugRecalTools;
    case DOC_TEMPLATE::TOOLS_NO_CERTIFICATE:
      return PlugToolsNoCert;
    default:
      return nullptr;
  }
}

}  // namespace

void APP::CreateDocTemplates() {
  // Destroys the templates of an earlier call, so pointers obtained from GetDocTemplate or
  // GetDocTemplates must not be kept across this one.
  DocTemplates.clear();
  for (const DOC_TEMPLATE_ROW &row : DocTemplateTable()) {
    auto docTemplate = std::make_unique<UI_DOCTEMPLATE>(
        row.ResourceId, QString::fromLatin1(row.DocumentClass), QString::fromLatin1(row.ViewClass));
    docTemplate->LoadTemplate();
    // The row's own Plug wins over ApplicationPlug; PlugRegisterTemplate comes last, and only
    // while factories are still missing.
    if (auto plug = row.Plug ? row.Plug : ApplicationPlug(row.Which)) plug(*docTemplate);
    if (!docTemplate->HasFactories()) PlugRegisterTemplate(row.Which, *docTemplate);
    // GetDocTemplate uses the enum value as the index, so the table's rows must stand in
    // DOC_TEMPLATE order without gaps. A row left out in the middle would make each later kind
    // return its neighbour's template.
    DocTemplates.push_back(std::move(docTemplate));
  }
}

UI_DOCTEMPLATE *APP::GetDocTemplate(DOC_TEMPLATE which) const {
  // A negative value would turn into a huge size_t, so the one comparison covers both ends of the
  // range.
  const auto index = size_t(which);
  return index < DocTemplates.size() ? DocTemplates[index].get() : nullptr;
}

// The pointers are borrowed, in table order; DocTemplates keeps ownership.
QList<UI_DOCTEMPLATE *> APP::GetDocTemplates() const {
  QList<UI_DOCTEMPLATE *> list;
  for (const auto &t : DocTemplates) list << t.get();
  return list;
}

// Stops at the first document that has a view, passing over those without one. False means that no
// view was found, which OpenFullList takes as its cue to open a window; a view without a frame
// still counts as true.
bool APP::RefreshAndActivateFirstView(UI_DOCTEMPLATE *docTemplate) {
  if (!docTemplate) return false;
  for (UI_DOCUMENT *document : docTemplate->GetDocuments()) {
    UI_VIEW *view = document->GetFirstView();
    if (!view) continue;
    view->Refresh();
    if (CHILDFRAME *frame = UI_DOCTEMPLATE::FrameOf(document)) frame->ActivateFrame();
    return true;
  }
  return false;
}

void APP::RefreshTemplateViews(UI_DOCTEMPLATE *docTemplate, bool closeEmpty) {
  if (!docTemplate) return;
  for (UI_DOCUMENT *document : docTemplate->GetDocuments()) {
    const QList<UI_VIEW *> views = document->GetViews();  // a copy: closing comes later anyway
    for (UI_VIEW *view : views) {
      // Refreshed before the count is read, so closeEmpty judges the reloaded list: one that drops
      // from 3 items to 0 has its frame closed, one that still has 1 stays. A view without a list
      // is never closed.
      view->Refresh();
      const LIST_CONTROL *list = view->GetList();
      if (!closeEmpty || !list || list->GetItemCount() > 0) continue;
      // Closed after the walk, as a posted close would be.
      if (QWidget *frame = view->GetParentFrame())
        QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
    }
  }
}

// Reuses an open window where there is one. The null stands where the opener set in PlugTests
// passes a document key.
void APP::OpenFullList(DOC_TEMPLATE which) {
  UI_DOCTEMPLATE *docTemplate = GetDocTemplate(which);
  if (docTemplate && !RefreshAndActivateFirstView(docTemplate)) docTemplate->OpenDocumentFile(nullptr);
}
