#include "tests/launcher/support/desktop_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <thread>
#include <vector>

namespace orvandel_test {
namespace {

std::string TitleOf(Display* display, Window window) {
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, window, net_name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data != nullptr) {
    title.assign(reinterpret_cast<char*>(data), count);
  }
  if (data) XFree(data);
  if (title.empty()) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) title = name;
    if (name) XFree(name);
  }
  return title;
}

// The process that made the window, as it said itself; 0 when it did not say.
long PidOf(Display* display, Window window) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long pid = 0;
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                         &type, &format, &count, &after, &data) == Success &&
      data != nullptr && count == 1 && format == 32)
    pid = *reinterpret_cast<long*>(data);
  if (data) XFree(data);
  return pid;
}

// Windows of other processes on the shared display (other tests' windows may bear the same title)
// are passed over; a window that names no process is taken by its title alone.
Window Find(Display* display, Window window, const std::string& title, long pid) {
  if (TitleOf(display, window) == title) {
    const long owner = PidOf(display, window);
    if (owner == 0 || owner == pid) return window;
  }
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
  std::vector<Window> list(children, children + count);
  if (children) XFree(children);
  for (Window child : list)
    if (Window found = Find(display, child, title, pid)) return found;
  return 0;
}

}  // namespace

bool CloseWindowTitled(const std::string& display_name, const std::string& title, long pid,
                       std::chrono::milliseconds timeout) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (!display) return false;
  // The window may go while it is looked at or told: that is no error here.
  const auto previous_handler = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  auto deadline = std::chrono::steady_clock::now() + timeout;
  Window found = 0;
  while (!found && std::chrono::steady_clock::now() < deadline) {
    found = Find(display, DefaultRootWindow(display), title, pid);
    if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // A close request that comes before the program listens for it is lost: it is sent again while
  // the window stays.
  deadline = std::chrono::steady_clock::now() + timeout;
  for (Window window = found; window != 0 && std::chrono::steady_clock::now() < deadline;
       window = Find(display, DefaultRootWindow(display), title, pid)) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  XSetErrorHandler(previous_handler);
  XCloseDisplay(display);
  return found != 0;
}

}  // namespace orvandel_test
