#pragma once
// Small helpers the whole program shares: texts with the configured department words, the
// decimal format for a value, source locations for reports, the links of the program's own
// pages and the set-up of flat buttons. UI thread, except where a line says otherwise.
#include <QString>

class FLAT_BUTTON;

// The string-table text with the configured department words (any thread once started).
QString LoadDeptString(int id);
// "%.<n>lf" with as many decimals as the value's size asks (5 below 1 ... 0 from 10000 on).
QString GetDecimalFormatForValue(double value);
// "<file name>:<line>" from a source path.
QString FormatSourceLocation(const QString &path, int line);
// A link clicked in the program's HTML pages: the program handles none, so the view follows it.
bool HandleAppUrl(const QString &address, void *view, bool *isTemplate);
// A flat button's tip (when not empty), hand cursor and image (an icon when one loads for the id,
// else the id's bitmaps; 0 for none).
void SetUpFlatButton(FLAT_BUTTON &button, const QString &tip, int imageId);
