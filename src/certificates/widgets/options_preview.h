#pragma once
// OPTIONS_PREVIEW_WINDOW: page 1 of the sample certificate laid out by the real template, shown in
// a small window beside the calibration options dialog so the user sees where the logo lands as
// its file, position and width change. The object (its form and zoom) lives as long as the
// dialog; the window exists from the first Preview until the user closes it or the dialog ends,
// and keeps its size and zoom in the settings. UI thread only.
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include "certificates/cal_cert_form.h"

class OPTIONS_PREVIEW_WINDOW {
 public:
  static constexpr int DEFAULT_WIDTH = 300;
  static constexpr int DEFAULT_HEIGHT = 400;

  OPTIONS_PREVIEW_WINDOW();
  ~OPTIONS_PREVIEW_WINDOW();
  OPTIONS_PREVIEW_WINDOW(const OPTIONS_PREVIEW_WINDOW &) = delete;
  OPTIONS_PREVIEW_WINDOW &operator=(const OPTIONS_PREVIEW_WINDOW &) = delete;

  // The stored zoom and the sample certificate with the current options; the window need not exist.
  void LoadSettings();
  // The logo and its place (centimetres); an open window is repainted.
  void SetLogoFile(const QString &path);
  void SetImageLeft(double centimetres);
  void SetImageTop(double centimetres);
  void SetImageWidth(double centimetres);

  // Makes the window (a tool window of the parent) with its top-left corner at the point, at the
  // stored size (300 x 400 when none), and shows it; an open window is only brought up.
  void Create(QWidget *parent, QPoint topLeft);
  bool Exists() const { return !Window.isNull(); }
  void Show();
  // Closes the window (its size and zoom are saved); the object stays.
  void Destroy();

  QWidget *GetWindow() const;
  double GetZoomFactor() const { return ZoomFactor; }
  CAL_CERT_FORM &GetForm() { return Form; }

 private:
  class WND;
  friend class WND;
  void Repaint();
  void SaveSettings(const QRect &rect) const;

  CAL_CERT_FORM Form;
  double ZoomFactor = 1.0;
  QPointer<WND> Window;
};
