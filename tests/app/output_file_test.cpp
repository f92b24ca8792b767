#include "app/output_file.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include <QIODevice>

#include "temp_dir.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The names in a folder: a failed write must leave no temporary file behind.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool WriteText(QIODevice& out, std::string*) { return out.write("new content", 11) == 11; }

TEST(OutputFile, IsWrittenWholeInPlaceOfTheOldOne) {
  test::TempDir dir;
  const fs::path target = dir.path() / "picture.png";
  for (const char* before : {"", "old content that is longer"}) {
    SCOPED_TRACE(*before ? "over an older file" : "a new file");
    if (*before) std::ofstream(target) << before;
    WriteOutputFile(target.string(), WriteText);
    EXPECT_EQ(Contents(target), "new content");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"picture.png"});
  }
  // A new file is as any other file the user makes, not private like a temporary one.
  fs::remove(target);
  const mode_t mask = ::umask(022);
  WriteOutputFile(target.string(), WriteText);
  ::umask(mask);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

TEST(OutputFile, FailuresNameTheFileAndLeaveNothingHalfWritten) {
  test::TempDir dir;
  const fs::path folder = dir.path() / "folder";
  fs::create_directory(folder);
  const fs::path fifo = dir.path() / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const fs::path existing = dir.path() / "kept.png";
  const fs::path readOnly = dir.path() / "read-only";
  fs::create_directory(readOnly);
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);

  auto fails = [](QIODevice&, std::string* why) {
    *why = "кодировщик отказал";
    return false;
  };
  auto throws = [](QIODevice& out, std::string*) -> bool {
    out.write("half", 4);
    throw std::runtime_error("сбой посреди записи");
  };
  auto bigWrite = [](QIODevice& out, std::string*) {
    const std::string block(1 << 16, 'x');
    for (int i = 0; i < 4; ++i) out.write(block.data(), qint64(block.size()));
    return true;
  };
  struct Case {
    const char* what;
    std::string target;
    std::function<bool(QIODevice&, std::string*)> write;
    const char* says;          // part of the message
    rlim_t fileSizeLimit = 0;  // a disk that is full past this many bytes
  };
  const Case cases[] = {
      {"a named pipe", fifo.string(), WriteText, "именованный канал"},
      {"a device", "/dev/full", bigWrite, "символьное устройство"},
      {"a folder", folder.string(), WriteText, "папка"},
      {"a folder that is not there", (dir.path() / "no/such/x.pdf").string(), WriteText,
       "не удалось создать"},
      {"a folder without write permission", (readOnly / "x.pdf").string(), WriteText, "не удалось создать"},
      {"a writer that gives up", existing.string(), fails, "кодировщик отказал"},
      {"a writer that throws", existing.string(), throws, "сбой посреди записи"},
      {"a disk that fills up", existing.string(), bigWrite, "не удалось записать", 100000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.target.rfind(readOnly.string(), 0) == 0 && ::geteuid() == 0) {
      std::cout << "skipped (root writes anywhere): " << c.what << "\n";
      continue;
    }
    std::ofstream(existing) << "the earlier picture";
    const std::vector<std::string> before = Names(dir.path());
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    if (c.fileSizeLimit) {
      // Past the limit a write fails as on a full disk (and raises no signal).
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit small = saved;
      small.rlim_cur = c.fileSizeLimit;
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    try {
      WriteOutputFile(c.target, c.write);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(c.says), std::string::npos) << message;
      EXPECT_NE(message.find(c.target), std::string::npos) << message;
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(Names(dir.path()), before);
    EXPECT_TRUE(Names(readOnly).empty());
    EXPECT_EQ(Contents(existing), "the earlier picture");
  }
  struct stat st {};
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe is not replaced by a file";
  fs::permissions(readOnly, fs::perms::owner_all);
}

}  // namespace
}  // namespace qx
