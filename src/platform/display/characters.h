// What the screen makes of a code point, from the Unicode character database (libutf8proc, so
// that the answers follow Unicode releases): its width (CellWidth, in surface.h), whether it is
// ever drawn as itself, and whether it joins the character before it in one cluster.
#pragma once

#include <string_view>

namespace plat {

// True when the display draws the code point as a visible placeholder wherever it stands: C0 and
// C1 controls and DEL, code points that are not characters (surrogates, values above U+10FFFF),
// unassigned code points and noncharacters, private-use characters, format characters, line
// and paragraph separators, and the default-ignorable characters (joiners, variation selectors,
// fillers), which show nothing and so could make two names look alike. The platform's stand-in
// for a backslash in a host name is drawn as "\", not as a placeholder. A combining mark is not
// one here: it is drawn with the character it follows, and as a placeholder only with none.
bool IsDrawnAsPlaceholder(char32_t cp);

// True when `cp` is drawn as part of the cluster of the character before it (`prev`): a
// combining mark (nonspacing, spacing or enclosing) that is no placeholder, with no grapheme
// cluster boundary between the two.
bool JoinsCluster(char32_t prev, char32_t cp);

// The one character a cluster (UTF-8, a character and its marks) composes to in normalization
// form C, or 0 when it has no precomposed form.
char32_t PrecomposedForm(std::string_view cluster);

}  // namespace plat
