#pragma once
// The file of the link server as it is installed in the plug-in directory, where its clients
// find it (by its registration) and the version reports look for its version record.
inline constexpr const char* kAsn1ServerFile = "libAsn1.so";
