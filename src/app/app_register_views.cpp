/*
 * Connects the register windows to the rest of the application. At start-up one function fills the
 * shared service record and the main frame's search entry with callbacks; two others answer by id,
 * plugging document and view factories into a template or building a list's popup menu. The
 * callbacks capture nothing and look up the application, main frame and tree when they run,
 * because they are installed before the main frame and the document templates are created.
 */
#include "app/app_register_views.h"

#include "app/app.h"
#include "app/app_helpers.h"
#include "app/frame_entry_points.h"
#include "app/mainframe.h"
#include "app/tree_bar.h"
#include "app/ui_doctemplate.h"
#include "ui/lists/general_view.h"
#include "views/inventory_view.h"
#include "views/register_view_services.h"
#include "views/tool_templates_view.h"
#include "views/transducers_view.h"
#include "views/workid_search.h"

namespace {

using I = MENU_ITEM;

// Walks from application to main frame to tree bar and gives null as soon as one of them is
// missing or the bar is not a TREE_BAR. Callers must test the result each time and not keep it.
TREE_BAR *TreeBar() {
  APP *app = APP::Get();
  MAINFRAME *frame = app ? app->GetMainFrame() : nullptr;
  return frame ? qobject_cast<TREE_BAR *>(frame->GetTreeBar()) : nullptr;
}

// The entries every list's popup menu ends with.
std::vector<MENU_ITEM> CommonListItems() {
  using V = GENERAL_VIEW;
  return {I::Command(V::ID_REFRESH, QStringLiteral("&Refresh")),
          I::Separator(),
          I::Command(V::ID_COPY_ALL, QStringLiteral("&Copy All to Clipboard")),
          I::Command(V::ID_PRINT_ALL, QStringLiteral("&Print All")),
          I::Command(V::ID_COPY_SELECTION, QStringLiteral("Copy Selection to Clipboard")),
          I::Command(V::ID_PRINT_SELECTION, QStringLiteral("Print Selection")),
          I::Separator(),
          I::Command(V::ID_RESET_COLUMN_SIZES, QStringLiteral("Reset Column Si&zes")),
          I::Command(V::ID_FIND, QStringLiteral("&Find")),
          I::Separator(),
          I::Command(V::ID_COLOURED_BACKGROUND, QStringLiteral("Coloured &Background")),
          I::Popup(QStringLiteral("Colours"),
                   {I::Command(V::ID_COLOUR_1, QStringLiteral("Colour &1")),
                    I::Command(V::ID_COLOUR_2, QStringLiteral("Colour &2")),
                    I::Command(V::ID_COLOURS_DEFAULT, QStringLiteral("&Default")),
                    I::Command(V::ID_COLOURS_SET_AS_DEFAULT, QStringLiteral("&Set as Default"))})};
}

// Wraps the list's own commands, a separator and the common entries in a single top-level popup,
// the shape from which GetSubMenu takes a popup out. The work-id list, for example, gets 2 own
// items, 1 separator and 12 common entries, 15 in all, under one item named "FindWorkId".
MENU Popup(const QString &name, std::vector<MENU_ITEM> own) {
  std::vector<MENU_ITEM> items = std::move(own);
  items.push_back(I::Separator());
  for (MENU_ITEM &item : CommonListItems()) items.push_back(std::move(item));
  MENU menu;
  menu.Items = {I::Popup(name, std::move(items))};
  return menu;
}

// The factories pass the document on as a plain UI_DOCUMENT, so the compiler does not check that
// DOC and VIEW belong together; each call must name a matching pair.
template <typename DOC, typename VIEW>
void Plug(UI_DOCTEMPLATE &docTemplate) {
  docTemplate.SetFactories([] { return new DOC; },
                           [](UI_DOCUMENT *document, QWidget *frame) { return new VIEW(document, frame); });
}

}  // namespace

void InstallRegisterViews() {
  // Held by reference, so the assignments below change the shared record itself.
  REGISTER_VIEW_SERVICES &s = RegisterViewServices();
  s.LoadDeptString = [](int id) { return LoadDeptString(id); };
  s.ClearReceivedTemplates = [] { APP::ClearZRigReceivedTemplates(); };
  s.ClearReceivedTargets = [] { APP::ClearZRigReceivedTargets(); };
  s.ClearReceivedTransducers = [] { APP::ClearZRigReceivedTransducers(); };
  s.RefreshTree = [] {
    if (TREE_BAR *bar = TreeBar()) bar->RefreshTree();
  };
  s.SelectTreePath = [](const QString &path) {
    TREE_BAR *bar = TreeBar();
    // Without a tree bar the path counts as not selected.
    return bar && bar->SelectPath(path);
  };
  // Find by work id (34027): a window for each new search, an open one for the same search.
  FrameEntryPoints().OpenWorkIdSearch = [](const QString &workId, bool exact) {
    APP *a = APP::Get();
    UI_DOCTEMPLATE *docTemplate = a ? a->GetDocTemplate(DOC_TEMPLATE::WORKID_SEARCH) : nullptr;
    if (!docTemplate) return;
    // Text and exact flag together form the key, so the same work id searched exactly and
    // inexactly makes two different searches. The key is a local, valid only until this callback
    // returns.
    const KEY_RECORD<FIND_WORKID_FILTER> key({workId, exact});
    docTemplate->OpenOrActivate(&key);
  };
}

bool PlugRegisterTemplate(DOC_TEMPLATE which, UI_DOCTEMPLATE &docTemplate) {
  switch (which) {
    case DOC_TEMPLATE::TOOL_TEMPLATES:
      Plug<TOOLTEMPLATES_DOC, TOOLTEMPLATES_VIEW>(docTemplate);
      return true;
    case DOC_TEMPLATE::TRANSDUCERS:
      Plug<TRANSDUCERS_DOC, TRANSDUCERS_VIEW>(docTemplate);
      return true;
    case DOC_TEMPLATE::DEPT_INVENTORY:
      Plug<DEPT_INVENTORY_DOC, DEPT_INVENTORY_VIEW>(docTemplate);
      return true;
    case DOC_TEMPLATE::WORKID_SEARCH:
      Plug<FIND_WORKID_DOC, FIND_WORKID_VIEW>(docTemplate);
      return true;
    // Other kinds leave the template untouched.
    default:
      return false;
  }
}

bool LoadRegisterMenu(int menuId, MENU &menu) {
  switch (menuId) {
    case TOOLTEMPLATES_VIEW::POPUP_MENU:
      menu = Popup(QStringLiteral("ToolTemplates"),
                   {I::Command(TOOLTEMPLATES_VIEW::ID_ADD, QStringLiteral("&Add Template")),
                    I::Command(TOOLTEMPLATES_VIEW::ID_MODIFY, QStringLiteral("&Modify Template")),
                    I::Command(TOOLTEMPLATES_VIEW::ID_DELETE, QStringLiteral("&Delete Template"))});
      return true;
    case TRANSDUCERS_VIEW::POPUP_MENU:
      menu = Popup(QStringLiteral("Transducers"),
                   {I::Command(TRANSDUCERS_VIEW::ID_ADD, QStringLiteral("&Add Transducer")),
                    I::Command(TRANSDUCERS_VIEW::ID_MODIFY, QStringLiteral("&Modify Transducer")),
                    I::Command(TRANSDUCERS_VIEW::ID_DELETE, QStringLiteral("&Delete Transducer"))});
      return true;
    case FIND_WORKID_VIEW::POPUP_MENU:
      menu = Popup(QStringLiteral("FindWorkId"),
                   {I::Command(FIND_WORKID_VIEW::ID_SELECT, QStringLiteral("&Select")),
                    I::Command(FIND_WORKID_VIEW::ID_VIEW_TESTS, QStringLiteral("&View Tests"))});
      return true;
    // The department inventory has a template above but no menu here, and an unmatched id leaves
    // the caller's menu as it was.
    default:
      return false;
  }
}
