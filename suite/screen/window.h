// Framed windows of the suite's libraries, opened and closed by a window handle.
//
// A handle is the text of the four coordinates of the saved rectangle as two-digit numbers (top,
// left, bottom, right) followed by the screen saved beneath it - the form the console library's
// `ZWIN` closes, so any window is closed by it whoever opened it, the last opened first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace suite {

// Draws a framed window with an optional title (display form) in the current colours, with a
// shadow when asked, and returns its handle. Coordinates are kept on the screen.
std::string openWindow(int top, int left, int bottom, int right, std::string_view title,
                       bool shadow = true);

// Restores the screen saved in a handle; a malformed handle is ignored.
void closeWindow(std::string_view handle);

// A message line holds at most this many characters; a window at most this many lines, so that
// a centred one leaves the status line (the bottom row, with its "press a key") in view.
inline constexpr size_t kMessageLineWidth = 74;
inline constexpr size_t kMessageLines = 21;

// The lines as a message window shows them: each longer than a message line wrapped at blanks
// (a word longer than a line cut into line-long parts), so that nothing of a message is lost;
// beyond the lines the screen holds, "...".
std::vector<std::string> wrappedMessageLines(const std::vector<std::string>& lines);

// A window sized and centred for message lines (display form), wrapped to fit, its lines drawn;
// the handle.
std::string openMessageWindow(const std::vector<std::string>& lines, std::string_view title,
                              int row = 0, int col = 0);

}  // namespace suite
