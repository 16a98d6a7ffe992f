#pragma once
// What the fake trace library records, read by the tests through its exports.
#include <iosfwd>

extern "C" {
// The trace entry: records the message's address, writes kFakeTraceText into the stream when
// the result set below is non-zero, and returns that result.
int Zuvovo(const void* message, std::ostream* out);
// Sets the result of later calls (0 at load).
void FakeZuvovo_SetResult(int result);
// Calls made since load, and the message of the last one.
int FakeZuvovo_Calls();
const void* FakeZuvovo_LastMessage();
}

inline constexpr const char* kFakeTraceText = "fake trace text";
