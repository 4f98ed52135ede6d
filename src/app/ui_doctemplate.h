#pragma once
// UI_DOCTEMPLATE: how one kind of window opens: its resource id (the child window's icon and the
// accelerators of the lists that add and delete), the document and view it makes and the child
// frame it puts them in. A window opens with a key record (none for a kind's full list), never
// with a file; open-or-activate brings an open window with an equal key forward instead. The
// fifteen templates are made at start-up from the template table and live until the program
// ends (APP owns them); each kind's issue plugs its document and view factories into its row.
// UI thread only.
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "app/app_menus.h"

class CHILDFRAME;
class DOCUMENT_KEY;
class QMdiArea;
class UI_DOCUMENT;
class UI_VIEW;
class QWidget;

// The templates in table order.
enum class DOC_TEMPLATE {
  TOOL_TEMPLATES,
  TARGETS,
  TRANSDUCERS,
  TESTS,
  CERTIFICATE,
  TEST_GRAPH,
  STATISTICS,
  GRAPH_TESTS,
  RECALIBRATION_LIST,
  TORQUE_HISTOGRAM,
  SETTING_GRAPH,
  WORKID_SEARCH,
  TOOLS_NO_CERTIFICATE,
  ANGLE_HISTOGRAM,
  DEPT_INVENTORY,
};

class UI_DOCTEMPLATE {
 public:
  using DOCUMENT_FACTORY = std::function<UI_DOCUMENT *()>;
  using VIEW_FACTORY = std::function<UI_VIEW *(UI_DOCUMENT *document, QWidget *frame)>;

  UI_DOCTEMPLATE(int resourceId, QString documentClass, QString viewClass);
  ~UI_DOCTEMPLATE();
  UI_DOCTEMPLATE(const UI_DOCTEMPLATE &) = delete;
  UI_DOCTEMPLATE &operator=(const UI_DOCTEMPLATE &) = delete;

  int GetResourceId() const { return ResourceId; }
  const QString &GetDocumentClass() const { return DocumentClass; }
  const QString &GetViewClass() const { return ViewClass; }
  void SetFactories(DOCUMENT_FACTORY document, VIEW_FACTORY view);
  bool HasFactories() const { return bool(MakeDocument) && bool(MakeView); }

  // The template's shared menu: none of its own, so the pruned main menu.
  void LoadTemplate();
  const MENU &GetMenu() const { return Menu; }

  // Opens a window: the document takes (a copy of) the key, the frame and view are made, the
  // view's initial update runs, then the frame activates (unless the view kept it back).
  // Null when the template has no factories or the document refused the key.
  UI_DOCUMENT *OpenDocumentFile(const DOCUMENT_KEY *key, bool makeVisible = true);
  // The open window with an equal key (both without one for the full list) is reloaded and
  // brought forward; otherwise a new one opens.
  UI_DOCUMENT *OpenOrActivate(const DOCUMENT_KEY *key);
  // The open documents, in opening order (closed ones drop out).
  QList<UI_DOCUMENT *> GetDocuments() const;
  UI_DOCUMENT *FindDocument(const DOCUMENT_KEY *key) const;
  // The child frame showing a view of the document (its first view's), or null.
  static CHILDFRAME *FrameOf(const UI_DOCUMENT *document);

  // The MDI client windows open in (the main frame's; a test may set another).
  static void SetMdiArea(QMdiArea *area);
  static QMdiArea *GetMdiArea();

 private:
  int ResourceId;
  QString DocumentClass;
  QString ViewClass;
  DOCUMENT_FACTORY MakeDocument;
  VIEW_FACTORY MakeView;
  MENU Menu;
  struct OPEN_DOCUMENTS;
  std::unique_ptr<OPEN_DOCUMENTS> Open;
};

// One row of the template table: which template, its resource id and its classes (the frame is
// CHILDFRAME_WITH_ERASE in every row); the factories are plugged in by each kind's issue.
struct DOC_TEMPLATE_ROW {
  DOC_TEMPLATE Which;
  int ResourceId;
  const char *DocumentClass;
  const char *ViewClass;
  void (*Plug)(UI_DOCTEMPLATE &docTemplate);  // sets the factories; null until the kind is built
};
const std::vector<DOC_TEMPLATE_ROW> &DocTemplateTable();
