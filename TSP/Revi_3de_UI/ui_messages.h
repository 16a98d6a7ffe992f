#pragma once
// The private window messages of the provider UI: a picking or entry dialog posts each new
// record to the page that opened it, which owns what it receives.
#include "platform/win_types.h"

inline constexpr UINT WM_ADDLINE = 0x0C01;   // one new station
inline constexpr UINT WM_ADDNODE = 0x0C02;   // one new node record
inline constexpr UINT WM_ADDLINES = 0x0C03;  // an array of new stations and their number
