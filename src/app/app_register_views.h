#pragma once
// The register windows (tool templates, transducers, department inventory, work-id search) as
// the application opens them: their document templates' factories, their popup menus, the work-id
// search behind the main frame's command and the services they ask of the application. Installed at
// start-up; UI thread only.
#include "app/app_menus.h"

class UI_DOCTEMPLATE;
enum class DOC_TEMPLATE;

// The register services, and the work-id search behind the main frame's command 34027.
void InstallRegisterViews();
// Plugs the document and view factories of a register window's template; false for other kinds.
bool PlugRegisterTemplate(DOC_TEMPLATE which, UI_DOCTEMPLATE &docTemplate);
// The popup menus 1010 (tool templates), 1012 (transducers) and 1018 (work ids).
bool LoadRegisterMenu(int menuId, MENU &menu);
