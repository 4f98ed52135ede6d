/*
 * Supplies one fixed status text, whatever the document's state.
 */
#include "certificates/widgets/form_doc.h"

QString FORM_DOC::GetStatusText() const {
  return u"Left mouse button zooms in, Ctrl+Left mouse buttons zooms out, Ctrl+Mouse Wheel also zooms"_qs;
}
