// The text-mode desktop: a display driver that draws the composed screen on the controlling
// terminal and turns the terminal's input bytes into key, mouse and resize events.
#pragma once

#include <memory>
#include <string>

#include "display/driver.h"

namespace plat {

// The driver on the controlling terminal (/dev/tty). The display service's default.
std::unique_ptr<DisplayDriver> MakeTerminalDriver();

// The same driver on another terminal device (a pty in tests). The device is opened, not
// inherited; standard error is left alone unless it is that very terminal.
std::unique_ptr<DisplayDriver> MakeTerminalDriverOn(const std::string& ttyPath);

// True when the user's locale (LC_ALL, else LC_CTYPE, else LANG, as setlocale would take it)
// has the UTF-8 character set. When it has not, the screen shows ASCII stand-ins for every other
// character.
bool LocaleIsUtf8();

}  // namespace plat
