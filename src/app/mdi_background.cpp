/*
 * Paints the area behind the child windows: a plain fill, then the logo if it is wanted. The
 * colour is settled late, by the first paint or the first request for it as a QColor, and then
 * stays until a setter replaces it. Each paint also records where the logo belongs, and a resize
 * repaints everything.
 */
#include "app/mdi_background.h"

#include <QPaintEvent>
#include <QPainter>

#include "app/app.h"
#include "app/app_images.h"

namespace {

QColor ColourOf(COLORREF c) { return QColor(int(RgbRed(c)), int(RgbGreen(c)), int(RgbBlue(c))); }

}  // namespace

MDI_BACKGROUND::MDI_BACKGROUND(QWidget *parent) : QMdiArea(parent) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

bool MDI_BACKGROUND::IsPictureWanted() {
  const APP *app = APP::Get();
  return app && app->ShowBackgroundPicture && app->MoreThan256Colours;
}

void MDI_BACKGROUND::ChooseColour() {
  // The start value has bits above the 24 of an RGB colour, so it cannot be mistaken for a chosen
  // one.
  if (BackgroundColour != 0xFFFFFFFFu) return;
  if (IsPictureWanted()) {
    BackgroundColour = 0xEAEAEAu;
  } else {
    const QColor workspace = palette().color(QPalette::Dark);  // the workspace colour of the style
    BackgroundColour =
        MakeRgb(unsigned(workspace.red()), unsigned(workspace.green()), unsigned(workspace.blue()));
  }
}

void MDI_BACKGROUND::SetBackgroundColour(COLORREF colour) {
  BackgroundColour = colour;
  viewport()->update();
}

QColor MDI_BACKGROUND::GetBackgroundQColor() {
  ChooseColour();
  return ColourOf(BackgroundColour);
}

void MDI_BACKGROUND::SetBackgroundQColor(const QColor &colour) {
  // An invalid colour is ignored and the present one kept.
  if (colour.isValid()) SetBackgroundColour(MakeRgb(unsigned(colour.red()), unsigned(colour.green()), unsigned(colour.blue())));
}

void MDI_BACKGROUND::paintEvent(QPaintEvent *event) {
  ChooseColour();
  QPainter p(viewport());
  p.fillRect(event->rect(), ColourOf(BackgroundColour));
  if (!IsPictureWanted()) {
    PictureRect = QRect();
    return;
  }
  const QPixmap logo = LoadBitmapResource(IDB_LOGO, devicePixelRatioF());
  if (logo.isNull()) return;
  const QSize size = logo.deviceIndependentSize().toSize();
  const QRect client = viewport()->rect();
  // QRect::right() is one less than the width here, hence the + 1: a logo 200 wide in an area 800
  // wide starts at 799 + 1 - 200 = 600.
  PictureRect = QRect(QPoint(client.right() + 1 - size.width(), client.bottom() + 1 - size.height()), size);
  if (event->rect().intersects(PictureRect)) p.drawPixmap(PictureRect.topLeft(), logo);
}

void MDI_BACKGROUND::resizeEvent(QResizeEvent *event) {
  QMdiArea::resizeEvent(event);
  // The logo follows the corner: the whole area is painted again, so no copy stays behind.
  viewport()->update();
}
