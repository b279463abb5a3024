/*
 * Translates X key symbols and modifier state bits into the framework's virtual-key codes and
 * modifier flags. Letters, digits and F1 to F12 are computed from their contiguous keysym ranges;
 * any other key is looked up in a fixed table, and anything unlisted gives 0.
 */
#include <X11/keysym.h>

#include "platform/WindowMessages.h"
#include "platform/x11/X11Display.h"

namespace Platform::X11 {
namespace {

struct KeyEntry {
  KeySym keysym;
  unsigned vk;
};

// Left/right and keypad variants share one code: XK_Shift_L and XK_Shift_R both give 0x10.
// XK_ISO_Left_Tab maps like Tab.
constexpr KeyEntry kKeys[] = {
    {XK_BackSpace, 0x08}, {XK_Tab, 0x09},      {XK_ISO_Left_Tab, 0x09}, {XK_Return, 0x0D},  {XK_KP_Enter, 0x0D},
    {XK_Shift_L, 0x10},   {XK_Shift_R, 0x10},  {XK_Control_L, 0x11},    {XK_Control_R, 0x11}, {XK_Alt_L, 0x12},
    {XK_Alt_R, 0x12},     {XK_Pause, 0x13},    {XK_Escape, 0x1B},       {XK_space, 0x20},   {XK_Prior, 0x21},
    {XK_Next, 0x22},      {XK_End, 0x23},      {XK_Home, 0x24},         {XK_Left, 0x25},    {XK_Up, 0x26},
    {XK_Right, 0x27},     {XK_Down, 0x28},     {XK_Insert, 0x2D},       {XK_Delete, 0x2E},  {XK_KP_Home, 0x24},
    {XK_KP_End, 0x23},    {XK_KP_Left, 0x25},  {XK_KP_Up, 0x26},        {XK_KP_Right, 0x27}, {XK_KP_Down, 0x28},
    {XK_KP_Delete, 0x2E}, {XK_KP_Prior, 0x21}, {XK_KP_Next, 0x22},      {XK_Menu, 0x5D},
};

}  // namespace

unsigned VirtualKeyFromKeysym(KeySym keysym) {
  // Lower- and upper-case letters give the same code: XK_q and XK_Q both give 'Q'.
  if (keysym >= XK_a && keysym <= XK_z) return static_cast<unsigned>(keysym - XK_a) + 'A';
  if (keysym >= XK_A && keysym <= XK_Z) return static_cast<unsigned>(keysym - XK_A) + 'A';
  if (keysym >= XK_0 && keysym <= XK_9) return static_cast<unsigned>(keysym - XK_0) + '0';
  // F1 to F12 map to consecutive codes from 0x70, so XK_F3 gives 0x72.
  if (keysym >= XK_F1 && keysym <= XK_F12) return static_cast<unsigned>(keysym - XK_F1) + 0x70;
  for (const KeyEntry& e : kKeys)
    if (e.keysym == keysym) return e.vk;
  return 0;
}

unsigned ModifiersFromState(unsigned state) {
  unsigned modifiers = 0;
  // Only Shift, Control and Mod1 (as Alt) are read; any other state bit is dropped.
  if (state & ShiftMask) modifiers |= kModifierShift;
  if (state & ControlMask) modifiers |= kModifierControl;
  if (state & Mod1Mask) modifiers |= kModifierAlt;
  return modifiers;
}

}  // namespace Platform::X11
