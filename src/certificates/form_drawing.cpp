// FORM: shapes, pens, fonts and pictures.
#include <algorithm>
#include <cmath>

#include "certificates/form.h"
#include "certificates/form_args.h"
#include "foundation/cruntime.h"
#include "foundation/log.h"

namespace {

// Carries out the template statements that draw shapes and pictures and that set pens and fonts. A
// drawing statement evaluates its arguments, maps its points through ToDevice, sees that a page is
// started and repeats the call on the devices in Devices. Pen and font statements change state for
// later ones: LineColour and LineWidth feed WithLinePen, and a font defined by DoFont is found by
// its number in GetFont. The last picture and the fonts already made are kept for reuse.
int32_t CharSetNumber(QStringView name) {
  if (CRT::EqualsNoCase(name, u"BALTIC")) return 186;
  if (CRT::EqualsNoCase(name, u"RUSSIAN")) return 204;
  return 0;
}

int32_t Clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

// Loop offsets stop applying once FinishLoopFlag is set, though InLoopFlag may still be on, and
// they are left out while a section is skipped.
bool FORM::LoopOffsetsActive() const { return InLoopFlag && !FinishLoopFlag && !SkippingSection; }

// A template point on the device: loop offsets, page offsets, then the origin.
FORM_POINT FORM::ToDevice(int32_t x, int32_t y) const {
  if (LoopOffsetsActive()) {
    // With LoopColumn 2 and LoopColumnStep 500, a template x of 100 becomes 1100 before the page
    // offset is added.
    x = FORM_MATH::Add(x, FORM_MATH::Mul(LoopColumn, LoopColumnStep));
    y = FORM_MATH::Add(y, FORM_MATH::Mul(LoopRow, LoopRowStep));
  }
  return {FORM_MATH::Add(OffsetX, x), ToDeviceY(FORM_MATH::Add(OffsetY, y))};
}

// Takes four arguments starting at first as two corners. They stay in the order given and are not
// sorted, which lets DoLine use the result as a start and an end point.
FORM_RECT FORM::DeviceRect(const FORM_ARGS &args, int first) {
  const FORM_POINT a = ToDevice(Evaluate(args[first]), Evaluate(args[first + 1]));
  const FORM_POINT b = ToDevice(Evaluate(args[first + 2]), Evaluate(args[first + 3]));
  return {a.X, a.Y, b.X, b.Y};
}

// Lines, arcs and ellipses take the line colour: a pen of their own unless it is black.
void FORM::WithLinePen(const std::function<void(FORM_DEVICE &)> &draw) {
  // DoLineWidth always builds CurrentPen in black (0), so only another colour needs a pen selected
  // for the one call. CurrentPen goes back afterwards because boxes draw with whatever pen is
  // selected.
  const bool ownPen = LineColour != 0;
  for (FORM_DEVICE *device : Devices) {
    if (ownPen) device->SelectPen(FORM_PEN{LineColour, LineWidth});
    draw(*device);
    if (ownPen) device->SelectPen(CurrentPen);
  }
}

bool FORM::DoBox(const FORM_ARGS &args) {
  if (!DrawingAllowed) return false;
  const FORM_RECT rect = DeviceRect(args, 0);
  EnsurePageStarted();
  for (FORM_DEVICE *device : Devices) device->Rectangle(rect);
  return false;
}

bool FORM::DoFilledBox(const FORM_ARGS &args) {
  if (!DrawingAllowed) return false;
  const FORM_RECT rect = DeviceRect(args, 0);
  const COLORREF colour = ParseFormColour(args[4]);
  EnsurePageStarted();
  for (FORM_DEVICE *device : Devices) device->FillRect(rect, colour);
  return false;
}

bool FORM::DoRoundedBox(const FORM_ARGS &args) {
  if (!DrawingAllowed) return false;
  const FORM_RECT rect = DeviceRect(args, 0);
  const int32_t corner = Evaluate(args[4]);
  // Has must be asked first: args[5] would otherwise repeat the corner size and that number would
  // be parsed as a fill colour. Without a fill the box stays hollow.
  const COLORREF fill = args.Has(5) && !args[5].isEmpty() ? ParseFormColour(args[5]) : COLOUR_UNSET;
  EnsurePageStarted();
  for (FORM_DEVICE *device : Devices) device->RoundRect(rect, corner, corner, fill);
  return false;
}

bool FORM::DoEllipse(const FORM_ARGS &args) {
  if (!DrawingAllowed) return false;
  const FORM_RECT rect = DeviceRect(args, 0);
  EnsurePageStarted();
  WithLinePen([&rect](FORM_DEVICE &device) { device.Ellipse(rect); });
  return false;
}

bool FORM::DoArc(const FORM_ARGS &args) {
  if (!DrawingAllowed) return false;
  const FORM_RECT rect = DeviceRect(args, 0);
  // Start and end go through ToDevice like the rectangle, so loop and page offsets move the whole
  // arc together.
  const FORM_POINT start = ToDevice(Evaluate(args[4]), Evaluate(args[5]));
  const FORM_POINT end = ToDevice(Evaluate(args[6]), Evaluate(args[7]));
  EnsurePageStarted();
  WithLinePen([&](FORM_DEVICE &device) { device.Arc(rect, start, end); });
  return false;
}

bool FORM::DoLine(const FORM_ARGS &args) {
  if (!DrawingAllowed) return false;
  const FORM_RECT r = DeviceRect(args, 0);
  EnsurePageStarted();
  WithLinePen([&r](FORM_DEVICE &device) { device.Line({r.Left, r.Top}, {r.Right, r.Bottom}); });
  return false;
}

// Works even when drawing is not allowed, so the width is right for later statements. The colour
// is left to WithLinePen, which combines it with this width.
bool FORM::DoLineWidth(const FORM_ARGS &args) {
  LineWidth = Evaluate(args[0]);
  CurrentPen = FORM_PEN{0, LineWidth};
  EnsurePageStarted();
  for (FORM_DEVICE *device : Devices) device->SelectPen(CurrentPen);
  PenChanged = true;
  return false;
}

bool FORM::DoLineColour(const FORM_ARGS &args) {
  LineColour = ParseFormColour(args[0]);
  return false;
}

// ---- Pictures ----

bool FORM::DoPicture(const FORM_ARGS &args) {
  if (!DrawingAllowed || Devices.empty()) return false;
  QString path = args[0];
  if (!AcceptPictureFile(path)) return false;
  // %name~ in the path names an owner variable whose value replaces the whole path.
  const qsizetype percent = path.indexOf(u'%');
  const qsizetype tilde = percent < 0 ? -1 : path.indexOf(u'~', percent + 1);
  // If the owner does not know the name, the path stays as written.
  if (percent >= 0 && tilde > percent) {
    QString value;
    if (LookupVariable(path.mid(percent + 1, std::min<qsizetype>(tilde - percent - 1, 255)), value))
      path = value;
  }
  if (UseFormCacheFlag) CachePictureFile(path);
  // Repeating the same path reuses the loaded picture. The path is recorded only after a
  // successful load, so a file that failed is tried again next time. The first device loads it for
  // all of them.
  if (!LoadedPicture || LoadedPicturePath != path) {
    LoadedPicturePath.clear();
    LoadedPicture = Devices.front()->LoadPicture(path);
    if (!LoadedPicture) return false;
    LoadedPicturePath = path;
  }
  const FORM_PICTURE *const picture = LoadedPicture.get();
  EnsurePageStarted();
  const FORM_SIZE own = picture->GetSize();
  // 64-bit, because the products of picture size and requested size below can exceed 32 bits.
  int64_t width = args.Has(1) ? Evaluate(args[1]) : 0;
  int64_t height = args.Has(2) ? Evaluate(args[2]) : 0;
  if (own.Width <= 0 || own.Height <= 0) {
    // No size of its own to scale by: nothing is drawn.
    width = height = 0;
  } else if (width == 0 && height == 0) {
    width = own.Width;
    height = own.Height;
  } else if (width <= 0) {
    width = own.Width * height / own.Height;
  } else {
    // A positive width decides, and a given height is replaced to keep the proportions: a 200 by
    // 100 picture asked for as 80 by 60 is drawn 80 by 40. With width 0 and height 50 the branch
    // above gives 100 by 50.
    height = own.Height * width / own.Width;
  }
  // Set before the early return, so a template reads 0 for a picture that has no size of its own.
  SetVariable(QStringLiteral("PictureWidth"), Clamp32(width), false);
  SetVariable(QStringLiteral("PictureHeight"), Clamp32(height), false);
  if (width == 0 && height == 0) return false;
  int32_t x = X;
  // X is the centre for 'C', the right edge for 'R' and otherwise the left edge. With X 1000 and
  // width 300 the picture starts at 850, 700 or 1000.
  if (Justification == u'C') x = FORM_MATH::Sub(x, Clamp32(width / 2));
  if (Justification == u'R') x = FORM_MATH::Sub(x, Clamp32(width));
  const FORM_POINT corner = ToDevice(x, Y);
  const int32_t right = FORM_MATH::Add(corner.X, Clamp32(width));
  // Device y grows upwards, so subtracting the height makes the picture hang down from Y;
  // otherwise it stands on Y.
  const int32_t edge =
      TopLeftOrigin ? FORM_MATH::Sub(corner.Y, Clamp32(height)) : FORM_MATH::Add(corner.Y, Clamp32(height));
  for (FORM_DEVICE *device : Devices)
    device->DrawPicture(*picture, FORM_RECT{corner.X, corner.Y, right, edge});
  return false;
}

// ---- Fonts ----

bool FORM::DoFont(const FORM_ARGS &args) {
  if (!args.Has(1)) return false;
  FONT_NAME font;
  font.Number = CRT::WToI(args[1]);
  if (font.Number <= 0) return false;
  font.Face = args[0];
  font.Bold = font.Face.endsWith(QStringLiteral(" Bold"));
  font.Italic = font.Face.endsWith(QStringLiteral(" Italic"));
  if (args.Has(2)) {
    const QString style = args[2];
    // One letter anywhere in the style is enough, in either case: "bi" gives both, and "Bold"
    // gives bold.
    font.Bold = font.Bold || style.contains(u'b', Qt::CaseInsensitive);
    font.Italic = font.Italic || style.contains(u'i', Qt::CaseInsensitive);
  }
  font.Angle = args.Has(3) ? int16_t(CRT::WToI(args[3])) : 0;
  font.CharSet = args.Has(4) ? CharSetNumber(args[4]) : 0;
  // An identical definition is stored once. A different one with a number already in use is added
  // behind the first, and GetFont goes on finding the first.
  if (std::find(FontNames.begin(), FontNames.end(), font) == FontNames.end()) FontNames.push_back(font);
  if (Devices.empty()) return false;
  if (Devices.front()->IsFontInstalled(font.Face)) {
    if (Log) Log->Printf("Font=%s is available", font.Face);
    SetVariable(QStringLiteral("FontStatus"), 1, false);
  } else {
    if (Log) Log->Printf("Font=%s is not available", font.Face);
    OnFontMissing(font.Face);
    SetVariable(QStringLiteral("FontStatus"), 0, false);
  }
  return false;
}

bool FORM::DoSetFont(const FORM_ARGS &args) {
  CurrentFontNumber = Evaluate(args[0]);
  CurrentFontSize = Evaluate(args[1]);
  SelectFont(CurrentFontNumber, CurrentFontSize);
  AlternateFont = args.Has(2) ? GetFont(Evaluate(args[2]), CurrentFontSize) : nullptr;
  return false;
}

// For an undefined number CurrentFont becomes null, while the devices keep the font they had.
void FORM::SelectFont(int32_t number, int32_t size) {
  CurrentFont = GetFont(number, size);
  if (!CurrentFont) return;
  for (FORM_DEVICE *device : Devices) device->SelectFont(CurrentFont);
  FontChanged = true;
}

// The result belongs to LoadedFonts. Each font is allocated on its own, so pointers held in
// CurrentFont and AlternateFont stay valid when the list grows.
const FORM_FONT *FORM::GetFont(int32_t number, int32_t size) {
  const auto definition = std::find_if(FontNames.begin(), FontNames.end(),
                                       [number](const FONT_NAME &f) { return f.Number == number; });
  if (definition == FontNames.end()) return nullptr;
  EnsurePageStarted();
  FORM_FONT font;
  // 3.5276056 rather than 3.5278 keeps the cell height of a whole point size from rounding up.
  font.Height = Clamp32(int64_t(std::trunc(double(size) * 3.5276056)));
  // The template gives whole degrees and the device takes tenths: 45 becomes 450.
  font.Escapement = definition->Angle * 10;
  font.Weight = definition->Bold ? 700 : 0;
  font.Italic = definition->Italic;
  font.CharSet = definition->CharSet;
  // A Windows font description holds 31 characters of face name. Cutting before the search lets a
  // longer name match the font already made from it.
  font.Face = definition->Face.left(31);
  for (const auto &loaded : LoadedFonts)
    if (*loaded == font) return loaded.get();
  LoadedFonts.push_back(std::make_unique<FORM_FONT>(font));
  return LoadedFonts.back().get();
}
