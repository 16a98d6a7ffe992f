#pragma once
// The window of the tree grid on Qt: it draws the rows of a CSuperGridCtrl, shows its header,
// scroll bars and in-place editors, and hands it the mouse, the keys and the timer.
#include <vector>

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>

#include "controls/super_grid.h"

class CSuperGridWnd;

// The in-place text editor: lives as long as it has the focus, then reports its text (null
// when cancelled with Escape) and goes.
class CListEditCtrl : public QLineEdit {
 public:
  CListEditCtrl(int row, int column, const CString& initialText);
  int Row() const { return m_row; }
  int Column() const { return m_column; }
  bool Cancelled() const { return m_cancelled; }
  // Opens over rect in the grid's window.
  void Open(CSuperGridWnd* grid, const QRect& rect, Qt::Alignment alignment);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  // The text as the editor delivers it.
  virtual QString FinalText() const { return text(); }
  // After a character: widens the editor when the text no longer fits.
  void Widen();

  int m_row;
  int m_column;
  CString m_initialText;
  bool m_cancelled = false;
  bool m_ended = false;
  QPointer<CSuperGridWnd> m_grid;
};

// The in-place address editor: takes digits, "." and Backspace and re-forms the text after each.
class CListIPCtrl : public CListEditCtrl {
 public:
  using CListEditCtrl::CListEditCtrl;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  QString FinalText() const override;
};

class CSuperGridWnd : public QAbstractScrollArea, public IGridWindow {
 public:
  CSuperGridWnd(CSuperGridCtrl* grid, QWidget* parent = nullptr);
  ~CSuperGridWnd() override;

  CSuperGridCtrl* Grid() const { return m_grid; }
  // The small image list: its images in order; their size is the grid's indent unit. A grid
  // whose creator sets none draws no rows.
  void SetImages(const std::vector<QPixmap>& images, int cx, int cy);
  // The rows the last paint drew.
  int RowsDrawn() const { return m_rowsDrawn; }
  // Client coordinates of the grid (below the header).
  QWidget* Client() const { return viewport(); }
  QWidget* Header() const { return m_header; }
  int HeaderHeight() const;
  // The editor that is open, null when none.
  CListEditCtrl* Editor() const { return m_editor; }

  // IGridWindow
  void SetRedraw(bool redraw) override;
  void Invalidate() override;
  void RedrawRow(int row) override;
  void ScrollChanged() override;
  bool HasFocus() const override;
  void SetFocus() override;
  bool CreateEditor(EditorKind kind, int id, int row, int column, const RECT& rect,
                    const CString& text, int format) override;
  bool PostToParent(UINT message, std::unique_ptr<NMLISTVIEW> record) override;
  void SetTimer(int id, int milliseconds) override;
  void KillTimer(int id) override;
  void SetCapture(bool capture) override;
  bool HasCapture() const override { return m_capture; }
  bool EscapeDown() const override { return m_escapeDown; }
  void SetWaitCursor(bool wait) override;
  void BeginDragImage(int row, const CDragImage& image, POINT point) override;
  void MoveDragImage(POINT point) override;
  void EndDragImage() override;
  bool ShowsDragImage() const { return !m_dragImage.isNull(); }

  // The end notification of an editor.
  void EditorEnded(CListEditCtrl* editor, const char* text);
  // Column click on the header.
  void HeaderClicked(int column);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void changeEvent(QEvent* event) override;

 private:
  void DrawRow(QPainter& painter, int row, const QRect& clip);
  void UpdateScrollBars();
  void MeasureRows();

  CSuperGridCtrl* m_grid;
  QWidget* m_header;
  std::vector<QPixmap> m_images;
  QBasicTimer m_dragTimer;
  QPointer<CListEditCtrl> m_editor;
  QPixmap m_dragImage;
  QPoint m_dragAt;
  QPoint m_pressPoint;
  bool m_pressed = false;
  bool m_capture = false;
  bool m_escapeDown = false;
  bool m_redraw = true;
  bool m_syncingScroll = false;
  int m_rowsDrawn = 0;
};

// Qt's colour of a COLORREF.
QColor ColorOf(COLORREF color);
