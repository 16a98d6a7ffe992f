#pragma once
// Whether a window system serves the process, decided before the Qt application object is made:
// Qt ends the process when the platform it starts cannot use its display, and waits without end
// on a server that never answers, so a program that can do without windows asks first. A display
// counts only when it takes this process as a client: the X server accepts the connection
// set-up with the process's authorization, a Wayland compositor answers a round trip and Qt has
// the plug-in for it; each within a bounded time.
#include <cstdint>
#include <string>
#include <vector>

namespace ui {

// How long a display server may take, in all, to accept the connection and answer its set-up.
inline constexpr int kDisplayTimeoutMs = 3000;
// Where an X server on this host keeps the local socket of display n: X<n> in this folder.
inline constexpr const char* kXSocketDir = "/tmp/.X11-unix";

// The authority file of the X clients of this process: XAUTHORITY when set, else
// $HOME/.Xauthority; empty without either.
std::string XAuthorityFile();

// One entry of an X authority file: the family of the host's address, the address, the display
// number as text (empty for any), the authorization's name and its data.
struct XAuthorityEntry {
  std::uint16_t family = 0;
  std::string address;
  std::string number;
  std::string name;
  std::string data;
  bool operator==(const XAuthorityEntry&) const = default;
};
// The entries of the text of an authority file, in order, up to the first one the text ends
// inside of. Each is its family (16 bits, big-endian), then address, number, name and data, each
// a 16-bit big-endian length and that many octets.
std::vector<XAuthorityEntry> ReadXAuthority(const std::string& text);

// Whether the X server at the display that text names, as DISPLAY gives it, takes this process
// as a client: "[protocol/][host]:number[.screen]" (no host or "unix": the local socket
// socketDir/X<number>, first in the abstract namespace, then the file; else TCP to port
// 6000 + number), or the path of a socket. The connection set-up is sent with the
// MIT-MAGIC-COOKIE-1 that the authority file holds for the display (matched by family, address
// and display number as Xlib matches them), or without authorization where it holds none; the
// display counts when the server answers Success within timeoutMs. A refusal, an
// authentication request, a server that closes or never answers counts as none.
bool XServerAnswers(const std::string& display, const std::string& socketDir = kXSocketDir,
                    int timeoutMs = kDisplayTimeoutMs);

// Whether a Wayland compositor answers at name, as WAYLAND_DISPLAY gives it (a socket path, or a
// socket name in runtimeDir, XDG_RUNTIME_DIR): it accepts the connection and answers a
// wl_display.sync within timeoutMs. False without a runtime directory for a bare name.
bool WaylandServerAnswers(const std::string& name, const std::string& runtimeDir,
                          int timeoutMs = kDisplayTimeoutMs);

// The folders where Qt looks for its platform plug-ins: QT_QPA_PLATFORM_PLUGIN_PATH, the
// "platforms" folder of each QT_PLUGIN_PATH entry and of Qt's own plug-in path.
std::vector<std::string> PlatformPluginFolders();
// Whether one of folders holds the Qt platform plug-in of a platform name: libqxcb.so for "xcb",
// any libqwayland*.so for a "wayland" platform, libq<name>.so for another.
bool HasPlatformPlugin(const std::string& name, const std::vector<std::string>& folders);

// The platform that Qt can start here, as an entry of QT_QPA_PLATFORM ("name[:options]"): the
// first entry of that list (parted by ";") that can start, or without the variable xcb and
// wayland (wayland first in a Wayland session, XDG_SESSION_TYPE). "offscreen" and "minimal"
// always start; "xcb" needs its plug-in and an X server that takes the process (DISPLAY);
// a "wayland" platform its plug-in and a compositor that answers (WAYLAND_DISPLAY); any other
// (a frame buffer, a VNC server) is taken to start. Empty when none can. pluginFolders: where
// the plug-ins are looked for.
std::string StartablePlatform(const std::vector<std::string>& pluginFolders);
// In Qt's own plug-in folders; a platform found is kept while the environment that names the
// display stays the same, so the check that runs before the application is made is not run twice.
// Where it is an X server's, the check's connection is kept open with it until
// CloseDisplayCheck: an X server resets when its last client leaves and drops a client that
// comes meanwhile, so the check's own leaving must not come just before Qt's connection.
std::string StartablePlatform();
// Closes the connection that the kept check holds; called once the application object has made
// its own.
void CloseDisplayCheck();

// Whether the platform that Qt can start shows windows: one is found and it is no offscreen or
// minimal one.
bool CanShowWindows(const std::vector<std::string>& pluginFolders);
bool CanShowWindows();

}  // namespace ui
