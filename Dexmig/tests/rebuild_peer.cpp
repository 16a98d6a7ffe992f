// Runs the start-up and the update run on the fixture files and kills itself when the trace
// line given as its argument is written.
#include <signal.h>

#include <cstdio>
#include <string>

#include "Dexmig/dexmig_run.h"
#include "Dexmig/tests/dexmig_fixture.h"

namespace {

class DyingUi : public dexmig::testing::ScriptedUi {
 public:
  explicit DyingUi(std::string at) : at_(std::move(at)) {}
  void TraceLine(const std::string& text) override {
    if (text == at_) raise(SIGKILL);
  }

 private:
  std::string at_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  DyingUi ui(argv[1]);
  dexmig::Run run(ui, {}, dexmig::testing::SystemDir());
  if (!run.StartUp()) return 3;
  run.UpdateDatabase();
  return 4;  // the line never came
}
