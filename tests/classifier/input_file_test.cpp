/*
 * Checks how data files are opened and read, and how damage is put into words. Paths that cannot
 * serve as data files must raise a DataError carrying the kind of damage and the path, while a
 * regular file can be read whole up to a limit or in pieces at an offset. The last two tests need
 * no files: they turn damage entries into messages and sum up a load report with Russian plural
 * forms.
 */
#include "classifier/binary_io.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "temp_dir.h"

namespace qx {
namespace {

// What a reader is handed in place of a data file, and how it is refused: at once,
// without blocking and before reading, with the file named and the damage in words.
TEST(InputFile, RefusesEverythingButARegularFileWithinItsLimit) {
  test::TempDir dir;
  const std::string regular = dir.file("regular"), big = dir.file("big");
  // The temporary stream closes at the end of the statement, so all five bytes are in the file
  // before it is read.
  std::ofstream(regular) << "12345";
  { std::ofstream out(big); }
  // The cast keeps the shift in 64 bits; 2 << 30 is 2147483648, one more than a 32-bit int can
  // hold.
  std::filesystem::resize_file(big, std::uint64_t(2) << 30);  // sparse: nothing is written
  // Nobody writes to this pipe, so a plain blocking open for reading would hang here.
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);
  std::filesystem::create_directory(dir.file("folder"));
  int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sockPath = dir.file("sock");
  // Socket paths have a small fixed limit. The strict comparison leaves room for the terminating
  // zero, which the zeroed addr supplies; with a longer temporary path the socket checks are
  // skipped.
  const bool haveSocket = sockPath.size() < sizeof addr.sun_path;
  if (haveSocket) {
    std::copy(sockPath.begin(), sockPath.end(), addr.sun_path);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  }

  // The regular file has 5 bytes, so a limit of 4 refuses it. A path that goes on below a regular
  // file counts as not found, like an absent one.
  struct Case {
    std::string path;
    std::uint64_t limit;
    Damage damage;
    const char* words;
  } cases[] = {
      {dir.file("absent"), 100, Damage::NotFound, "файл не найден"},
      {dir.file("folder"), 100, Damage::IsDirectory, "это папка, а не файл"},
      {dir.file("fifo"), 100, Damage::NotRegular, "именованный канал"},
      {"/dev/zero", 100, Damage::NotRegular, "символьное устройство"},
      {big, 65535, Damage::TooLarge, "файл слишком велик: 2147483648 байт, предел 65535 байт"},
      {regular, 4, Damage::TooLarge, "5 байт, предел 4 байт"},
      {regular + "/below", 100, Damage::NotFound, "файл не найден"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto start = std::chrono::steady_clock::now();
    try {
      ReadWholeFile(c.path, c.limit);
      // Reached only if nothing was thrown; it records the failure and lets the remaining cases
      // run.
      ADD_FAILURE() << "read";
    } catch (const DataError& e) {
      EXPECT_EQ(e.damage(), c.damage);
      EXPECT_EQ(e.file(), c.path);
      EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
    }
    // Generous: what matters is that nothing waits for a writer or reads 2 GB.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
  if (haveSocket) {
    try {
      // The constructor alone must refuse the socket, before any read is asked for.
      InputFile f(sockPath);
      ADD_FAILURE() << "a socket opened";
    } catch (const DataError& e) {
      EXPECT_EQ(e.damage(), Damage::NotRegular);
      EXPECT_NE(std::string(e.what()).find("сокет"), std::string::npos) << e.what();
    }
  }
  ::close(sock);

  // Missing is the one failure TryReadWholeFile answers with false.
  std::vector<std::uint8_t> out;
  EXPECT_FALSE(TryReadWholeFile(dir.file("absent"), out, 100));
  EXPECT_THROW(TryReadWholeFile(dir.file("fifo"), out, 100), DataError);
  // The limit is inclusive: 5 bytes pass a limit of 5.
  EXPECT_TRUE(TryReadWholeFile(regular, out, 5));
  EXPECT_EQ(out.size(), 5u);
}

TEST(InputFile, ReadsAtOffsetsWithinTheFileOnly) {
  test::TempDir dir;
  const std::string path = dir.file("f");
  std::ofstream(path) << "abcdef";
  InputFile f(path);
  EXPECT_EQ(f.Size(), 6u);
  std::uint8_t buf[4] = {};
  // Offset 2 plus 4 bytes ends exactly at the size of 6, which is allowed; offset 3 would end at
  // 7.
  EXPECT_TRUE(f.ReadAt(2, buf, 4));
  EXPECT_EQ(std::string(buf, buf + 4), "cdef");
  EXPECT_FALSE(f.ReadAt(3, buf, 4));  // runs past the end
  EXPECT_FALSE(f.ReadAt(1u << 30, buf, 1));
}

TEST(DamageReport, MessageNamesFileRecordFieldAndDamage) {
  EXPECT_EQ(DescribeDamage(
                {"data/qx.A()", "объект 7", "DataOffset", Damage::PastEnd, "смещение 9", Loss::Object, 1}),
            "data/qx.A(): объект 7, поле DataOffset: выходит за конец файла: смещение 9");
  // Empty record, field and detail leave no trace in the message, not even their separators.
  EXPECT_EQ(DescribeDamage({"data/qx.2", {}, {}, Damage::NotFound, {}, Loss::File, 1}),
            "data/qx.2: файл не найден");
  // For Damage::Other the detail stands in place of the general wording instead of following it.
  EXPECT_EQ(DescribeDamage({"x", {}, "End", Damage::Other, "бывает", Loss::None, 1}), "x: поле End: бывает");
}

TEST(LoadReport, SummaryCountsWhatWasSkippedInRussianNumberForms) {
  TLoadReport r;
  EXPECT_TRUE(r.Empty());
  r.Add({"a", {}, {}, Damage::Overlap, {}, Loss::Object, 21});
  r.Add({"b", {}, {}, Damage::NotFound, {}, Loss::File, 1});
  r.Add({"c", {}, {}, Damage::Truncated, {}, Loss::Record, 3});
  r.Add({"c", {}, {}, Damage::Truncated, {}, Loss::Record, 9});
  // Entries with the same kind of loss are added up, 3 + 9 = 12 records. 21 takes the singular
  // form, whereas 11, 12 and 112 take the plural because their last two digits are in the teens.
  EXPECT_EQ(r.Summary(), "Пропущено: 21 объект, 1 файл, 12 записей");
  EXPECT_EQ(CountWord(2, "объект", "объекта", "объектов"), "2 объекта");
  EXPECT_EQ(CountWord(11, "объект", "объекта", "объектов"), "11 объектов");
  EXPECT_EQ(CountWord(112, "файл", "файла", "файлов"), "112 файлов");
  TLoadReport none;
  // This entry lost nothing, so there is no count to give and the summary falls back to a general
  // sentence.
  none.Add({"a", {}, {}, Damage::Overlap, {}, Loss::None, 1});
  EXPECT_EQ(none.Summary(), "Найдены повреждения данных");
}

}  // namespace
}  // namespace qx
