// pbxsim: a simulated PBX on 127.0.0.1 that speaks CSTA Phase III blocks and runs a script on
// every connection.
//
//   pbxsim [--port N] [--script FILE] [--connections N] [--answer-calls]
//
// It prints the port it listens on and ends after the given number of connections have ended
// (default: runs until killed). With --answer-calls it answers the call control requests that
// the script's rules leave unanswered, as a switch where every request succeeds.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "testing/pbxsim/call_road.h"
#include "testing/pbxsim/pbx_simulator.h"

int main(int argc, char** argv) {
  unsigned long port = 0;
  long connections = -1;
  std::string script_path;
  bool answer_calls = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--port" && i + 1 < argc) {
      port = std::strtoul(argv[++i], nullptr, 10);
    } else if (arg == "--script" && i + 1 < argc) {
      script_path = argv[++i];
    } else if (arg == "--connections" && i + 1 < argc) {
      connections = std::strtol(argv[++i], nullptr, 10);
    } else if (arg == "--answer-calls") {
      answer_calls = true;
    } else {
      std::fprintf(stderr,
                   "usage: pbxsim [--port N] [--script FILE] [--connections N] [--answer-calls]\n");
      return 2;
    }
  }
  if (port > 65535) {
    std::fprintf(stderr, "pbxsim: bad port\n");
    return 2;
  }
  pbxsim::Script script;
  if (!script_path.empty()) {
    std::string error;
    auto loaded = pbxsim::Script::Load(script_path, &error);
    if (!loaded) {
      std::fprintf(stderr, "pbxsim: %s: %s\n", script_path.c_str(), error.c_str());
      return 2;
    }
    script = std::move(*loaded);
  }
  pbxsim::CallRoad road;
  pbxsim::PbxSimulator sim(std::move(script));
  if (answer_calls) sim.SetResponder(road.Responder());
  std::string error;
  if (!sim.Start(static_cast<uint16_t>(port), &error)) {
    std::fprintf(stderr, "pbxsim: %s\n", error.c_str());
    return 1;
  }
  std::printf("pbxsim: listening on 127.0.0.1:%u\n", sim.Port());
  std::fflush(stdout);
  for (long n = 0; connections < 0 || n < connections; ++n) {
    auto connection =
        sim.WaitForConnection(static_cast<size_t>(n), pbxsim::Millis(24L * 3600 * 1000));
    if (!connection) continue;
    connection->WaitForClosed(pbxsim::Millis(24L * 3600 * 1000));
    if (!connection->ScriptError().empty()) {
      std::fprintf(stderr, "pbxsim: connection %ld: %s\n", n, connection->ScriptError().c_str());
    }
  }
  sim.Stop();
  return 0;
}
