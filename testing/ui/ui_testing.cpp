/*
 * Drives widgets as a user would and reads back what a window then shows, for tests that run
 * without a desktop. EnsureOffscreenApplication comes first, since the other helpers work on
 * widgets and their events. Input goes one of two ways: sent helpers return after the widget has
 * handled the event, posted ones leave it in the queue for the event loop. The inspecting helpers
 * read the laid-out widget tree, so they deliver pending events or show the window before
 * measuring it.
 */
#include "testing/ui/ui_testing.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QFont>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QTest>
#include <QTabBar>
#include <QWidget>

#include "platform/state_root.h"
#include "platform/ui/ui_dialog.h"

// The font and platform libraries under Qt keep caches for the life of the process, which the
// leak checker of the sanitizer builds would otherwise report at exit.
extern "C" const char* __lsan_default_suppressions() {
  // The leak checker looks this function up by its C name, so it stays outside the namespace. Each
  // line hides leaks whose call stack passes through a matching library, including ones that test
  // code causes through Qt.
  return "leak:libfontconfig\nleak:libQt6Gui\nleak:libQt6Core\nleak:libQt6Widgets\n"
         "leak:libglib\nleak:libfreetype\nleak:libgobject\n";
}

namespace zudazad::testing {

// The platform variable has to be set before the application object exists, because Qt picks its
// platform while constructing it; the final 0 keeps a value that is already set. The font is set
// on the first call only, so a later call does not undo a font that a test chose. Its size is in
// pixels, which keeps text widths independent of the screen's resolution.
void EnsureOffscreenApplication() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ui::EnsureApplication();
  static bool fontSet = false;
  if (!fontSet) {
    fontSet = true;
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    QApplication::setFont(font);
  }
}

void DeliverPostedEvents() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

// Both events go straight to this widget, even where a child lies at the point. If the press opens
// a modal dialog, the release waits until that closes; PostClick suits that case. The widget must
// outlive its own press handler.
void ClickAt(QWidget* widget, const QPoint& point, Qt::KeyboardModifiers modifiers) {
  const QPointF local(point);
  const QPointF global(widget->mapToGlobal(point));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, modifiers);
  QApplication::sendEvent(widget, &press);
  // The last button argument is the state after the event, so a release carries no button.
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, modifiers);
  QApplication::sendEvent(widget, &release);
  DeliverPostedEvents();
}

void PressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(widget, &release);
  DeliverPostedEvents();
}

// The queue owns the posted events, hence the plain new. The global position is computed now, so a
// window moved before delivery still gets the old one.
void PostClick(QWidget* widget, const QPoint& point) {
  const QPointF local(point);
  const QPointF global(widget->mapToGlobal(point));
  QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonPress, local, global,
                                                      Qt::LeftButton, Qt::LeftButton,
                                                      Qt::NoModifier));
  QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonRelease, local, global,
                                                      Qt::LeftButton, Qt::NoButton,
                                                      Qt::NoModifier));
}

void PostKey(QWidget* widget, int key, const QString& text) {
  QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
  QCoreApplication::postEvent(widget,
                              new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

void TypeText(QWidget* widget, const QString& text) {
  for (QChar c : text) {
    int key = c.unicode();
    // Qt numbers letter keys by their capital: "a" gives 0x41, Qt::Key_A, while the event's text
    // stays "a". No Shift is reported for capitals.
    if (c.isLetter()) key = c.toUpper().unicode();
    PressKey(widget, key, Qt::NoModifier, QString(c));
  }
}

bool ClickButton(QWidget* window, int id) {
  // The cast yields null both for an unknown id and for a control that is no button. True means
  // that the button was found, not that it was enabled or reacted.
  auto* button = qobject_cast<QAbstractButton*>(ui::FindControl(window, id));
  if (button == nullptr) return false;
  QTest::mouseClick(button, Qt::LeftButton);
  DeliverPostedEvents();
  return true;
}

bool TypeEntry(QWidget* dialog, const std::vector<QString>& fields) {
  dialog->show();
  dialog->activateWindow();
  // The application's own active window: a dialog counts as active already while its parent
  // window is.
  if (!QTest::qWaitFor([dialog] { return QApplication::activeWindow() == dialog->window(); }))
    return false;
  // The keys go where the application sends them: to the control that has the focus.
  QWidget* const focused = nullptr;
  // With a null widget QTest picks the receiver itself at each call, so the keys follow the focus
  // as Tab moves it. Three fields give two Tabs and one Return; an empty list gives just the
  // Return.
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) QTest::keyClick(focused, Qt::Key_Tab);
    QTest::keyClicks(focused, fields[i]);
  }
  QTest::keyClick(focused, Qt::Key_Return);
  DeliverPostedEvents();
  return true;
}

void ShowAtItsSize(QWidget* window) {
  window->adjustSize();
  window->show();
  DeliverPostedEvents();
}

std::vector<std::string> CutTexts(QWidget* window) {
  ShowAtItsSize(window);
  return CutTextsAsShown(window);
}

std::vector<std::string> CutTextsAsShown(QWidget* window) {
  DeliverPostedEvents();
  std::vector<std::string> cut;
  const auto check = [&](const QWidget* control, const QString& text, const QSize& needed) {
    // The part of the control that its parents up to the window leave visible.
    QRect shown(QPoint(0, 0), control->size());
    for (const QWidget* w = control; w != window && w->parentWidget() != nullptr;
         w = w->parentWidget()) {
      // Moves the rectangle into the parent's coordinates, then clips it there. A control 100 wide
      // at x 80 in a parent 150 wide keeps 70, so a text needing 90 is reported.
      shown.translate(w->pos());
      shown &= w->parentWidget()->rect();
    }
    if (needed.width() <= shown.width() && needed.height() <= shown.height()) return;
    const int id = ui::ControlId(control);
    cut.push_back((id >= 0 ? std::to_string(id) : std::string("-")) + ": " + text.toStdString() +
                  " (" + std::to_string(needed.width()) + "x" + std::to_string(needed.height()) +
                  " in " + std::to_string(shown.width()) + "x" + std::to_string(shown.height()) +
                  ")");
  };
  for (const QLabel* label : window->findChildren<QLabel*>()) {
    if (!label->isVisibleTo(window) || label->text().isEmpty()) continue;
    // A wrapped label is judged by the height it needs at its present width; the needed width of 0
    // leaves the width out of the test.
    check(label, label->text(),
          label->wordWrap() ? QSize(0, label->heightForWidth(label->width())) : label->sizeHint());
  }
  // The texts of buttons and check boxes are the dialog's texts too.
  for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
    if (!button->isVisibleTo(window) || button->text().isEmpty()) continue;
    check(button, button->text(), button->minimumSizeHint());
  }
  return cut;
}

bool InstallHelpPages() {
  for (const char* language : {"DE", "EN"}) {
    for (const char* edition : {"410", "460MN", "460SN"}) {
      const std::filesystem::path folder =
          std::filesystem::path(platform::StateRoot()) / "Help/Vuzize TAPI" / language / edition;
      std::error_code error;
      std::filesystem::create_directories(folder, error);
      std::ofstream page(folder / "index.htm");
      page << "<html><body>" << language << " " << edition << "</body></html>\n";
      // A folder that could not be created shows up here too, as its page then fails to open.
      if (!page) return false;
    }
  }
  return true;
}

std::vector<std::string> TabStops(QWidget* window) {
  std::vector<std::string> stops;
  // The control a stop belongs to: itself when it has an id, else the nearest parent with an
  // id that is a control (takes the focus or hands it on), not a group around controls.
  const auto nameOf = [window](QWidget* stop) -> std::string {
    if (qobject_cast<QTabBar*>(stop) != nullptr) return "tabs";
    // The search stops below the window, so the window's own id never names a stop.
    for (QWidget* w = stop; w != nullptr && w != window; w = w->parentWidget()) {
      const bool control = w == stop || w->focusProxy() != nullptr || w->focusPolicy() != Qt::NoFocus;
      if (control && ui::ControlId(w) >= 0) return std::to_string(ui::ControlId(w));
    }
    return std::string("? ") + stop->metaObject()->className();
  };
  for (QWidget* w = window->nextInFocusChain(); w != nullptr && w != window;
       w = w->nextInFocusChain()) {
    // The widgets Tab moves to, as the application picks them.
    if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || w->focusProxy() != nullptr ||
        w->window() != window || !w->isVisibleTo(window)) {
      continue;
    }
    std::string name = nameOf(w);
    // Neighbouring stops of one name merge: four inner fields of a control with id 12 give a
    // single "12".
    if (stops.empty() || stops.back() != name) stops.push_back(std::move(name));
  }
  return stops;
}

bool PassThrough(QWidget* window, QWidget* elsewhere, const QPoint& at) {
  window->activateWindow();
  if (!QTest::qWaitFor([window] { return QApplication::activeWindow() == window; })) return false;
  const size_t stops = TabStops(window).size();
  for (size_t i = 0; i <= stops; ++i) {
    // Read anew each round, since the previous Tab moved the focus; the window takes the key when
    // nothing has it.
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused != nullptr ? focused : window, Qt::Key_Tab);
    DeliverPostedEvents();
  }
  for (QComboBox* combo : window->findChildren<QComboBox*>()) {
    if (!combo->isVisibleTo(window) || !combo->isEnabled()) continue;
    QWidget* field = combo->lineEdit() != nullptr ? static_cast<QWidget*>(combo->lineEdit()) : combo;
    QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, field->rect().center());
    DeliverPostedEvents();
    QTest::mouseClick(elsewhere, Qt::LeftButton, Qt::NoModifier, at);
    DeliverPostedEvents();
    // A drop-down that a click outside it does not close.
    if (combo->view() != nullptr && combo->view()->isVisible()) combo->hidePopup();
    DeliverPostedEvents();
  }
  return true;
}

QImage OnScreen(QWidget* window, const QRect& rect) {
  const QRect area = rect.isEmpty() ? QRect(QPoint(0, 0), window->size()) : rect;
  QScreen* screen = window->screen();
  if (screen == nullptr) return QImage();
  return screen->grabWindow(window->winId(), area.x(), area.y(), area.width(), area.height())
      .toImage();
}

bool SavePng(QWidget* window, const std::string& path) {
  ShowAtItsSize(window);
  const QPixmap picture = window->grab();
  return picture.save(QString::fromStdString(path), "PNG");
}

}  // namespace zudazad::testing
