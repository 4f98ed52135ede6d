#pragma once
// The register windows (tool templates, transducers, department inventory, work-id search) as
// the application opens them: their document templates' factories, their popup menus, the main
// frame's commands that open them and the services they ask of the application. Installed at
// start-up; UI thread only.
#include "app/app_menus.h"

class APP;
class UI_DOCTEMPLATE;
enum class DOC_TEMPLATE;

// The register services, and the commands 33981 (Define/Tool Templates), 33988 (transducers)
// and 34027 (find by work id) on the application's command map.
void InstallRegisterViews(APP &app);
// Plugs the document and view factories of a register window's template; false for other kinds.
bool PlugRegisterTemplate(DOC_TEMPLATE which, UI_DOCTEMPLATE &docTemplate);
// The popup menus 1010 (tool templates), 1012 (transducers) and 1018 (work ids).
bool LoadRegisterMenu(int menuId, MENU &menu);
