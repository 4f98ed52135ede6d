#pragma once
// PICTURE loads an image (BMP, GIF, JPEG, PNG, ICO) from a file, a resource or memory into an
// off-screen image and paints it stretched or aspect-fitted; an animated GIF is cut into its
// frames and played on the user-interface thread by a timer. PICTURE_WND is a widget that shows
// one. Owned by the window or the printout that shows it; UI thread only.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "foundation/win_types.h"

class QPainter;

class PICTURE {
 public:
  // Files above this size are refused before anything is read.
  static constexpr qint64 MAX_FILE_BYTES = 64ll * 1024 * 1024;
  // Largest image (or GIF logical screen) decoded, and the pixels all frames may take together.
  static constexpr qint64 MAX_PIXELS = 32ll * 1024 * 1024;
  static constexpr qint64 MAX_FRAME_PIXELS = 64ll * 1024 * 1024;
  static constexpr uint32_t NO_DELAY = 0xFFFFFFFFu;

  struct TFrame {
    QImage Picture;  // the frame's pixels, Size large
    QSize Size;
    QPoint Position;
    uint32_t Delay = NO_DELAY;  // hundredths of a second
    uint32_t Disposal = 0;
  };

  PICTURE();
  virtual ~PICTURE();
  PICTURE(const PICTURE &) = delete;
  PICTURE &operator=(const PICTURE &) = delete;

  // Only regular files up to MAX_FILE_BYTES are read; the path is kept after a successful load.
  bool LoadFromFile(const QString &path);
  // A resource of the program: the Qt resource ":/<type>/<name>".
  bool LoadFromResource(const QString &name, const QString &type);
  bool Load(const QByteArray &data);
  // Stops the animation and frees everything; back to the state after construction.
  void Unload();

  // The window invalidated after rendering (may be none, as for a printer) and the rectangle
  // of the picture in it; an empty rectangle paints at the picture's own size at the origin.
  void SetTarget(QWidget *window, const QRect &rect);
  bool SetTargetAndRender(QWidget *window, const QRect &rect);
  QWidget *GetTargetWindow() const { return m_TargetWindow; }
  const QRect &GetTargetRect() const { return m_TargetRect; }
  void SetKeepAspectRatio() { m_KeepAspectRatio = true; }
  void SetBackgroundColour(COLORREF colour);
  COLORREF GetBackgroundColour() const { return m_BackgroundColour; }

  // Prepares the off-screen image and draws the picture into it; for an animated GIF starts the
  // animation and answers false (the frames are drawn as the animation runs).
  bool Render();
  // Copies the off-screen image onto the painter: into the target rectangle (aspect-fitted when
  // asked and a target window is set), else at the picture's own size.
  void Paint(QPainter &painter) const;
  // Where Paint puts the image.
  QRect GetPaintRect() const;
  void StopAnimation();

  QSize GetSize() const { return QSize(m_Width, m_Height); }
  bool IsGif() const { return m_IsGif; }
  bool IsAnimated() const { return m_IsGif && m_Frames.size() >= 2; }
  bool IsAnimationRunning() const { return m_Animation.isActive(); }
  int GetFrameCount() const { return IsAnimated() ? int(m_Frames.size()) : 0; }
  const QList<TFrame> &GetFrames() const { return m_Frames; }
  // Milliseconds the animation shows a frame: its delay when 5 hundredths or more, else 100.
  static int FrameWaitMs(const TFrame &frame);
  const QString &GetPath() const { return m_Path; }
  // The composed image (the current animation frame); null before the first render.
  const QImage &GetOffscreen() const { return m_Offscreen; }

 private:
  bool LoadGif(const QByteArray &data);
  void DrawNextFrame();
  void DisposeFrame(const TFrame &frame);

  int m_Width = 0;
  int m_Height = 0;
  COLORREF m_BackgroundColour = 0;
  bool m_IsGif = false;
  QImage m_Offscreen;
  QPointer<QWidget> m_TargetWindow;
  QRect m_TargetRect;
  QImage m_Picture;
  QList<TFrame> m_Frames;
  QTimer m_Animation;
  int m_CurrentFrame = 0;
  // What the area of a "restore to previous" frame held before it was drawn.
  QImage m_Saved;
  QString m_Path;
  bool m_KeepAspectRatio = false;
};

// A widget that shows a PICTURE: it paints the off-screen image and unloads when destroyed.
class PICTURE_WND : public QWidget, public PICTURE {
 public:
  explicit PICTURE_WND(QWidget *parent = nullptr);
  ~PICTURE_WND() override;
  void SetTargetRect(const QRect &rect) { SetTarget(this, rect); }
  // Makes this widget the target when none is set, then renders.
  bool Render();

 protected:
  void paintEvent(QPaintEvent *event) override;
};
