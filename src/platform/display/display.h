// The display service: owns the driver and the display thread, composes the visible windows
// into the screen and hands it to the driver, and feeds the driver's input to the window core.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "display/driver.h"
#include "display/surface.h"

namespace plat::display {

// Chooses the driver the next Start() uses. Default: the terminal driver. The test desktop
// installs a headless one.
using DriverFactory = std::function<std::unique_ptr<DisplayDriver>()>;
void SetDriverFactory(DriverFactory factory);

// Opens the driver and starts the display thread. False (with one plain line on standard error
// saying why) when the screen cannot be had; the terminal is then left as it was. The start is
// answered as a key is: for its first 50 ms frames follow changes at the quick pace.
bool Start();
// The first frame after Start waits until the windows on the screen have all painted, at most
// one frame's time (20 ms by default): the first frame shows the first window. Tests lengthen the
// wait, so that a slow machine does not decide what they see. Takes effect at the next Start.
void SetFirstFrameWait(std::chrono::milliseconds wait);
// Stops the display thread and closes the driver. Safe to call when not started.
void Stop();
bool Running();

// The desktop's size in cells: the terminal's, at most kMaxScreenCols x kMaxScreenRows.
int Cols();
int Rows();
// The screen's size changed (a Resize input event): Cols()/Rows() answer the new size from now on
// and the screen is composed again.
void SetSize(int cols, int rows);

// Something on the screen changed: the display thread composes and presents soon (frames are
// 20 ms apart while changes keep coming).
void MarkDirty();

// Any thread: when the display's next frame is due on its cadence (frames 20 ms apart while
// changes keep coming; a time already past after a quiet spell, when the next change goes out at
// once). Nothing when the display is not running.
std::optional<std::chrono::steady_clock::time_point> NextFrameTime();

// Composes the visible windows into a screen-sized surface now (on the calling thread).
Surface Compose();

// Waits until every change marked before the call has been presented by the display thread;
// false on time-out. True at once when the display is not running.
bool WaitPresented(int timeoutMs);

// Sound through the driver. Callable from any thread: the request is handed to the display
// thread, and the call returns once the driver has taken it (so a test sees it recorded). Dropped
// when the display is not running.
void Beep(ULONG freq, ULONG ms);
void Alarm(ULONG type);

}  // namespace plat::display
