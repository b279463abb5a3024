// CLIPBOARD as text (UTF8_STRING): we offer what was copied while we own the
// selection, and ask its owner otherwise, waiting at most a second.
#include <X11/Xatom.h>
#include <poll.h>

#include <chrono>

#include "platform/Text.h"
#include "platform/x11/X11Display.h"

namespace Platform::X11 {
namespace {

// How long ClipboardText waits for the owner's answer before giving empty text.
constexpr auto kAnswerLimit = std::chrono::seconds(1);

}  // namespace

void Display::SetClipboard(std::wstring_view text) {
  clipboard_ = WideToUtf8(text);
  // The helper window claims CLIPBOARD with the last server time seen; reading the owner back
  // tells whether the server accepted the claim, since a claim timed before the last change of
  // owner has no effect.
  XSetSelectionOwner(display_, atoms_.clipboard, helper_, lastTime_);
  ownsClipboard_ = XGetSelectionOwner(display_, atoms_.clipboard) == helper_;
  XFlush(display_);
}

std::wstring Display::ClipboardText() {
  const ::Window owner = XGetSelectionOwner(display_, atoms_.clipboard);
  if (owner == None) return {};
  // Our own selection is answered from the stored copy without a round trip; after SelectionClear
  // there is nothing to give.
  if (owner == helper_) return ownsClipboard_ ? Utf8ToWide(clipboard_) : std::wstring();
  // Removing the old property first keeps a stale value from being taken as the answer.
  XDeleteProperty(display_, helper_, atoms_.velmoraSelection);
  XConvertSelection(display_, atoms_.clipboard, atoms_.utf8String, atoms_.velmoraSelection, helper_, lastTime_);
  XFlush(display_);
  // Only the answer is taken from the queue; every other event waits its turn.
  const auto deadline = std::chrono::steady_clock::now() + kAnswerLimit;
  XEvent event;
  for (;;) {
    // Only a SelectionNotify for the helper is taken; other events stay queued for ProcessEvents.
    if (XCheckTypedWindowEvent(display_, helper_, SelectionNotify, &event)) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {};
    pollfd fd{ConnectionNumber(display_), POLLIN, 0};
    // Sleeps on the connection until data arrives or the time left runs out; XEventsQueued then
    // reads what arrived into Xlib's queue so the next check can find it.
    poll(&fd, 1, static_cast<int>(left.count()));
    XEventsQueued(display_, QueuedAfterReading);
  }
  // A property of None means the owner could not convert to UTF8_STRING.
  if (event.xselection.property == None) return {};
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::wstring text;
  // Reads up to 1<<20 32-bit units and deletes the property afterwards; only 8-bit data is used,
  // and an INCR transfer yields empty text.
  if (XGetWindowProperty(display_, helper_, atoms_.velmoraSelection, 0, 1 << 20, True, AnyPropertyType, &type,
                         &format, &count, &after, &data) == Success &&
      data && format == 8 && type != atoms_.incr) {
    const std::string bytes(reinterpret_cast<char*>(data), count);
    if (type == XA_STRING) {
      // STRING bytes are Latin-1, so each byte is the same code point.
      for (unsigned char c : bytes) text.push_back(static_cast<wchar_t>(c));
    } else {
      text = Utf8ToWide(bytes);
    }
  }
  if (data) XFree(data);
  return text;
}

void Display::HandleSelectionRequest(const XSelectionRequestEvent& request) {
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.time = request.time;
  reply.property = None;
  // A requestor that names no property gets the answer in a property named after the target.
  const Atom property = request.property != None ? request.property : request.target;
  if (request.selection == atoms_.clipboard && ownsClipboard_) {
    // TARGETS lists the four formats answered below.
    if (request.target == atoms_.targets) {
      const Atom targets[] = {atoms_.targets, atoms_.utf8String, atoms_.text, XA_STRING};
      XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(targets), 4);
      reply.property = property;
    } else if (request.target == atoms_.utf8String || request.target == atoms_.text || request.target == XA_STRING) {
      std::string bytes = clipboard_;
      if (request.target == XA_STRING) {
        // STRING is Latin-1.
        bytes.clear();
        // Characters above 255 have no Latin-1 byte and become '?'.
        for (wchar_t c : Utf8ToWide(clipboard_)) bytes.push_back(c < 256 ? static_cast<char>(c) : '?');
      }
      const Atom type = request.target == XA_STRING ? XA_STRING : atoms_.utf8String;
      XChangeProperty(display_, request.requestor, property, type, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
      reply.property = property;
    }
  }
  // A reply is always sent, so the requestor does not wait; its property stays None when the
  // selection is not ours or the target is not one we offer.
  XSendEvent(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
  XFlush(display_);
}

}  // namespace Platform::X11
