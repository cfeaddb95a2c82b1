// The menu's items and the MM_* messages that query and change them.
#include <algorithm>
#include <cstring>

#include "controls/menu/menu.h"
#include "core/control_class.h"
#include "core/last_error.h"
#include "display/utf8.h"

namespace plat::menu {
namespace {

// The failure answer of messages that answer TRUE or FALSE. The stored error code tells the caller
// why.
MRESULT Fail(ERRORID err) {
  SetLastError(err);
  return MRFROMLONG(FALSE);
}

// The failure answer of messages whose result is a position, an id or a length. There 0 can be a
// real result, such as the first position or an empty text, so MIT_ERROR marks the failure.
MRESULT FailSigned(ERRORID err) {
  SetLastError(err);
  return MRFROMSLONG(MIT_ERROR);
}

// Refit comes first because it may change the scroll position and the window's size. The repaint
// is asked for separately, since Refit leaves a window alone whose cells stay the same, as when
// only an attribute changed.
void Changed(HWND hwnd) {
  Refit(hwnd);
  WinInvalidateRect(hwnd, nullptr, FALSE);
}

MRESULT Insert(HWND hwnd, MenuData& d, const MENUITEM* mi, const char* text) {
  if (FailpointHit("MM_INSERTITEM")) return MRFROMSLONG(MIT_ERROR);
  if (mi == nullptr) return FailSigned(PMERR_INVALID_PARAMETER);
  int count = static_cast<int>(d.items.size());
  int pos = mi->iPosition;
  // MIT_END is itself negative, so it is tested before the check for negative positions. A
  // position past the end appends: with 3 items, 7 becomes 3.
  if (pos == MIT_END || pos > count) {
    pos = count;
  } else if (pos < 0) {
    return FailSigned(PMERR_INVALID_PARAMETER);
  }
  // The item is built completely before the list is touched, so a submenu that can't be created
  // leaves the menu as it was.
  Item item;
  item.id = mi->id;
  item.style = mi->afStyle;
  item.attr = mi->afAttribute;
  item.hItem = mi->hItem;
  item.sub = mi->hwndSubMenu;
  if ((item.style & (MIS_SEPARATOR | MIS_BITMAP)) == 0 && text != nullptr) item.text = text;
  if ((item.style & MIS_SUBMENU) && item.sub == NULLHANDLE) {
    // A submenu item inserted without its window gets an empty one, to be filled later.
    item.sub = CreateSubmenu(hwnd, item.id);
    if (item.sub == NULLHANDLE) return MRFROMSLONG(MIT_MEMERROR);
  }
  d.items.insert(d.items.begin() + pos, std::move(item));
  // The highlight is kept as an index and must stay on the same item: with item 2 highlighted, an
  // insertion at 1 makes it 3. No highlight (-1) stays -1, because pos is 0 or more here.
  if (d.hilite >= pos) ++d.hilite;
  Changed(hwnd);
  return MRFROMSLONG(pos);
}

// Takes the item out of its menu; the submenu window is destroyed when `destroy` is set.
MRESULT Remove(HWND hwnd, USHORT id, bool search, bool destroy, const char* failpoint) {
  if (FailpointHit(failpoint)) return MRFROMLONG(FALSE);
  HWND holder = NULLHANDLE;
  int index = -1;
  if (FindItem(hwnd, id, search, &holder, &index) == nullptr) return Fail(PMERR_INVALID_ITEM);
  // With `search` the item may lie in a submenu, so from here on the work is on the menu that
  // holds it, not on hwnd.
  MenuData* d = Data(holder);
  // Moved out before the erase, which would otherwise take the submenu handle needed below with
  // it.
  Item item = std::move(d->items[index]);
  d->items.erase(d->items.begin() + index);
  // Removing the highlighted item leaves no highlight. Removing one above it moves the index up: 3
  // becomes 2 when item 1 goes.
  if (d->hilite == index) {
    d->hilite = -1;
  } else if (d->hilite > index) {
    --d->hilite;
  }
  if (d->defaultId == id) d->defaultId = 0;
  // Must come before the window is destroyed: if the submenu is open, this hides it and the levels
  // below it and drops them from the session, which would otherwise keep handles of destroyed
  // windows.
  if (item.sub != NULLHANDLE) ForgetLevel(item.sub);
  if (destroy && item.sub != NULLHANDLE) DestroySubmenu(item.sub);
  Changed(holder);
  // TRUE rather than the count of remaining items: the program takes 0 for a failure.
  return MRFROMLONG(TRUE);
}

// The index comes from the caller because an item doesn't store its position. It counts within the
// menu that holds the item, which may be a submenu of the one asked.
void Fill(MENUITEM* mi, const Item& item, int index) {
  mi->iPosition = static_cast<SHORT>(index);
  mi->afStyle = item.style;
  mi->afAttribute = item.attr;
  mi->id = item.id;
  mi->hwndSubMenu = item.sub;
  mi->hItem = item.hItem;
}

// True when the item and every menu above it (up to `top`) can be chosen.
bool IsValid(HWND top, USHORT id) {
  HWND holder = NULLHANDLE;
  const Item* item = FindItem(top, id, true, &holder);
  if (item == nullptr || (item->attr & MIA_DISABLED) || item->IsSeparator()) return false;
  // The items that lead down to the holder must be enabled too.
  while (holder != top && holder != NULLHANDLE) {
    // CreateSubmenu makes the containing menu the owner of the submenu, so the owner chain leads
    // upwards. An enabled item under a disabled submenu item is found invalid this way.
    HWND parentMenu = WinQueryWindow(holder, QW_OWNER);
    MenuData* pd = Data(parentMenu);
    if (pd == nullptr) break;
    auto it = std::find_if(pd->items.begin(), pd->items.end(),
                           [&](const Item& i) { return i.sub == holder; });
    if (it == pd->items.end()) break;
    if (it->attr & MIA_DISABLED) return false;
    holder = parentMenu;
  }
  return true;
}

// ---------------------------------------------------------------- queries and changes
// Each handler finds and checks what it needs first and changes nothing when that fails.

MRESULT QueryItem(HWND hwnd, USHORT id, bool search, MENUITEM* mi) {
  if (FailpointHit("MM_QUERYITEM")) return MRFROMLONG(FALSE);
  if (mi == nullptr) return Fail(PMERR_INVALID_PARAMETER);
  int index = -1;
  const Item* item = FindItem(hwnd, id, search, nullptr, &index);
  if (item == nullptr) return Fail(PMERR_INVALID_ITEM);
  Fill(mi, *item, index);
  return MRFROMLONG(TRUE);
}

// The item is the one with mi->id; its text is left alone (MM_SETITEMTEXT changes that).
MRESULT SetItem(HWND hwnd, bool search, const MENUITEM* mi) {
  if (mi == nullptr) return Fail(PMERR_INVALID_PARAMETER);
  HWND holder = NULLHANDLE;
  Item* item = FindItem(hwnd, mi->id, search, &holder);
  if (item == nullptr) return Fail(PMERR_INVALID_ITEM);
  item->style = mi->afStyle;
  item->attr = mi->afAttribute;
  item->hItem = mi->hItem;
  // An unchanged handle leaves an open submenu open. A replaced one is closed if open, but its
  // window is not destroyed.
  if (mi->hwndSubMenu != item->sub) {
    if (item->sub != NULLHANDLE) ForgetLevel(item->sub);
    item->sub = mi->hwndSubMenu;
  }
  Changed(holder);
  return MRFROMLONG(TRUE);
}

// Looks only at this menu's own items, since a position in a submenu would mean nothing to the
// caller.
MRESULT PositionFromId(HWND hwnd, USHORT id) {
  int index = -1;
  if (FindItem(hwnd, id, false, nullptr, &index) == nullptr) return MRFROMSLONG(MIT_NONE);
  return MRFROMSLONG(index);
}

// Separators count as positions, and their ids are answered too, although FindItem passes them
// over.
MRESULT IdFromPosition(const MenuData& d, SHORT pos) {
  if (pos < 0 || pos >= static_cast<int>(d.items.size())) return FailSigned(PMERR_INVALID_ITEM);
  return MRFROMLONG(d.items[pos].id);
}

// Counts bytes without the ending zero, so a buffer for the whole text needs one byte more.
MRESULT QueryTextLength(HWND hwnd, USHORT id) {
  const Item* item = FindItem(hwnd, id, true);
  if (item == nullptr) return FailSigned(PMERR_INVALID_ITEM);
  return MRFROMLONG(item->text.size());
}

// Copies the text into the caller's buffer of `cb` bytes, cut to fit and always ended; answers
// the bytes copied, 0 when none.
MRESULT QueryText(HWND hwnd, USHORT id, size_t cb, char* buf) {
  const Item* item = FindItem(hwnd, id, true);
  if (item == nullptr) {
    SetLastError(PMERR_INVALID_ITEM);
    return MRFROMLONG(0);
  }
  // Must come before the subtraction below: with cb == 0 the unsigned cb - 1 would wrap to a huge
  // size.
  if (buf == nullptr || cb == 0) return MRFROMLONG(0);
  // One byte is kept for the ending zero: "Options" with cb == 5 gives "Opti" and the answer 4.
  const size_t n = std::min(item->text.size(), cb - 1);
  std::memcpy(buf, item->text.data(), n);
  buf[n] = '\0';
  return MRFROMLONG(n);
}

MRESULT SetText(HWND hwnd, USHORT id, const char* text) {
  HWND holder = NULLHANDLE;
  Item* item = FindItem(hwnd, id, true, &holder);
  if (item == nullptr) return Fail(PMERR_INVALID_ITEM);
  // A null text empties the item's text; a std::string must not be assigned a null pointer.
  item->text = text ? text : "";
  Changed(holder);
  return MRFROMLONG(TRUE);
}

MRESULT QueryAttr(HWND hwnd, USHORT id, bool search, USHORT mask) {
  const Item* item = FindItem(hwnd, id, search);
  // 0 is also the answer when none of the asked bits is set; only the error code tells the two
  // apart.
  if (item == nullptr) {
    SetLastError(PMERR_INVALID_ITEM);
    return MRFROMLONG(0);
  }
  return MRFROMLONG(item->attr & mask);
}

// The attribute bits in `mask` take their values from `data`; the others stay.
MRESULT SetAttr(HWND hwnd, USHORT id, bool search, USHORT mask, USHORT data) {
  HWND holder = NULLHANDLE;
  Item* item = FindItem(hwnd, id, search, &holder);
  if (item == nullptr) return Fail(PMERR_INVALID_ITEM);
  // For example, attr 5 with mask 4 and data 0 gives 1: bit 4 is cleared and bit 1 stays.
  item->attr = static_cast<USHORT>((item->attr & ~mask) | (data & mask));
  Changed(holder);
  return MRFROMLONG(TRUE);
}

MRESULT SetHandle(HWND hwnd, USHORT id, ULONG handle) {
  Item* item = FindItem(hwnd, id, false);
  if (item == nullptr) return Fail(PMERR_INVALID_ITEM);
  item->hItem = handle;
  return MRFROMLONG(TRUE);
}

// Sent to the submenu: only its own items can be its default.
MRESULT SetDefault(HWND hwnd, MenuData& d, USHORT id) {
  if (FailpointHit("MM_SETDEFAULTITEMID")) return MRFROMLONG(FALSE);
  // Also refuses a separator's id, because FindItem never matches separators.
  if (FindItem(hwnd, id, false) == nullptr) return Fail(PMERR_INVALID_ITEM);
  d.defaultId = id;
  WinInvalidateRect(hwnd, nullptr, FALSE);
  return MRFROMLONG(TRUE);
}

MRESULT QueryDefault(const MenuData& d) {
  if (FailpointHit("MM_QUERYDEFAULTITEMID")) return MRFROMLONG(0);
  // An id of 0 stands for no default, which is also what Remove sets when the default item goes.
  if (d.defaultId == 0) SetLastError(PMERR_INVALID_ITEM);
  return MRFROMLONG(d.defaultId);
}

// Only moves the highlight; nothing is chosen and no command is sent.
MRESULT Select(HWND hwnd, MenuData& d, USHORT id) {
  int index = -1;
  if (FindItem(hwnd, id, false, nullptr, &index) == nullptr) return Fail(PMERR_INVALID_ITEM);
  d.hilite = index;
  WinInvalidateRect(hwnd, nullptr, FALSE);
  return MRFROMLONG(TRUE);
}

MRESULT QuerySelection(const MenuData& d) {
  if (d.hilite < 0 || d.hilite >= static_cast<int>(d.items.size())) return MRFROMSLONG(MIT_NONE);
  return MRFROMLONG(d.items[d.hilite].id);
}

}  // namespace

// Null means that the window is no menu; callers here and in the session code test for it.
MenuData* Data(HWND hwnd) { return hwnd == NULLHANDLE ? nullptr : GetControl<MenuData>(hwnd); }

// Searches this menu's own items first and then each submenu in depth, so an id used twice is
// found at the outer level first. `owner` and `index` are written only on success. The pointer
// leads into the item list and is good only until items are inserted or removed.
Item* FindItem(HWND hwnd, USHORT id, bool search, HWND* owner, int* index) {
  MenuData* d = Data(hwnd);
  if (d == nullptr) return nullptr;
  for (size_t i = 0; i < d->items.size(); ++i) {
    if (d->items[i].id == id && !d->items[i].IsSeparator()) {
      if (owner) *owner = hwnd;
      if (index) *index = static_cast<int>(i);
      return &d->items[i];
    }
  }
  if (!search) return nullptr;
  for (Item& item : d->items) {
    if (item.sub == NULLHANDLE) continue;
    if (Item* found = FindItem(item.sub, id, true, owner, index)) return found;
  }
  return nullptr;
}

// Answers the character after the first single '~', with A to Z in lower case as OnChar does with
// the typed key: "Save ~As" gives 'a', "A~~B~C" gives 'c'. 0 means no mnemonic, also for a '~' at
// the very end.
char32_t MnemonicOf(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '~') continue;
    if (text[i + 1] == '~') {  // "~~" is a tilde, not a mnemonic
      ++i;
      continue;
    }
    // A non-ASCII mnemonic is matched exactly; a byte that is not UTF-8 makes none.
    const utf8::Unit u = utf8::Decode(text, i + 1);
    if (!u.valid) return 0;
    return u.cp >= 'A' && u.cp <= 'Z' ? u.cp - 'A' + 'a' : u.cp;
  }
  return 0;
}

// Created without size and not visible; OpenSub places and shows it. The id becomes the window id
// that CloseAndTell reports in WM_MENUEND.
HWND CreateSubmenu(HWND menu, USHORT id) {
  return WinCreateWindow(menu, WC_MENU, nullptr, 0, 0, 0, 0, 0, menu, HWND_TOP, id, nullptr,
                         nullptr);
}

void DestroySubmenu(HWND sub) {
  if (WinIsWindow(NULLHANDLE, sub)) WinDestroyWindow(sub);
}

MRESULT ItemMessage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, bool* handled) {
  MenuData* d = Data(hwnd);
  *handled = d != nullptr;  // a window without menu data answers as any window would
  if (d == nullptr) return MRFROMLONG(0);
  // Decoded for the messages that carry an id and a search flag in mp1. Others use mp1
  // differently, as a pointer, a position or a buffer size, and their cases ignore what doesn't
  // apply.
  const USHORT id = SHORT1FROMMP(mp1);
  const bool search = SHORT2FROMMP(mp1) != 0;
  switch (msg) {
    case MM_INSERTITEM:
      return Insert(hwnd, *d, static_cast<const MENUITEM*>(PVOIDFROMMP(mp1)),
                    static_cast<const char*>(PVOIDFROMMP(mp2)));
    case MM_DELETEITEM:
      return Remove(hwnd, id, search, true, "MM_DELETEITEM");
    case MM_REMOVEITEM:
      return Remove(hwnd, id, search, false, "MM_REMOVEITEM");
    case MM_QUERYITEM:
      return QueryItem(hwnd, id, search, static_cast<MENUITEM*>(PVOIDFROMMP(mp2)));
    case MM_SETITEM:
      return SetItem(hwnd, search, static_cast<const MENUITEM*>(PVOIDFROMMP(mp2)));
    case MM_QUERYITEMCOUNT:
      return MRFROMLONG(d->items.size());
    case MM_ITEMPOSITIONFROMID:
      return PositionFromId(hwnd, id);
    case MM_ITEMIDFROMPOSITION:
      return IdFromPosition(*d, static_cast<SHORT>(SHORT1FROMMP(mp1)));
    case MM_QUERYITEMTEXTLENGTH:
      return QueryTextLength(hwnd, id);
    case MM_QUERYITEMTEXT:
      // The high word is the buffer size here, so there is no search flag and QueryText looks
      // through the submenus every time.
      return QueryText(hwnd, id, SHORT2FROMMP(mp1), static_cast<char*>(PVOIDFROMMP(mp2)));
    case MM_SETITEMTEXT:
      return SetText(hwnd, id, static_cast<const char*>(PVOIDFROMMP(mp2)));
    case MM_QUERYITEMATTR:
      return QueryAttr(hwnd, id, search, SHORT1FROMMP(mp2));
    case MM_SETITEMATTR:
      return SetAttr(hwnd, id, search, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
    case MM_ISITEMVALID:
      return MRFROMLONG(IsValid(hwnd, id) ? TRUE : FALSE);
    case MM_SETITEMHANDLE:
      return SetHandle(hwnd, id, LONGFROMMP(mp2));
    case MM_SETDEFAULTITEMID:
      return SetDefault(hwnd, *d, id);
    case MM_QUERYDEFAULTITEMID:
      return QueryDefault(*d);
    case MM_SELECTITEM:
      return Select(hwnd, *d, id);
    case MM_QUERYSELITEMID:
      return QuerySelection(*d);
    case MM_STARTMENUMODE:
      return MRFROMLONG(TRUE);
    case MM_ENDMENUMODE:
      // The owner may destroy the menu while it is told of the end, so `d` must not be used after
      // this call.
      Cancel(hwnd);
      return MRFROMLONG(TRUE);
    default:
      *handled = false;
      return MRFROMLONG(0);
  }
}

}  // namespace plat::menu
