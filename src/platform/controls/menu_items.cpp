// The menu's items and the MM_* messages that query and change them.
#include <algorithm>
#include <cstring>

#include "controls/menu.h"
#include "display/utf8.h"

namespace plat::menu {
namespace {

// Holds each menu's items in its window's MenuData and answers the messages that insert, remove,
// query and change them. ItemMessage picks the operation. Apart from inserting and the calls that
// work by position or on the highlight, an item is found by id through FindItem, which can descend
// into submenu windows and reports which menu holds the match. Edits then act on that holder
// rather than on the window addressed. The highlight is kept as a position, so inserting and
// removing must shift it, while the default item is kept as an id, with 0 for none.
MRESULT Fail(ERRORID err) {
  SetLastError(err);
  return MRFROMLONG(FALSE);
}

// For messages where 0 is a real answer: an insert at the front returns position 0, so failure
// needs MIT_ERROR instead of FALSE.
MRESULT FailSigned(ERRORID err) {
  SetLastError(err);
  return MRFROMSLONG(MIT_ERROR);
}

// Pass the menu that holds the changed item, which after a search may be a submenu of the window
// that got the message.
void Changed(HWND hwnd) {
  Refit(hwnd);
  WinInvalidateRect(hwnd, nullptr, FALSE);
}

MRESULT Insert(HWND hwnd, MenuData& d, const MENUITEM* mi, const char* text) {
  if (FailpointHit("MM_INSERTITEM")) return MRFROMSLONG(MIT_ERROR);
  if (mi == nullptr) return FailSigned(PMERR_INVALID_PARAMETER);
  int count = static_cast<int>(d.items.size());
  int pos = mi->iPosition;
  // MIT_END is itself negative, so it must be tested before the check that refuses negative
  // positions. Positions past the end append: with 3 items, 7 becomes 3.
  if (pos == MIT_END || pos > count) {
    pos = count;
  } else if (pos < 0) {
    return FailSigned(PMERR_INVALID_PARAMETER);
  }
  Item item;
  item.id = mi->id;
  item.style = mi->afStyle;
  item.attr = mi->afAttribute;
  item.hItem = mi->hItem;
  item.sub = mi->hwndSubMenu;
  // Separators and bitmap items keep an empty text even when the caller passes one.
  if ((item.style & (MIS_SEPARATOR | MIS_BITMAP)) == 0 && text != nullptr) item.text = text;
  if ((item.style & MIS_SUBMENU) && item.sub == NULLHANDLE) {
    // A submenu item inserted without its window gets an empty one, to be filled later.
    item.sub = CreateSubmenu(hwnd, item.id);
    // Nothing has been inserted yet, so a failure here leaves the item list as it was.
    if (item.sub == NULLHANDLE) return MRFROMSLONG(MIT_MEMERROR);
  }
  d.items.insert(d.items.begin() + pos, std::move(item));
  // Keeps the highlight on the same item: with hilite 2, an insert at 1 makes it 3. No highlight
  // is -1, which is below any pos reached here.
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
  MenuData* d = Data(holder);
  // Moved out before the erase because the submenu handle is still needed further down.
  Item item = std::move(d->items[index]);
  d->items.erase(d->items.begin() + index);
  // Removing the highlighted item clears the highlight; removing one before it shifts it down, so
  // hilite 3 becomes 2 when index 1 goes.
  if (d->hilite == index) {
    d->hilite = -1;
  } else if (d->hilite > index) {
    --d->hilite;
  }
  if (d->defaultId == id) d->defaultId = 0;
  // Done whether or not the window is destroyed, and before DestroySubmenu, while the handle still
  // names a window.
  if (item.sub != NULLHANDLE) ForgetLevel(item.sub);
  if (destroy && item.sub != NULLHANDLE) DestroySubmenu(item.sub);
  Changed(holder);
  // TRUE rather than the count of remaining items: the program takes 0 for a failure.
  return MRFROMLONG(TRUE);
}

// The position comes from the caller because an Item does not store its own. The text is not part
// of a MENUITEM and has its own messages.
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
    // Climbs by the owner link, which CreateSubmenu sets to the menu above.
    HWND parentMenu = WinQueryWindow(holder, QW_OWNER);
    MenuData* pd = Data(parentMenu);
    if (pd == nullptr) break;
    // The parent's item is recognised by its submenu handle, as the holder's window is all that is
    // known here.
    auto it = std::find_if(pd->items.begin(), pd->items.end(),
                           [&](const Item& i) { return i.sub == holder; });
    if (it == pd->items.end()) break;
    if (it->attr & MIA_DISABLED) return false;
    holder = parentMenu;
  }
  return true;
}

}  // namespace

MenuData* Data(HWND hwnd) { return hwnd == NULLHANDLE ? nullptr : GetControl<MenuData>(hwnd); }

// Looks through this menu's own items first, then depth first through the submenus in item order,
// so an id used on both levels yields the upper one. Separators never match. `owner` and `index`
// may be null and are written only on a match. The pointer returned points into the holder's
// vector, so inserting or erasing there invalidates it.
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

// Returns the character after the first single '~', with A to Z lowered, or 0 for none. In "A~~~B"
// the pair at 1 and 2 is skipped, then the '~' at 3 gives 'b'. A '~' at the very end has nothing
// after it and makes none.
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

// The menu becomes both parent and owner of the new window; IsValid relies on the owner to find
// its way back up.
HWND CreateSubmenu(HWND menu, USHORT id) {
  return WinCreateWindow(menu, WC_MENU, nullptr, 0, 0, 0, 0, 0, menu, HWND_TOP, id, nullptr,
                         nullptr);
}

// The handle can come from a caller's MENUITEM or outlive its window, so it is checked first.
void DestroySubmenu(HWND sub) {
  if (WinIsWindow(NULLHANDLE, sub)) WinDestroyWindow(sub);
}

// `*handled` tells whether the message was dealt with, not whether it succeeded: a failed lookup
// still leaves it true.
MRESULT ItemMessage(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, bool* handled) {
  MenuData* d = Data(hwnd);
  *handled = d != nullptr;  // a window without menu data answers as any window would
  if (d == nullptr) return MRFROMLONG(0);
  const USHORT id = SHORT1FROMMP(mp1);
  // Meaningful only where mp1 packs an id and a flag. For MM_INSERTITEM mp1 is a pointer, and for
  // MM_QUERYITEMTEXT the high half is the buffer size, so that case always searches submenus.
  const bool search = SHORT2FROMMP(mp1) != 0;
  switch (msg) {
    case MM_INSERTITEM:
      return Insert(hwnd, *d, static_cast<const MENUITEM*>(PVOIDFROMMP(mp1)),
                    static_cast<const char*>(PVOIDFROMMP(mp2)));
    case MM_DELETEITEM:
      return Remove(hwnd, id, search, true, "MM_DELETEITEM");
    case MM_REMOVEITEM:
      return Remove(hwnd, id, search, false, "MM_REMOVEITEM");
    case MM_QUERYITEM: {
      if (FailpointHit("MM_QUERYITEM")) return MRFROMLONG(FALSE);
      auto* mi = static_cast<MENUITEM*>(PVOIDFROMMP(mp2));
      if (mi == nullptr) return Fail(PMERR_INVALID_PARAMETER);
      int index = -1;
      const Item* item = FindItem(hwnd, id, search, nullptr, &index);
      if (item == nullptr) return Fail(PMERR_INVALID_ITEM);
      Fill(mi, *item, index);
      return MRFROMLONG(TRUE);
    }
    case MM_SETITEM: {
      auto* mi = static_cast<const MENUITEM*>(PVOIDFROMMP(mp2));
      if (mi == nullptr) return Fail(PMERR_INVALID_PARAMETER);
      HWND holder = NULLHANDLE;
      // The id comes from the MENUITEM, with mp1 giving only the search flag. Position, id and
      // text stay as they are.
      Item* item = FindItem(hwnd, mi->id, search, &holder);
      if (item == nullptr) return Fail(PMERR_INVALID_ITEM);
      item->style = mi->afStyle;
      item->attr = mi->afAttribute;
      item->hItem = mi->hItem;
      // Replacing the submenu does not destroy the old window here.
      if (mi->hwndSubMenu != item->sub) {
        if (item->sub != NULLHANDLE) ForgetLevel(item->sub);
        item->sub = mi->hwndSubMenu;
      }
      Changed(holder);
      return MRFROMLONG(TRUE);
    }
    case MM_QUERYITEMCOUNT:
      return MRFROMLONG(d->items.size());
    case MM_ITEMPOSITIONFROMID: {
      int index = -1;
      if (FindItem(hwnd, id, false, nullptr, &index) == nullptr) return MRFROMSLONG(MIT_NONE);
      return MRFROMSLONG(index);
    }
    case MM_ITEMIDFROMPOSITION: {
      // Signed, so that 0xFFFF reads as -1 and is refused instead of indexing the vector.
      auto pos = static_cast<SHORT>(SHORT1FROMMP(mp1));
      if (pos < 0 || pos >= static_cast<int>(d->items.size()))
        return FailSigned(PMERR_INVALID_ITEM);
      return MRFROMLONG(d->items[pos].id);
    }
    case MM_QUERYITEMTEXTLENGTH: {
      const Item* item = FindItem(hwnd, id, true);
      if (item == nullptr) return FailSigned(PMERR_INVALID_ITEM);
      return MRFROMLONG(item->text.size());
    }
    case MM_QUERYITEMTEXT: {
      // mp1: MPFROM2SHORT(id, size of the buffer); answers the bytes copied, 0 when none.
      const Item* item = FindItem(hwnd, id, true);
      if (item == nullptr) {
        SetLastError(PMERR_INVALID_ITEM);
        return MRFROMLONG(0);
      }
      auto* buf = static_cast<char*>(PVOIDFROMMP(mp2));
      size_t cb = SHORT2FROMMP(mp1);
      if (buf == nullptr || cb == 0) return MRFROMLONG(0);
      // One byte is kept for the terminator: "Open" into a 3-byte buffer copies "Op" and answers
      // 2.
      size_t n = std::min(item->text.size(), cb - 1);
      std::memcpy(buf, item->text.data(), n);
      buf[n] = '\0';
      return MRFROMLONG(n);
    }
    case MM_SETITEMTEXT: {
      HWND holder = NULLHANDLE;
      Item* item = FindItem(hwnd, id, true, &holder);
      if (item == nullptr) return Fail(PMERR_INVALID_ITEM);
      const char* text = static_cast<const char*>(PVOIDFROMMP(mp2));
      item->text = text ? text : "";
      Changed(holder);
      return MRFROMLONG(TRUE);
    }
    case MM_QUERYITEMATTR: {
      const Item* item = FindItem(hwnd, id, search);
      if (item == nullptr) {
        // 0 is also the answer when none of the asked bits are set; the last error marks the
        // missing item.
        SetLastError(PMERR_INVALID_ITEM);
        return MRFROMLONG(0);
      }
      return MRFROMLONG(item->attr & SHORT1FROMMP(mp2));
    }
    case MM_SETITEMATTR: {
      // mp2: MPFROM2SHORT(mask, data)
      HWND holder = NULLHANDLE;
      Item* item = FindItem(hwnd, id, search, &holder);
      if (item == nullptr) return Fail(PMERR_INVALID_ITEM);
      USHORT mask = SHORT1FROMMP(mp2);
      // Only bits in the mask change: attr 6 with mask 3 and data 1 gives 4 | 1 = 5.
      item->attr = static_cast<USHORT>((item->attr & ~mask) | (SHORT2FROMMP(mp2) & mask));
      Changed(holder);
      return MRFROMLONG(TRUE);
    }
    case MM_ISITEMVALID:
      return MRFROMLONG(IsValid(hwnd, id) ? TRUE : FALSE);
    case MM_SETITEMHANDLE: {
      Item* item = FindItem(hwnd, id, false);
      if (item == nullptr) return Fail(PMERR_INVALID_ITEM);
      item->hItem = LONGFROMMP(mp2);
      return MRFROMLONG(TRUE);
    }
    case MM_SETDEFAULTITEMID: {
      // To the submenu: only its own items can be its default.
      if (FailpointHit("MM_SETDEFAULTITEMID")) return MRFROMLONG(FALSE);
      USHORT def = SHORT1FROMMP(mp1);
      if (FindItem(hwnd, def, false) == nullptr) return Fail(PMERR_INVALID_ITEM);
      d->defaultId = def;
      WinInvalidateRect(hwnd, nullptr, FALSE);
      return MRFROMLONG(TRUE);
    }
    case MM_QUERYDEFAULTITEMID:
      if (FailpointHit("MM_QUERYDEFAULTITEMID")) return MRFROMLONG(0);
      // An unset default answers 0 too, with the last error set.
      if (d->defaultId == 0) SetLastError(PMERR_INVALID_ITEM);
      return MRFROMLONG(d->defaultId);
    case MM_SELECTITEM: {
      int index = -1;
      if (FindItem(hwnd, id, false, nullptr, &index) == nullptr) return Fail(PMERR_INVALID_ITEM);
      // Stored as a position in this menu, which is why the lookup does not search submenus.
      d->hilite = index;
      WinInvalidateRect(hwnd, nullptr, FALSE);
      return MRFROMLONG(TRUE);
    }
    case MM_QUERYSELITEMID:
      if (d->hilite < 0 || d->hilite >= static_cast<int>(d->items.size())) {
        return MRFROMSLONG(MIT_NONE);
      }
      return MRFROMLONG(d->items[d->hilite].id);
    case MM_STARTMENUMODE:
      return MRFROMLONG(TRUE);
    case MM_ENDMENUMODE:
      Cancel(hwnd);
      return MRFROMLONG(TRUE);
    default:
      *handled = false;
      return MRFROMLONG(0);
  }
}

}  // namespace plat::menu
