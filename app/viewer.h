// What the viewer does once its arguments are known: the window, or one of the
// headless commands (render the main view into a picture, identify what lies under a
// pixel of it). A QApplication must exist.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace qx {

class TQXForm;

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // start-up or output failed
inline constexpr int kExitUsage = 2;    // bad arguments

// Paints the whole main view now and saves its picture as PNG. Throws
// std::runtime_error naming the file when it cannot be written.
void RenderMainView(TQXForm& form, const std::string& file);

// Runs object location at pixel (column, row) of the main view as a click there
// would; answers the description lines (CP1251) of every found object, nearest first.
std::vector<std::vector<std::string>> IdentifyAt(TQXForm& form, int column, int row);

// Types text (UTF-8) into the city page's name field key by key and presses Enter, as
// a user would: the best-matching settlement is shown. Answers the chosen name (UTF-8),
// or nullopt when the text matches no name (the page has then selected its first row,
// and nothing is shown).
std::optional<std::string> ShowCity(TQXForm& form, const std::string& text);

// The descriptions in UTF-8, one line each, an empty line between two objects.
std::string FormatDescriptions(const std::vector<std::vector<std::string>>& objects);

// Starts the viewer for the parsed command line; the exit status.
int RunViewer(const TCommandLine& line, const char* argv0);

}  // namespace qx
