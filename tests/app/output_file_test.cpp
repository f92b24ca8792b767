#include "app/output_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include <QIODevice>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "file_size_limit.h"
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
  // Small enough to wait in a buffer until the flush: the flush is where it fails.
  auto smallWrite = [](QIODevice& out, std::string*) {
    const std::string block(1000, 'x');
    return out.write(block.data(), qint64(block.size())) == qint64(block.size());
  };
  // A writer that gives up on its own after the disk refused it, and says it did well.
  auto carriesOn = [](QIODevice& out, std::string*) {
    const std::string block(30000, 'x');
    out.write(block.data(), qint64(block.size()));
    return true;
  };
  auto stopsEarly = [](QIODevice& out, std::string*) { return out.write("%PDF-1.4\n", 9) == 9; };
  struct Case {
    const char* what;
    std::string target;
    std::function<bool(QIODevice&, std::string*)> write;
    const char* says;          // part of the message
    rlim_t fileSizeLimit = 0;  // a disk that is full past this many bytes
    const char* trailer = "";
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
      {"a disk that fills up within one write", existing.string(), carriesOn, "записано 20000 байт из 30000",
       20000},
      {"a disk that cannot take what waited in the buffer", existing.string(), smallWrite,
       "не удалось записать", 100},
      {"a writer that stops before its end", existing.string(), stopsEarly, "не дописан", 0, "%%EOF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.target.rfind(readOnly.string(), 0) == 0 && ::geteuid() == 0) {
      std::cout << "skipped (root writes anywhere): " << c.what << "\n";
      continue;
    }
    std::ofstream(existing) << "the earlier picture";
    const std::vector<std::string> before = Names(dir.path());
    {
      const test::TFileSizeLimit limit(c.fileSizeLimit ? c.fileSizeLimit : RLIM_INFINITY);
      ASSERT_TRUE(limit.Active());
      try {
        WriteOutputFile(c.target, c.write, c.trailer);
        ADD_FAILURE() << "no error";
      } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        EXPECT_NE(message.find(c.target), std::string::npos) << message;
      }
    }
    EXPECT_EQ(Names(dir.path()), before);
    EXPECT_TRUE(Names(readOnly).empty());
    EXPECT_EQ(Contents(existing), "the earlier picture");
  }
  struct stat st {};
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe is not replaced by a file";
  fs::permissions(readOnly, fs::perms::owner_all);
}

// A small PDF as Qt writes one: a page with a line on it.
std::string QtPdf(const fs::path& file) {
  {
    QPdfWriter pdf(QString::fromStdString(file.string()));
    pdf.setPageSize(QPageSize(QPageSize::A6));
    QPainter painter(&pdf);
    painter.drawLine(0, 0, 500, 700);
    painter.drawText(100, 100, QStringLiteral("Карта"));
  }
  return Contents(file);
}

void Put(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(OutputFile, APdfIsWholeOnlyToItsLastByte) {
  test::TempDir dir;
  const fs::path file = dir.path() / "sheet.pdf";
  const std::string whole = QtPdf(file);
  ASSERT_GT(whole.size(), 200u);
  EXPECT_EQ(PdfFileProblem(file.string()), "");
  const std::size_t table = whole.rfind("\nxref\n") + 1;
  ASSERT_GT(table, 0u);
  struct Case {
    const char* what;
    std::string bytes;
    const char* says;
  };
  const Case cases[] = {
      {"empty", "", "0 байт"},
      {"no PDF", std::string(300, 'x'), "не PDF"},
      {"cut in the middle", whole.substr(0, whole.size() / 2), "%%EOF"},
      {"cut in its last line", whole.substr(0, whole.size() - 3), "%%EOF"},
      // Bytes lost in the middle and the end written after all: the table has moved.
      {"a hole before the table", whole.substr(0, table - 40) + whole.substr(table - 20),
       "не на своём месте"},
      {"the table past the end", whole.substr(0, 16) + whole.substr(table), "вне файла"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put(file, c.bytes);
    const std::string problem = PdfFileProblem(file.string());
    EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
  }
  // Blanks after the end are a whole file still.
  Put(file, whole + "\r\n");
  EXPECT_EQ(PdfFileProblem(file.string()), "");
}

// A file that Qt's printer writes itself, at the temporary path it is given.
TEST(OutputFile, AStagedFileTakesTheTargetsPlaceOnlyWhenWhole) {
  test::TempDir dir;
  const fs::path target = dir.path() / "sheet.pdf";
  const std::string pdf = QtPdf(dir.path() / "made.pdf");
  fs::remove(dir.path() / "made.pdf");

  // Over an older file, which lends its permissions.
  Put(target, "the earlier sheet");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  {
    TStagedOutputFile staged(target.string());
    EXPECT_EQ(staged.Target(), target.string());
    EXPECT_EQ(fs::path(staged.Temporary()).parent_path(), dir.path());
    Put(staged.Temporary(), pdf);
    staged.Commit(PdfFileProblem);
  }
  EXPECT_EQ(Contents(target), pdf);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"sheet.pdf"});

  struct Case {
    const char* what;
    std::function<void(const std::string& temporary)> write;
    const char* says;          // "": no commit at all
    rlim_t fileSizeLimit = 0;  // a disk that is full past this many bytes
  };
  const Case cases[] = {
      {"a job that wrote nothing", [](const std::string&) {}, "пустым"},
      {"a job cut short", [&](const std::string& t) { Put(t, pdf.substr(0, pdf.size() / 2)); }, "%%EOF"},
      {"a job on a disk that fills up", [&](const std::string& t) { Put(t, pdf); }, "%%EOF",
       rlim_t(pdf.size() / 2)},
      {"a job that failed", [&](const std::string& t) { Put(t, pdf); }, ""},
      {"a temporary file that went", [](const std::string& t) { fs::remove(t); }, "пропал"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put(target, "the earlier sheet");
    try {
      TStagedOutputFile staged(target.string());
      {
        const test::TFileSizeLimit limit(c.fileSizeLimit ? c.fileSizeLimit : RLIM_INFINITY);
        c.write(staged.Temporary());
      }
      if (*c.says) {
        staged.Commit(PdfFileProblem);
        ADD_FAILURE() << "no error";
      }
    } catch (const std::runtime_error& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(c.says), std::string::npos) << message;
      EXPECT_EQ(message.rfind(target.string() + ": ", 0), 0u) << message;
    }
    EXPECT_EQ(Contents(target), "the earlier sheet");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"sheet.pdf"});
  }

  // A target that cannot be one is refused before the job starts.
  const fs::path folder = dir.path() / "folder";
  fs::create_directory(folder);
  for (const fs::path& bad : {folder, dir.path() / "no" / "x.pdf", fs::path("/dev/null")}) {
    SCOPED_TRACE(bad.string());
    try {
      TStagedOutputFile staged(bad.string());
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()).rfind(bad.string() + ": ", 0), 0u) << e.what();
    }
  }
  EXPECT_TRUE(fs::is_empty(folder));
}

}  // namespace
}  // namespace qx
