// Little-endian byte access shared by every reader and writer of the data files.
// Readers never index a buffer directly: they go through ByteCursor, which checks
// that the bytes are there and throws DataError naming the file, offset and field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "classifier/data_error.h"

namespace qx {

class ByteCursor {
public:
  ByteCursor(std::span<const std::uint8_t> data, std::string file = {})
      : data_(data), file_(std::move(file)) {}

  std::size_t pos() const { return pos_; }
  std::size_t size() const { return data_.size(); }
  std::size_t remaining() const { return data_.size() - pos_; }
  bool has(std::size_t n) const { return n <= remaining(); }

  void seek(std::size_t pos, const char* field) {
    if (pos > data_.size()) fail(field, pos);
    pos_ = pos;
  }
  void skip(std::size_t n, const char* field) {
    need(n, field);
    pos_ += n;
  }
  std::uint8_t u8(const char* field) {
    need(1, field);
    return data_[pos_++];
  }
  std::uint16_t u16(const char* field) {
    need(2, field);
    std::uint16_t v = std::uint16_t(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  std::int16_t i16(const char* field) { return std::int16_t(u16(field)); }
  std::span<const std::uint8_t> bytes(std::size_t n, const char* field) {
    need(n, field);
    auto s = data_.subspan(pos_, n);
    pos_ += n;
    return s;
  }

  [[noreturn]] void fail(const char* field, std::size_t at) const {
    throw DataError(DamageReport{
        file_,
        {},
        field,
        Damage::PastEnd,
        "смещение " + std::to_string(at) + ", в данных " + std::to_string(data_.size()) + " байт"});
  }

private:
  void need(std::size_t n, const char* field) const {
    if (!has(n)) fail(field, pos_);
  }

  std::span<const std::uint8_t> data_;
  std::string file_;
  std::size_t pos_ = 0;
};

// Unchecked fixed-offset readers for buffers whose size the caller has checked.
inline std::uint16_t GetU16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
inline std::int16_t GetI16(const std::uint8_t* p) { return std::int16_t(GetU16(p)); }
inline void PutU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
}
inline void PutI16(std::uint8_t* p, std::int16_t v) { PutU16(p, std::uint16_t(v)); }

// Appending writer used by the file writers and by test fixtures.
class ByteWriter {
public:
  void u8(std::uint8_t v) { buf_.push_back(v); }
  void u16(std::uint16_t v) {
    buf_.push_back(std::uint8_t(v));
    buf_.push_back(std::uint8_t(v >> 8));
  }
  void i16(std::int16_t v) { u16(std::uint16_t(v)); }
  void bytes(const void* p, std::size_t n) {
    auto b = static_cast<const std::uint8_t*>(p);
    buf_.insert(buf_.end(), b, b + n);
  }
  // A fixed-width text field: the characters, cut or NUL-padded to width.
  void text(const std::string& s, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) u8(i < s.size() ? std::uint8_t(s[i]) : 0);
  }
  void zeros(std::size_t n) { buf_.insert(buf_.end(), n, 0); }
  std::size_t size() const { return buf_.size(); }
  std::vector<std::uint8_t>& data() { return buf_; }
  const std::vector<std::uint8_t>& data() const { return buf_; }

private:
  std::vector<std::uint8_t> buf_;
};

// What a file that is not a regular one is, for messages ("именованный канал"), from
// its st_mode.
const char* SpecialFileKind(unsigned mode);

// Input files. Every data file is opened without blocking (a named pipe cannot hold
// the open), checked on the open descriptor to be a regular file, and refused before
// anything is allocated when it is larger than its format can address.
class InputFile {
public:
  // Throws DataError: NotFound, IsDirectory, NotRegular (naming what it is),
  // NoPermission or ReadError.
  explicit InputFile(const std::string& path);
  ~InputFile();
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const std::string& Path() const { return path_; }
  std::uint64_t Size() const { return size_; }
  // Throws DataError (TooLarge, naming the size and the limit) when Size() > maxBytes.
  void CheckLimit(std::uint64_t maxBytes) const;
  // Reads n bytes at offset; false when the file ends first or the read fails.
  bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t n) const;
  // The whole file as its size was at opening (less when it has shrunk since).
  std::vector<std::uint8_t> ReadAll() const;

private:
  std::string path_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// No data file of this program comes near this: the default for callers that read
// files they wrote themselves (tests, tools).
inline constexpr std::uint64_t kAnyFileLimit = std::uint64_t(1) << 28;

// The whole file, refused (DataError) when missing, unusable or over maxBytes.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path, std::uint64_t maxBytes = kAnyFileLimit);
// Returns false (out empty) when the file does not exist; throws DataError for every
// other failure, an oversized file included.
bool TryReadWholeFile(const std::string& path, std::vector<std::uint8_t>& out,
                      std::uint64_t maxBytes = kAnyFileLimit);
void WriteWholeFile(const std::string& path, std::span<const std::uint8_t> data);

}  // namespace qx
