#include "platform/ui/ui_app.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QByteArray>
#include <QFileDialog>
#include <QMessageBox>
#include <QVariant>

#include "platform/mfc/afx_file_dialog.h"
#include "platform/ui/ui_display.h"
#include "platform/text.h"

extern char** environ;

namespace ui {
namespace {

const ILanguage* g_language = nullptr;
IMessageBoxes* g_boxes = nullptr;
IHelpLauncher* g_help = nullptr;

// The property of a window that names its module.
constexpr const char* kModuleProperty = "zudazadResourceModule";

bool ShowFileDialog(const CFileDialog& d, std::string& path) {
  QFileDialog dialog(QApplication::activeWindow());
  dialog.setAcceptMode(d.IsOpenDialog() ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(d.IsOpenDialog() ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  if (!d.Filter().empty()) dialog.setNameFilters(QtNameFilters(d.Filter()).split(";;"));
  if (!d.DefaultExtension().empty()) dialog.setDefaultSuffix(FromAnsi(d.DefaultExtension()));
  if (!d.FileName().empty()) dialog.selectFile(FromAnsi(d.FileName()));
  if (!d.Title().empty()) dialog.setWindowTitle(FromAnsi(d.Title()));
  QFileDialog::Options options = QFileDialog::DontUseNativeDialog;
  if (!(d.Flags() & OFN_OVERWRITEPROMPT)) options |= QFileDialog::DontConfirmOverwrite;
  if (d.Flags() & OFN_HIDEREADONLY) options |= QFileDialog::ReadOnly;
  dialog.setOptions(options);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  path = dialog.selectedFiles().front().toStdString();
  return true;
}

// The answer of a box closed without a button: the one that changes nothing.
int NoAnswer(UINT type) {
  switch (type & 0xF) {
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_OK: return IDOK;
    default: return IDCANCEL;
  }
}

class CQtMessageBoxes : public IMessageBoxes {
 public:
  int Show(QWidget* parent, const QString& text, const QString& caption, UINT type) override {
    std::unique_ptr<QMessageBox> box = MakeMessageBox(parent, text, caption, type);
    box->exec();
    if (QAbstractButton* clicked = box->clickedButton()) {
      const QVariant result = clicked->property("result");
      if (result.isValid()) return result.toInt();
    }
    return NoAnswer(type);
  }
};

}  // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const QString& text,
                                            const QString& caption, UINT type) {
  auto box = std::make_unique<QMessageBox>(parent);
  box->setText(text);
  box->setWindowTitle(caption);
  switch (type & 0xF0) {
    case MB_ICONERROR: box->setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box->setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box->setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box->setIcon(QMessageBox::Information); break;
    default: break;
  }
  struct Button {
    QMessageBox::StandardButton button;
    int result;
    const char* german;
  };
  std::vector<Button> buttons;
  switch (type & 0xF) {
    case MB_OKCANCEL:
      buttons = {{QMessageBox::Ok, IDOK, nullptr}, {QMessageBox::Cancel, IDCANCEL, "Abbrechen"}};
      break;
    case MB_ABORTRETRYIGNORE:
      buttons = {{QMessageBox::Abort, IDABORT, "Abbrechen"},
                 {QMessageBox::Retry, IDRETRY, "Wiederholen"},
                 {QMessageBox::Ignore, IDIGNORE, "Ignorieren"}};
      break;
    case MB_YESNOCANCEL:
      buttons = {{QMessageBox::Yes, IDYES, "Ja"}, {QMessageBox::No, IDNO, "Nein"},
                 {QMessageBox::Cancel, IDCANCEL, "Abbrechen"}};
      break;
    case MB_YESNO:
      buttons = {{QMessageBox::Yes, IDYES, "Ja"}, {QMessageBox::No, IDNO, "Nein"}};
      break;
    default:
      buttons = {{QMessageBox::Ok, IDOK, nullptr}};
      break;
  }
  QMessageBox::StandardButtons all;
  for (const Button& b : buttons) all |= b.button;
  box->setStandardButtons(all);
  for (const Button& b : buttons) {
    QAbstractButton* button = box->button(b.button);
    if (button == nullptr) continue;
    button->setProperty("result", b.result);
    // The German buttons carry the Windows texts.
    if (b.german != nullptr && CurrentLanguage() == kLangGerman) {
      button->setText(QString::fromUtf8(b.german));
    }
  }
  // The second button as the default one (No of a Yes/No question).
  if ((type & MB_DEFBUTTON2) != 0 && buttons.size() >= 2) {
    box->setDefaultButton(buttons[1].button);
  }
  return box;
}

bool EnsureApplication() {
  static std::mutex lock;
  static bool made = false;
  const std::lock_guard<std::mutex> hold(lock);
  if (made) return true;
  if (QCoreApplication::instance() == nullptr) {
    // Qt is given the platform that was found to start, so it tries no other (one whose
    // server never answers would hold it for good). Qt keeps argc and argv for the life of the
    // application object, which lives as long as the process.
    static std::string platform;
    platform = StartablePlatform();
    if (platform.empty()) return false;
    static int argc = 3;
    static char name[] = "zudazad";
    static char option[] = "-platform";
    static char* argv[] = {name, option, platform.data(), nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
  }
  // Qt is connected to its display now, so the display check's connection may go.
  CloseDisplayCheck();
  CFileDialog::SetPresenter(ShowFileDialog);
  made = true;
  return true;
}

LANGID CLocaleLanguage::UiLanguage() const {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') {
      const std::string v(value);
      return v.rfind("de", 0) == 0 ? kLangGerman : kLangEnglish;
    }
  }
  return kLangEnglish;
}

void SetLanguage(const ILanguage* language) { g_language = language; }

LANGID CurrentLanguage() {
  static const CLocaleLanguage locale;
  return (g_language != nullptr ? g_language : &locale)->UiLanguage();
}

QString Tr(const char* german, const char* english) {
  return QString::fromUtf8(CurrentLanguage() == kLangGerman ? german : english);
}

void CResourceModule::AddStrings(const StringResource* table, size_t count) {
  for (size_t i = 0; i < count; ++i) m_strings.emplace(table[i].id, table[i]);
}

bool CResourceModule::LoadString(UINT id, QString& text) const {
  auto it = m_strings.find(id);
  if (it == m_strings.end()) {
    text.clear();
    return false;
  }
  const StringResource& r = it->second;
  const char* german = r.german != nullptr ? r.german : r.english;
  const char* english = r.english != nullptr ? r.english : r.german;
  text = Tr(german, english);
  return true;
}

bool LoadResString(const CResourceModule& module, UINT id, QString& text) {
  return module.LoadString(id, text);
}

void SetWindowModule(QWidget* window, CResourceModule& module) {
  window->setProperty(kModuleProperty, QVariant::fromValue(reinterpret_cast<quintptr>(&module)));
}

CResourceModule* WindowModule(const QWidget* window) {
  for (const QWidget* w = window; w != nullptr; w = w->parentWidget()) {
    const QVariant module = w->property(kModuleProperty);
    if (module.isValid()) return reinterpret_cast<CResourceModule*>(module.value<quintptr>());
  }
  return nullptr;
}

QString AppNameOf(const QWidget* window) {
  if (const CResourceModule* module = WindowModule(window))
    return QString::fromStdString(module->AppName());
  return QCoreApplication::applicationName();
}

QString FromAnsi(const CString& text) {
  const std::u16string wide = platform::AnsiToWide(text);
  return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

CString ToAnsi(const QString& text) {
  return platform::WideToAnsi(std::u16string_view(
      reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())));
}

void SetMessageBoxes(IMessageBoxes* boxes) { g_boxes = boxes; }

int MessageBox(QWidget* parent, const QString& text, const QString& caption, UINT type) {
  static CQtMessageBoxes qt;
  if (g_boxes != nullptr) return g_boxes->Show(parent, text, caption, type);
  if (!EnsureApplication()) return NoAnswer(type);
  return qt.Show(parent, text, caption, type);
}

namespace {

// Marks every handle but the standard ones to close on exec, in the child before it runs the
// program: the program inherits none of this process's files and sockets. Runs between fork and
// exec, so it calls only what is safe there; maxFd is taken before the fork.
void CloseHandlesOnExec(int maxFd) {
  if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  for (int fd = 3; fd < maxFd; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// Starts program with arg as a process of its own that this process never waits for: an
// intermediate child starts it and ends at once, so the program is no child of ours and, when it
// ends, is collected by the system, leaving no zombie here. A pipe that closes on exec brings
// back the error of a program that could not be run: its end without a word means it runs.
// Waits only for the intermediate child and for the exec, never for the program.
bool StartDetached(const std::string& program, const std::string& arg) {
  const char* path = program.c_str();
  char* const argv[] = {const_cast<char*>(path), const_cast<char*>(arg.c_str()), nullptr};
  rlimit files{};
  const int maxFd = getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY
                        ? static_cast<int>(std::min<rlim_t>(files.rlim_cur, 65536))
                        : 65536;
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  const pid_t middle = fork();
  if (middle < 0) {
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (middle == 0) {
    close(report[0]);
    // A session of its own: the program is cut off from this process's terminal and group.
    setsid();
    const pid_t launcher = fork();
    if (launcher == 0) {
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      signal(SIGPIPE, SIG_DFL);
      CloseHandlesOnExec(maxFd);
      execve(path, argv, environ);
    }
    if (launcher <= 0) {
      const int error = errno;
      ssize_t written;
      do {
        written = write(report[1], &error, sizeof error);
      } while (written < 0 && errno == EINTR);
    }
    _exit(launcher > 0 ? 0 : 127);
  }
  close(report[1]);
  int error = 0;
  ssize_t got;
  do {
    got = read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
  }
  return got == 0;
}

}  // namespace

bool CFixedLauncher::Open(const std::string& url) {
  if (url.empty()) return false;
  return StartDetached(m_program, url);
}

bool CFixedLauncher::Installed() const { return access(m_program.c_str(), X_OK) == 0; }

void SetHelpLauncher(IHelpLauncher* launcher) { g_help = launcher; }

namespace {

IHelpLauncher& Launcher() {
  static CFixedLauncher fixed;
  return g_help != nullptr ? *g_help : fixed;
}

}  // namespace

bool OpenHelp(const std::string& url) { return Launcher().Open(url); }

std::string HelpPage::Url() const {
  return "file://" + QByteArray::fromStdString(file).toPercentEncoding("/").toStdString() + query;
}

bool ShowHelp(QWidget* parent, const HelpPage& page) {
  IHelpLauncher& launcher = Launcher();
  const QString file = QString::fromStdString(page.file);
  const QString program = QString::fromStdString(launcher.Program());
  QStringList missing;
  std::error_code error;
  if (!std::filesystem::is_regular_file(page.file, error)) {
    missing << Tr("Die Hilfeseite %1 ist nicht installiert.", "The help page %1 is not installed.")
                   .arg(file);
  }
  if (!launcher.Installed()) {
    missing
        << Tr("Das Programm %1, das Hilfeseiten öffnet, ist nicht installiert (Paket xdg-utils).",
              "The program %1 that opens help pages is not installed (package xdg-utils).")
               .arg(program);
  }
  if (missing.isEmpty()) {
    if (launcher.Open(page.Url())) return true;
    missing << Tr("Die Hilfeseite %1 konnte mit %2 nicht geöffnet werden.",
                  "The help page %1 could not be opened with %2.")
                   .arg(file, program);
  }
  MessageBox(parent, missing.join("\n"), AppNameOf(parent), MB_OK | MB_ICONWARNING);
  return false;
}

QString QtNameFilters(const CString& filter) {
  QStringList parts = FromAnsi(filter).split('|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString name = parts[i].trimmed();
    const QString patterns = parts[i + 1].trimmed();
    if (name.isEmpty() && patterns.isEmpty()) break;
    const int open = name.lastIndexOf('(');
    if (open >= 0 && name.endsWith(')')) name = name.left(open).trimmed();
    out << name + " (" + QString(patterns).replace(';', ' ') + ")";
  }
  return out.join(";;");
}

}  // namespace ui
