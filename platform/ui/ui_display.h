#pragma once
// Whether a window system serves the process, decided before the Qt application object is made:
// Qt ends the process when the platform it starts cannot reach its display, so a program that
// can do without windows asks first and draws offscreen instead.
#include <string>

namespace ui {

// Whether an X server accepts a connection at the display that text names, as DISPLAY gives
// it: "[protocol/][host]:number[.screen]" (no host or "unix": the local socket
// socketDir/X<number>, also in the abstract namespace; else TCP to port 6000 + number), or the
// path of a socket.
bool XServerAnswers(const std::string& display, const std::string& socketDir = "/tmp/.X11-unix");

// Whether a Wayland compositor accepts a connection at name, as WAYLAND_DISPLAY gives it: a
// socket path, or a socket name in runtimeDir (XDG_RUNTIME_DIR); false without a runtime
// directory for a bare name.
bool WaylandServerAnswers(const std::string& name, const std::string& runtimeDir);

// Whether the platform that Qt will start shows windows: QT_QPA_PLATFORM (each of a list
// parted by ";"), or without it an X display (DISPLAY) or a Wayland one (WAYLAND_DISPLAY).
// "xcb" needs an X server that answers, "wayland" a compositor that does; "offscreen" and
// "minimal" show nothing. Any other platform (a frame buffer, a VNC server) is taken to show
// them.
bool CanShowWindows();

}  // namespace ui
