// Control ids that more than one dialog of the application shell registers (each dialog keeps
// its own ids beside its class; a shared one lives here once).
#pragma once

enum : int {
  IDC_EXACT_MATCH = 7004,
};
