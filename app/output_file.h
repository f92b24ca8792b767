// The files the viewer writes on request (a saved picture, a printed sheet): never a
// half file. The content goes to a temporary file beside the target; every write, the
// flush to disk and the close are checked, and only then is it renamed over the target
// in one step. On any failure the target stays as it was and the temporary file is gone.
#pragma once

#include <functional>
#include <string>
#include <string_view>

class QIODevice;

namespace qx {

// Calls write with the open temporary file, then puts it in place. Throws
// std::runtime_error naming file (UTF-8) when the target is a folder or no regular
// file (a named pipe or a device is refused before anything is written), when the
// temporary file cannot be made, when write fails (it may throw std::exception, or
// answer false with the reason in *why), when a write is cut short (a full disk, a
// file-size limit), when the flush or the close fails, or when trailer is given and
// the content does not end with it (blanks after it allowed): a writer that stopped
// early.
void WriteOutputFile(const std::string& file, const std::function<bool(QIODevice&, std::string* why)>& write,
                     std::string_view trailer = {});

// A file that a writer of its own makes at a path it is given (Qt's printer writes its
// PDF itself): the writer gets a temporary path beside the target, and Commit checks
// what it left there before it takes the target's place. Without Commit (a failed job,
// an exception) the temporary file is removed and the target stays as it was.
class TStagedOutputFile {
public:
  // Checks the target as WriteOutputFile does and makes the temporary file, empty, with
  // the permissions a new file gets. Throws std::runtime_error naming file.
  explicit TStagedOutputFile(std::string file);
  ~TStagedOutputFile();
  TStagedOutputFile(const TStagedOutputFile&) = delete;
  TStagedOutputFile& operator=(const TStagedOutputFile&) = delete;

  const std::string& Target() const { return target_; }
  const std::string& Temporary() const { return temporary_; }

  // Checks that the temporary file is not empty and that complete (given its path)
  // answers "" rather than what is wrong, brings it to disk and renames it over the
  // target, which keeps its permissions. Throws std::runtime_error naming the target;
  // the temporary file is gone then.
  void Commit(const std::function<std::string(const std::string& path)>& complete = {});

private:
  std::string target_;
  std::string temporary_;  // "" once committed
};

// "" when the file at path is a PDF written to its end: it starts with "%PDF-", ends
// with "%%EOF", and the cross-reference table its trailer points to is where it says.
// Else what is wrong with it.
std::string PdfFileProblem(const std::string& path);

}  // namespace qx
