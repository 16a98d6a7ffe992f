#pragma once
// The ACD server of the sibling ACD application, registered in-process: a module "fakeacd.dll"
// without a file whose class factory makes objects of the server's class, and the class's
// InprocServer32 entry in our registry. Its figures are the registered instance's members.
#include "TSP/Revi_3de_UI/acd_page.h"

namespace zudazad::testing {

class FakeAcdServer {
 public:
  // Registers the module and the class; the destructor takes both away.
  FakeAcdServer();
  ~FakeAcdServer();
  FakeAcdServer(const FakeAcdServer&) = delete;
  FakeAcdServer& operator=(const FakeAcdServer&) = delete;

  LONG groups = 0;
  LONG agents = 0;
  LONG tapiEstablished = 1;
  // Every operation fails with this when it is a failure.
  HRESULT failure = S_OK;
  // Objects made so far, and those not released yet.
  int created = 0;
  int alive = 0;
};

}  // namespace zudazad::testing
