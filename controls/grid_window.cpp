/*
 * Shows a CSuperGridCtrl in a Qt scroll area and passes user input to it. Mouse, key, scroll and
 * timer events are turned into Windows-style calls on the grid, which holds the rows, selection
 * and scroll position; the window reads them back when it paints. The grid in turn uses the window
 * for redraws, timers, mouse capture and cell editors. An editor is a child widget that reports
 * its text once, when it loses the focus, and then deletes itself. Scroll bars mirror the grid's
 * position, so they are synchronised under a flag that stops the change from echoing back.
 */
#include "controls/grid_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStyleOptionHeader>

#include "controls/grid_drawing.h"
#include "controls/ip_filter.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/ui_dialog.h"

namespace {

// The system's menu check-mark size.
constexpr int kCheckSize = 13;

QRect QtRect(const RECT& r) { return QRect(r.left, r.top, Width(r), Height(r)); }

// Measures text for FitTextWithEllipsis in the font being painted. It keeps only a reference to
// the QFontMetrics, which must therefore outlive it; DrawRow holds both as locals, the metrics
// first.
class CFontMetric : public ITextMetric {
 public:
  explicit CFontMetric(const QFontMetrics& fm) : m_fm(fm) {}
  int TextWidth(const CString& text) const override {
    return m_fm.horizontalAdvance(ui::FromAnsi(text));
  }

 private:
  const QFontMetrics& m_fm;
};

// The header of the grid: one section per column in header order; a click is a column click.
class CGridHeader : public QWidget {
 public:
  explicit CGridHeader(CSuperGridWnd* grid) : QWidget(grid), m_grid(grid) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const CSuperGridCtrl& g = *m_grid->Grid();
    // Starting at minus the scroll offset keeps the sections moving with the scrolled contents: at
    // ScrollX 30 a first section 100 wide covers -30 to 69.
    int left = -g.ScrollX();
    for (size_t p = 0; p < g.HeaderOrder().size(); ++p) {
      const int c = g.HeaderOrder()[p];
      QStyleOptionHeader option;
      option.initFrom(this);
      option.rect = QRect(left, 0, g.GetColumnWidth(c), height());
      option.text = ui::FromAnsi(g.GetColumn(c).heading);
      option.section = static_cast<int>(p);
      option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
      style()->drawControl(QStyle::CE_Header, &option, &painter, this);
      left += g.GetColumnWidth(c);
    }
    // Fills the strip right of the last section, which would otherwise stay unpainted when the
    // columns are narrower than the window.
    if (left < width()) {
      QStyleOptionHeader option;
      option.initFrom(this);
      option.rect = QRect(left, 0, width() - left, height());
      style()->drawControl(QStyle::CE_HeaderEmptyArea, &option, &painter, this);
    }
  }
  // Walks the sections exactly as paintEvent does, so both must change together. It reports the
  // column index c, not the position in the header; a click right of the last section does
  // nothing.
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    const CSuperGridCtrl& g = *m_grid->Grid();
    int left = -g.ScrollX();
    const int x = event->position().toPoint().x();
    for (int c : g.HeaderOrder()) {
      if (x >= left && x < left + g.GetColumnWidth(c)) {
        m_grid->HeaderClicked(c);
        return;
      }
      left += g.GetColumnWidth(c);
    }
  }

 private:
  CSuperGridWnd* m_grid;
};

}  // namespace

// A COLORREF holds red in its lowest byte, the reverse of the usual RGB notation: 0x0000FF becomes
// red 255, green 0, blue 0.
QColor ColorOf(COLORREF color) {
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// --- editors ------------------------------------------------------------------------------

CListEditCtrl::CListEditCtrl(int row, int column, const CString& initialText)
    : m_row(row), m_column(column), m_initialText(initialText) {}

// The rectangle is in the coordinates of the grid's client widget, so the parent is set before the
// geometry. The focus is asked for after show, since the editor's life ends with the loss of that
// focus. The cursor starts at the front with nothing selected, so typing inserts and does not
// replace the text.
void CListEditCtrl::Open(CSuperGridWnd* grid, const QRect& rect, Qt::Alignment alignment) {
  m_grid = grid;
  setParent(grid->Client());
  setFont(grid->font());
  setFrame(true);
  setGeometry(rect);
  setAlignment(alignment | Qt::AlignVCenter);
  setText(ui::FromAnsi(m_initialText));
  show();
  setFocus(Qt::OtherFocusReason);
  setCursorPosition(0);
  deselect();
}

void CListEditCtrl::keyPressEvent(QKeyEvent* event) {
  // Return, Escape, Delete and Ctrl shortcuts belong to the editor, never to the dialog around
  // the grid.
  switch (event->key()) {
    case Qt::Key_Escape:
      // Only marks the edit as cancelled. Return and Escape both end it by moving the focus to the
      // grid, and focusOutEvent then delivers the result, so there is a single way out of the
      // editor.
      m_cancelled = true;
      [[fallthrough]];
    case Qt::Key_Return:
    case Qt::Key_Enter:
      event->accept();
      if (m_grid) m_grid->SetFocus();
      return;
    default:
      break;
  }
  QLineEdit::keyPressEvent(event);
  // QLineEdit ignores keys it has no use for, which would pass them on to the parent widgets;
  // accepting afterwards keeps them here.
  event->accept();
  if (!event->text().isEmpty()) Widen();
}

// Lets the editor grow with its text. The width is computed from the text, the inner width, the
// editor's left edge and the client width, and a resize happens only when the result differs.
void CListEditCtrl::Widen() {
  if (!m_grid) return;
  const int textWidth = fontMetrics().horizontalAdvance(text());
  const int client = contentsRect().width() - 4;
  const int width = WidenedEditorWidth(textWidth, client, x(), m_grid->Client()->width(),
                                       this->width());
  if (width != this->width()) resize(width, height());
}

void CListEditCtrl::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // Hiding the editor or the grid's reaction to the new text can move the focus again; the flag
  // makes sure the result is reported once.
  if (m_ended) return;
  m_ended = true;
  const QString final = FinalText();
  const CString text = ui::ToAnsi(final);
  // A null text tells the grid that the edit was cancelled, as opposed to an empty string, which
  // is a real entry. The pointer is into the local text and is valid only during this call.
  if (m_grid) m_grid->EditorEnded(this, m_cancelled ? nullptr : text.c_str());
  hide();
  // The editor is still inside its own event handler here, so it must not be deleted directly.
  deleteLater();
}

// Sends typed characters through the IP filter instead of the line edit. The end keys go to the
// base class, which finishes the edit; cursor keys, Delete and Ctrl shortcuts go straight to
// QLineEdit and so skip the filter. What remains is either dropped by IpFilterTakes or applied by
// IpFilterChar.
void CListIPCtrl::keyPressEvent(QKeyEvent* event) {
  const QString typed = event->text();
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
      event->key() == Qt::Key_Enter) {
    CListEditCtrl::keyPressEvent(event);
    return;
  }
  const bool control = event->modifiers() & Qt::ControlModifier;
  if (typed.isEmpty() || control || event->key() == Qt::Key_Delete) {
    // Keys that are no characters (arrows, Home, Delete) and Ctrl shortcuts: the edit's own.
    QLineEdit::keyPressEvent(event);
    event->accept();
    return;
  }
  event->accept();
  const char ch = event->key() == Qt::Key_Backspace ? '\b' : typed.at(0).toLatin1();
  if (!IpFilterTakes(ch)) return;
  IpEditState state;
  state.text = text().toStdString();
  // Without a selection, start and end are both the cursor position, so the filter treats
  // insertion and replacement alike.
  const int start = hasSelectedText() ? selectionStart() : cursorPosition();
  state.selStart = start;
  state.selEnd = hasSelectedText() ? selectionEnd() : start;
  const IpEditState next = IpFilterChar(state, ch);
  setText(QString::fromStdString(next.text));
  // setText moves the cursor to the end, so the position the filter worked out has to be set after
  // it.
  setCursorPosition(next.selStart);
  Widen();
}

// focusOutEvent calls this for the text it reports, so IpFinalText is applied once at the end and
// not while typing.
QString CListIPCtrl::FinalText() const {
  return QString::fromStdString(IpFinalText(text().toStdString()));
}

// --- the grid window ----------------------------------------------------------------------

CSuperGridWnd::CSuperGridWnd(CSuperGridCtrl* grid, QWidget* parent)
    : QAbstractScrollArea((ui::EnsureApplication(), parent)), m_grid(grid),
      m_header(new CGridHeader(this)) {
  setFocusPolicy(Qt::StrongFocus);
  setFrameShape(QFrame::StyledPanel);
  viewport()->setAutoFillBackground(false);
  // Reserves the strip above the viewport into which resizeEvent places the header; both use
  // HeaderHeight and must agree.
  setViewportMargins(0, HeaderHeight(), 0, 0);
  m_grid->AttachWindow(this);
  MeasureRows();
}

CSuperGridWnd::~CSuperGridWnd() {
  // Detaches only if the grid still points to this window, so that another window attached in the
  // meantime keeps its link.
  if (m_grid->Window() == this) m_grid->AttachWindow(nullptr);
  if (m_capture) QApplication::restoreOverrideCursor();
}

int CSuperGridWnd::HeaderHeight() const { return fontMetrics().height() + 8; }

void CSuperGridWnd::SetImages(const std::vector<QPixmap>& images, int cx, int cy) {
  m_images = images;
  // Painting picks an image by index modulo the number of images, so the list must not be empty;
  // one icon is put in to guarantee that. It is filled before SetImageList because paintEvent
  // draws no rows until the grid has an image list.
  if (m_images.empty()) {
    // The style's file icon stands in for an image list without images of its own.
    m_images.push_back(style()->standardIcon(QStyle::SP_FileIcon).pixmap(cx, cy));
  }
  m_grid->SetImageList(cx, cy);
  viewport()->update();
}

// The row height follows the font: a height of 15 with no leading gives 19. It must be measured
// again whenever the font changes, which changeEvent does along with the header strip.
void CSuperGridWnd::MeasureRows() {
  const QFontMetrics fm(font());
  m_grid->SetRowHeight(fm.height() + fm.leading() + 4);
}

void CSuperGridWnd::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    MeasureRows();
    setViewportMargins(0, HeaderHeight(), 0, 0);
  }
  QAbstractScrollArea::changeEvent(event);
}

// While redraw is off the viewport does not paint, which spares work during bulk changes. Turning
// it on makes Qt schedule a repaint, and the scroll bars are brought up to date with the rows at
// that point.
void CSuperGridWnd::SetRedraw(bool redraw) {
  m_redraw = redraw;
  viewport()->setUpdatesEnabled(redraw);
  if (redraw) UpdateScrollBars();
}

void CSuperGridWnd::Invalidate() {
  UpdateScrollBars();
  viewport()->update();
  m_header->update();
}

void CSuperGridWnd::RedrawRow(int row) {
  // The item's rectangle is stretched to the right by a full viewport width, so that cells beyond
  // it are repainted too.
  viewport()->update(QtRect(m_grid->GetItemRect(row)).adjusted(0, 0, viewport()->width(), 0));
}

void CSuperGridWnd::ScrollChanged() {
  UpdateScrollBars();
  viewport()->update();
  m_header->update();
}

bool CSuperGridWnd::HasFocus() const { return hasFocus(); }

void CSuperGridWnd::SetFocus() { setFocus(Qt::OtherFocusReason); }

// The new editor belongs to the client widget through Qt's parent link and removes itself when it
// ends, so m_editor is only a note of the current one. It is recorded before Open, because Open
// takes the focus and may thereby end an earlier editor.
bool CSuperGridWnd::CreateEditor(EditorKind kind, int id, int row, int column, const RECT& rect,
                                 const CString& text, int format) {
  CListEditCtrl* editor = kind == kIPEditor ? new CListIPCtrl(row, column, text)
                                            : new CListEditCtrl(row, column, text);
  ui::SetControlId(editor, id);
  const Qt::Alignment alignment = format == LVCFMT_RIGHT    ? Qt::AlignRight
                                  : format == LVCFMT_CENTER ? Qt::AlignHCenter
                                                            : Qt::AlignLeft;
  m_editor = editor;
  editor->Open(this, QtRect(rect), alignment);
  return true;
}

void CSuperGridWnd::EditorEnded(CListEditCtrl* editor, const char* text) {
  // An older editor may report after a newer one has been recorded; the comparison keeps the newer
  // pointer in place.
  if (m_editor == editor) m_editor = nullptr;
  m_grid->OnEndLabelEdit(editor->Row(), editor->Column(), text);
  viewport()->update();
}

// Hands the record over to the posted message, so the caller no longer owns it. A negative control
// id is sent as 0, since idFrom is unsigned and would turn it into a huge number.
bool CSuperGridWnd::PostToParent(UINT message, std::unique_ptr<NMLISTVIEW> record) {
  record->hdr.idFrom = static_cast<UINT_PTR>(std::max(0, ui::ControlId(this)));
  return ui::PostRecord(parentWidget(), message, std::move(record));
}

void CSuperGridWnd::HeaderClicked(int column) { m_grid->OnColumnClick(column); }

// There is one timer, whatever id is passed: timerEvent reports each tick as kDragTimer. Starting
// it while it runs restarts it with the new interval.
void CSuperGridWnd::SetTimer(int /*id*/, int milliseconds) { m_dragTimer.start(milliseconds, this); }

void CSuperGridWnd::KillTimer(int /*id*/) { m_dragTimer.stop(); }

void CSuperGridWnd::timerEvent(QTimerEvent* event) {
  if (event->timerId() == m_dragTimer.timerId()) {
    m_grid->OnTimer(kDragTimer);
    return;
  }
  QAbstractScrollArea::timerEvent(event);
}

// The viewport grabs the mouse so that moves and the release still arrive when the pointer leaves
// the grid during a drag. Each grab needs its release, or other widgets get no mouse input.
void CSuperGridWnd::SetCapture(bool capture) {
  m_capture = capture;
  if (capture) {
    viewport()->grabMouse();
  } else {
    viewport()->releaseMouse();
  }
}

// Qt keeps override cursors on a stack, so each call with true must be paired with one with false.
void CSuperGridWnd::SetWaitCursor(bool wait) {
  if (wait) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

// Paints the dragged row once into a pixmap that paintEvent then lays over the rows. The size is
// at least 1 by 1, because a pixmap without size is null, cannot be painted on and would count as
// no drag image.
void CSuperGridWnd::BeginDragImage(int row, const CDragImage& image, POINT point) {
  // The window colour, the row's icon at (0, 0) and its label at (cx + 4, 0).
  m_dragImage = QPixmap(std::max(1, image.width), std::max(1, image.height));
  m_dragImage.fill(palette().color(QPalette::Base));
  QPainter painter(&m_dragImage);
  CSuperGridCtrl::CTreeItem* item = m_grid->TreeItemAt(row);
  const int icon = item != nullptr ? m_grid->GetRowImage(item) : -1;
  if (icon >= 0) painter.drawPixmap(0, 0, m_images[static_cast<size_t>(icon) % m_images.size()]);
  painter.setPen(palette().color(QPalette::Text));
  painter.drawText(QRect(m_grid->IndentWidth() + 4, 0, image.width, image.height),
                   Qt::AlignLeft | Qt::AlignVCenter, ui::FromAnsi(m_grid->GetItemText(row, 0)));
  m_dragAt = QPoint(point.x, point.y);
  viewport()->update();
}

void CSuperGridWnd::MoveDragImage(POINT point) {
  m_dragAt = QPoint(point.x, point.y);
  viewport()->update();
}

void CSuperGridWnd::EndDragImage() {
  // A null pixmap is the sign for paintEvent that nothing is being dragged.
  m_dragImage = QPixmap();
  viewport()->update();
}

void CSuperGridWnd::UpdateScrollBars() {
  // Setting a range or value can call scrollContentsBy, which would send a half-updated position
  // back to the grid; the flag blocks that until all values are in.
  m_syncingScroll = true;
  const int visible = m_grid->VisibleRowCount();
  // The vertical bar counts rows, not pixels: 100 rows with 20 visible give a range of 0 to 80.
  // The range is set before the value, because the bar clamps the value to its range.
  verticalScrollBar()->setRange(0, std::max(0, m_grid->GetItemCount() - visible));
  verticalScrollBar()->setPageStep(visible);
  verticalScrollBar()->setValue(m_grid->TopRow());
  horizontalScrollBar()->setRange(0, std::max(0, m_grid->TotalWidth() - viewport()->width()));
  horizontalScrollBar()->setPageStep(viewport()->width());
  horizontalScrollBar()->setValue(m_grid->ScrollX());
  m_syncingScroll = false;
}

void CSuperGridWnd::scrollContentsBy(int, int) {
  if (m_syncingScroll) return;
  // Here the user moved a bar, so the position goes from the bars to the grid: rows vertically,
  // pixels horizontally. The header is repainted as well, since its sections shift with the
  // horizontal offset.
  m_grid->OnScroll(verticalScrollBar()->value(), horizontalScrollBar()->value());
  viewport()->update();
  m_header->update();
}

void CSuperGridWnd::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  const QRect r = viewport()->geometry();
  m_header->setGeometry(r.left(), r.top() - HeaderHeight(), r.width(), HeaderHeight());
  // The grid must know the new size before UpdateScrollBars asks it how many rows are visible.
  m_grid->SetClientSize(viewport()->width(), viewport()->height());
  UpdateScrollBars();
}

namespace {

// Packs Qt's button and modifier state into the MK_ bits of a Windows mouse message. In a release
// event Qt no longer lists the released button, so OnLButtonUp gets flags without MK_LBUTTON.
UINT KeyFlags(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  UINT flags = 0;
  if (buttons & Qt::LeftButton) flags |= MK_LBUTTON;
  if (buttons & Qt::RightButton) flags |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) flags |= MK_MBUTTON;
  if (modifiers & Qt::ShiftModifier) flags |= MK_SHIFT;
  if (modifiers & Qt::ControlModifier) flags |= MK_CONTROL;
  return flags;
}

POINT PointOf(const QPoint& p) { return POINT{p.x(), p.y()}; }

}  // namespace

void CSuperGridWnd::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Kept for mouseMoveEvent, which measures the drag distance from this point and looks up the
  // dragged row there.
  m_pressPoint = event->position().toPoint();
  m_pressed = true;
  m_grid->OnLButtonDown(KeyFlags(event->modifiers(), event->buttons()), PointOf(m_pressPoint));
}

void CSuperGridWnd::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // A drag begins once the pointer is far enough from the press: with a drag distance of 10, a
  // move by 6 across and 4 down is enough. The hit test uses the press point, so the row first
  // clicked is dragged even if the pointer has already reached another.
  if (!m_grid->Dragging() && m_pressed && (event->buttons() & Qt::LeftButton) &&
      (p - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
    LVHITTESTINFO hit{PointOf(m_pressPoint), 0, -1, 0};
    if (m_grid->SubItemHitTest(&hit) >= 0) m_grid->OnBeginDrag(hit.iItem, PointOf(p));
    // Cleared even when no row was hit, so one press makes at most one attempt to start a drag.
    m_pressed = false;
  }
  if (m_grid->Dragging()) {
    m_grid->OnMouseMove(KeyFlags(event->modifiers(), event->buttons()), PointOf(p));
  }
}

void CSuperGridWnd::mouseReleaseEvent(QMouseEvent* event) {
  m_pressed = false;
  if (event->button() == Qt::LeftButton) {
    m_grid->OnLButtonUp(KeyFlags(event->modifiers(), event->buttons()),
                        PointOf(event->position().toPoint()));
  }
}

// Qt sends this instead of a second press, so the second click of a double click neither calls
// OnLButtonDown nor arms a drag; its release still reaches OnLButtonUp.
void CSuperGridWnd::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) m_grid->OnDblClk(PointOf(event->position().toPoint()));
}

// Translates the Qt key to a virtual key, then offers it in turn to a running drag, the grid's own
// key handling, the list's Up and Down, the surrounding dialog and last the key notification. A
// key without a translation stays 0 and is accepted without effect.
void CSuperGridWnd::keyPressEvent(QKeyEvent* event) {
  const bool keypad = event->modifiers() & Qt::KeypadModifier;
  UINT key = 0;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: key = VK_RETURN; break;
    case Qt::Key_Left: key = VK_LEFT; break;
    case Qt::Key_Right: key = VK_RIGHT; break;
    case Qt::Key_Up: key = VK_UP; break;
    case Qt::Key_Down: key = VK_DOWN; break;
    case Qt::Key_Space: key = VK_SPACE; break;
    case Qt::Key_Delete: key = VK_DELETE; break;
    case Qt::Key_Escape: m_escapeDown = true; key = VK_ESCAPE; break;
    // Star, plus and minus count only from the numeric keypad; from the main keys they stay 0.
    case Qt::Key_Asterisk: key = keypad ? VK_MULTIPLY : 0; break;
    case Qt::Key_Plus: key = keypad ? VK_ADD : 0; break;
    case Qt::Key_Minus: key = keypad ? VK_SUBTRACT : 0; break;
    default: break;
  }
  if (key == VK_ESCAPE && m_grid->Dragging()) {
    // Escape produces no mouse movement, so a move at the current pointer position is made up to
    // let the grid react at once. The flags are 0: no button or modifier is reported.
    m_grid->OnMouseMove(0, PointOf(viewport()->mapFromGlobal(QCursor::pos())));
    return;
  }
  if (key != 0 && m_grid->PreTranslateKeyDown(key)) {
    event->accept();
    return;
  }
  // The list control's own keys: Up and Down move the selection.
  if (key == VK_UP || key == VK_DOWN) {
    const int row = m_grid->SelectedRow();
    const int next = std::clamp(row + (key == VK_UP ? -1 : 1), 0, m_grid->GetItemCount() - 1);
    if (next >= 0) {
      // Visits all rows rather than just the old one, so that next ends up as the only selected
      // row even after several were selected.
      for (int r = 0; r < m_grid->GetItemCount(); ++r) m_grid->SetItemSelected(r, r == next);
      m_grid->SetItemFocused(next);
      m_grid->EnsureVisible(next);
      viewport()->update();
    }
  }
  if (key == VK_RETURN || key == VK_ESCAPE) {
    // Left to the dialog around the grid (its default and cancel buttons).
    event->ignore();
    return;
  }
  // Up and Down come through here too, after the selection has moved, so a handler already finds
  // the new row selected.
  if (key != 0) m_grid->OnKeyDownNotify(key);
  event->accept();
}

void CSuperGridWnd::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) m_escapeDown = false;
  QAbstractScrollArea::keyReleaseEvent(event);
}

// --- drawing ------------------------------------------------------------------------------

void CSuperGridWnd::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect clip = event->rect();
  // Clears the whole exposed area first; DrawRow relies on this and does not fill the unselected
  // cells of columns 1 and up.
  painter.fillRect(clip, palette().color(isEnabled() ? QPalette::Base : QPalette::Window));
  m_rowsDrawn = 0;
  if (!m_grid->HasImageList()) return;
  const int h = m_grid->RowHeight();
  // Guards the divisions below against a row height of 0.
  if (h <= 0) return;
  // Limits drawing to the exposed rows: with a height of 19, top row 10 and a clip from 40 to 99,
  // rows 12 to 15 are drawn. The last row is also capped by the item count.
  const int first = m_grid->TopRow() + std::max(0, clip.top() / h);
  const int last = std::min(m_grid->GetItemCount() - 1, m_grid->TopRow() + clip.bottom() / h);
  for (int row = first; row <= last; ++row) {
    DrawRow(painter, row, clip);
    ++m_rowsDrawn;
  }
  // Drawn after the rows so that it lies on top, half transparent to keep the drop target
  // readable.
  if (!m_dragImage.isNull()) {
    painter.setOpacity(0.6);
    painter.drawPixmap(m_dragAt, m_dragImage);
  }
}

// Paints one row from left to right: icon and tree lines, the label, then the other cells with
// their check boxes. The order matters, because later fills cover what was painted before. A row
// without a tree item is drawn at level 0 with no icon.
void CSuperGridWnd::DrawRow(QPainter& painter, int row, const QRect& clip) {
  CSuperGridCtrl& g = *m_grid;
  const CSuperGridCtrl::ListRow& r = g.Row(row);
  CSuperGridCtrl::CTreeItem* item = r.item;
  const int level = item != nullptr ? item->m_nIndent : 0;
  const int cx = g.IndentWidth(), cy = g.IndentHeight();
  const bool selected = r.selected;
  const QPalette& pal = palette();
  const QColor background = selected ? pal.color(QPalette::Highlight)
                            : isEnabled() ? pal.color(QPalette::Base)
                                          : pal.color(QPalette::Window);
  const QColor textColor = selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text);

  const int image = item != nullptr ? g.GetRowImage(item) : -1;
  const RECT bounds = g.GetItemRect(row);
  const RECT label = g.GetLabelRect(row);
  const IconPlacement icon = PlaceIcon(g, level, bounds, label);
  const QFontMetrics fm(font());
  const CFontMetric metric(fm);

  // A negative width means column 0 ends before the icon begins, so neither icon nor tree lines
  // are drawn.
  if (icon.drawWidth >= 0) {
    if (image >= 0) {
      const QPixmap& pixmap = m_images[static_cast<size_t>(image) % m_images.size()];
      painter.save();
      if (r.dropHilited && g.Dragging()) painter.setOpacity(0.75);
      painter.drawPixmap(QPoint(icon.x, icon.y), pixmap, QRect(0, 0, icon.drawWidth, cy));
      painter.restore();
    }
    const TreeLinePlan plan = PlanTreeLines(g, row, bounds);
    const QPen treePen(QColor(192, 192, 192), 1);
    const QPen signPen(Qt::black, 1);
    if (plan.hasBox) {
      painter.setPen(QPen(QColor(198, 198, 198), 1));
      painter.setBrush(Qt::white);
      // A one-pixel outline makes drawRect cover one pixel more than the rectangle each way, so a
      // box 11 wide is passed as 10.
      painter.drawRect(QRect(plan.box.left, plan.box.top, Width(plan.box) - 1, Height(plan.box) - 1));
      painter.setBrush(Qt::NoBrush);
    }
    for (const GridLine& line : plan.lines) {
      painter.setPen(line.pen == GridLine::kSign ? signPen : treePen);
      // The end point itself is not drawn, as with LineTo.
      const int dx = line.to.x > line.from.x ? -1 : line.to.x < line.from.x ? 1 : 0;
      const int dy = line.to.y > line.from.y ? -1 : line.to.y < line.from.y ? 1 : 0;
      // Without this check a line of no length would leave a single dot.
      if (line.to.x == line.from.x && line.to.y == line.from.y) continue;
      painter.drawLine(line.from.x, line.from.y, line.to.x + dx, line.to.y + dy);
    }
  }

  // The label area.
  RECT fill = bounds;
  // Starts the background behind the icon so as not to paint over it: at left 0, level 1 and cx 16
  // it begins at 34, but not beyond the edge of column 0.
  if (image >= 0) fill.left = std::min<LONG>(bounds.left + level * cx + cx + 2, bounds.left + g.GetColumnWidth(0));
  fill.right = label.right;
  painter.fillRect(QtRect(fill), background);
  const bool focusLabel = selected && g.CurrentColumn() == 0;
  if (focusLabel) {
    painter.fillRect(QtRect(fill), ColorOf(g.FocusCellColor()));
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = QtRect(fill);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
  }
  const int flags = Qt::AlignVCenter | Qt::TextSingleLine;
  painter.setPen(textColor);
  // The 4 stands for the inset of 2 pixels on each side used when the text is drawn; the two must
  // be changed together.
  const CString labelText = FitTextWithEllipsis(r.text, Width(label), 4, metric);
  painter.drawText(QtRect(label).adjusted(2, 0, -2, 0), flags | Qt::AlignLeft, ui::FromAnsi(labelText));

  // Columns 1, 2, ... in column index order.
  LONG left = label.right;
  for (int c = 1; c < g.GetColumnCount(); ++c) {
    const int width = g.GetColumnWidth(c);
    const RECT cell{left, bounds.top, left + width, bounds.bottom};
    // Advanced before the clip test, so that skipped columns still move the following ones along.
    left += width;
    if (cell.right >= clip.left() && cell.left <= clip.right()) {
      if (selected) painter.fillRect(QtRect(cell), background);
      const CString text = g.GetItemText(row, c);
      // CurrentColumn is a position in the header order and is translated to a column index before
      // comparing. The range check comes first to protect the lookup, and no focus cell is shown
      // during a drag.
      if (selected && !g.Dragging() && g.CurrentColumn() >= 0 &&
          g.CurrentColumn() < static_cast<int>(g.HeaderOrder().size()) &&
          g.HeaderOrder()[static_cast<size_t>(g.CurrentColumn())] == c) {
        painter.fillRect(QtRect(cell), ColorOf(g.FocusCellColor()));
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = QtRect(cell);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
      }
      if (!text.empty()) {
        const CString fitted = FitTextWithEllipsis(text, width, 12, metric);
        // Shortened text stays left-aligned whatever the column's format; the format applies only
        // when the text fits in full. The 12 above is the 6-pixel inset on both sides.
        int align = Qt::AlignLeft;
        if (fitted == text) {
          const int format = g.GetColumn(c).format;
          align = format == LVCFMT_RIGHT ? Qt::AlignRight : format == LVCFMT_CENTER ? Qt::AlignHCenter : Qt::AlignLeft;
        }
        painter.setPen(textColor);
        painter.drawText(QtRect(cell).adjusted(6, 0, -6, 0), flags | align, ui::FromAnsi(fitted));
      }
    }
    // The check cell.
    CItemInfo* info = item != nullptr ? item->m_lpNodeInfo : nullptr;
    // Preset to edit, so a row without item info gets no check box, and info cannot be null once a
    // check box type is found.
    CItemInfo::CONTROLTYPE type = CItemInfo::edit;
    if (info != nullptr) info->GetColumnControlType(c - 1, type);
    if (type == CItemInfo::checkbox || type == CItemInfo::checkbox3) {
      const int state = info->GetColumnCheck(c);
      QStyleOptionButton box;
      box.initFrom(this);
      box.rect = QtRect(CheckBoxRect(cell, kCheckSize, kCheckSize));
      // States 1 and 2 both show a tick; they differ only in the enabled look set below.
      box.state = state == 0 ? QStyle::State_Off : QStyle::State_On;
      // The third state: checked and inactive, in the greyed colours.
      if (state == 2) {
        box.palette.setCurrentColorGroup(QPalette::Disabled);
      } else {
        box.state |= QStyle::State_Enabled;
      }
      style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &painter, this);
    }
  }
}
