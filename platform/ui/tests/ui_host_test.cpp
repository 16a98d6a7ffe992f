// A user interface loaded by a host without Qt: the library makes the application object, and
// the file dialogs of the class library are shown by it from then on.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include "platform/mfc/afx_file_dialog.h"
#include "platform/ui/ui_dialog.h"
#include "testing/support/temp_state_root.h"

namespace {

TEST(Host, TheFirstWindowMakesTheApplicationAndTheFileDialogsShowFromThenOn) {
  if (QCoreApplication::instance() != nullptr) {
    GTEST_SKIP() << "an earlier test of this process made the application (ctest runs this alone)";
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Before any window: the node file dialogs answer as cancelled.
  CFileDialog before(true, nullptr, nullptr, OFN_HIDEREADONLY, "All (*.*)|*.*||");
  EXPECT_EQ(before.DoModal(), IDCANCEL);

  ui::CDialog first;
  ASSERT_NE(QCoreApplication::instance(), nullptr);

  const std::string path = zudazad::testing::TempStateRoot() + "/nodes.txt";
  QTimer::singleShot(0, [path] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->nameFilters(), QStringList({"All (*.*)", "Text (*.TXT)"}));
    dialog->selectFile(QString::fromStdString(path));
    QMetaObject::invokeMethod(dialog, "accept");
  });
  CFileDialog save(false, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                   "All (*.*)|*.*|Text (*.txt)|*.TXT||");
  EXPECT_EQ(save.DoModal(), IDOK);
  EXPECT_EQ(save.GetPathName(), path);

  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  CFileDialog cancelled(true, nullptr, nullptr, OFN_HIDEREADONLY, "All (*.*)|*.*||");
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
}

}  // namespace
