#pragma once
// The interface of the in-process server that the COM tests create by CLSID.
#include "platform/com.h"

constexpr CLSID CLSID_TestCounter = {
    0x5B1E43A7, 0x2C9D, 0x4E61, {0x9F, 0x0A, 0x3D, 0x7B, 0x18, 0xC4, 0x52, 0xE6}};
constexpr IID IID_ICounter = {
    0x5B1E43A8, 0x2C9D, 0x4E61, {0x9F, 0x0A, 0x3D, 0x7B, 0x18, 0xC4, 0x52, 0xE6}};

struct ICounter : IUnknown {
  virtual HRESULT Add(LONG amount, LONG* total) = 0;
  // How many objects of the server are alive.
  virtual HRESULT Objects(LONG* count) = 0;
};
