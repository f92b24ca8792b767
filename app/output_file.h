// The files the viewer writes on request (a saved picture, a printed sheet): never a
// half file. The content goes to a temporary file beside the target; every write, the
// flush to disk and the close are checked, and only then is it renamed over the target
// in one step. On any failure the target stays as it was and the temporary file is gone.
#pragma once

#include <functional>
#include <string>

class QIODevice;

namespace qx {

// Calls write with the open temporary file, then puts it in place. Throws
// std::runtime_error naming file (UTF-8) when the target is a folder or no regular
// file (a named pipe or a device is refused before anything is written), when the
// temporary file cannot be made, when write fails (it may throw std::exception, or
// answer false with the reason in *why) or when a write or the close fails.
void WriteOutputFile(const std::string& file, const std::function<bool(QIODevice&, std::string* why)>& write);

}  // namespace qx
