/*
 * Converts between a credit file's bytes and a list of credit strings. Reading cleans and splits
 * the bytes line by line, and writing puts the strings back with line ends.
 */
#include "mapdata/credit_file.h"

#include <algorithm>
#include <cstdint>

#include "classifier/binary_io.h"

namespace qx {

std::vector<std::string> ReadCreditFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (!TryReadWholeFile(path, bytes, kMaxCreditFileBytes)) return {};
  std::vector<std::string> credits;
  std::string line;
  auto finish = [&] {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    // An empty or blank line finds no start and adds nothing, which also absorbs the second half
    // of a CR LF pair.
    const auto start = line.find_first_not_of(' ');
    if (start != std::string::npos &&
        std::find(credits.begin(), credits.end(), line.substr(start)) == credits.end())
      credits.push_back(line.substr(start));
    line.clear();
  };
  for (std::uint8_t b : bytes) {
    if (b == '\n' || b == '\r') {
      finish();
    } else {
      // Tabs and other control characters become spaces before the trimming, so they vanish at the
      // ends of a line.
      line += b < 0x20 || b == 0x7F ? ' ' : char(b);
    }
  }
  // Takes in a last line that has no line end.
  finish();
  return credits;
}

std::string CreditLine(const std::vector<std::string>& credits) {
  std::string out;
  for (const std::string& c : credits) out += (out.empty() ? "" : "; ") + c;
  return out;
}

void WriteCreditFile(const std::string& path, const std::vector<std::string>& credits) {
  std::string text;
  for (const std::string& c : credits) text += c + "\r\n";
  WriteWholeFile(
      path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace qx
