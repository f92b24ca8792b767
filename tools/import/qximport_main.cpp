// qximport -o OUTDIR [--style STYLE.json] [--crs auto|EPSG:N] [--name NAME] [--max-sheet-objects N]
//          [--progress-lines] SOURCE...
// Builds a data set for the viewer from OpenStreetMap extracts and other GIS files.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "tools/import/errors.h"
#include "tools/import/importer.h"
#include "tools/import/input_check.h"
#include "tools/import/output.h"
#include "tools/import/source_reader.h"

namespace {

int Usage() {
  std::fprintf(
      stderr,
      "usage: qximport -o OUTDIR [--style STYLE.json] [--crs auto|EPSG:N] [--name NAME]\n"
      "                [--max-sheet-objects N] [--progress-lines] SOURCE...\n"
      "  OUTDIR: a new folder, an empty one, or a data set to replace (its other files stay)\n"
      "  SOURCE: anything GDAL reads as vector data (.osm.pbf, .osm, GeoPackage, Shapefile, GeoJSON,\n"
      "          FlatGeobuf); several are merged into one data set.\n"
      "  --style  the JSON file that maps source features to classes (default: the OpenStreetMap\n"
      "           style installed beside the program for OpenStreetMap sources; for others one\n"
      "           class per layer and kind of geometry)\n"
      "  --crs    auto (the UTM zone of the data's centre) or a projected system, such as EPSG:32637\n"
      "  --name   the map's name in its header (8 characters)\n"
      "  --max-sheet-objects N  cut the country into detail sheets once one sheet would hold more\n"
      "           than N objects (100..32767; default 32767, or when the data pass 16 MB)\n"
      "  --progress-lines  instead of progress bars, one line per stage's start, step and end on\n"
      "           standard error: qximport-progress, stage, fraction (0..1, -1 unknown), count,\n"
      "           unit, seconds, tab-separated\n");
  return 2;
}

std::atomic<int> gSignals{0};

// The first Ctrl+C asks the import to stop; a second one ends the program at once
// (a later run removes the work folder it leaves).
void OnSignal(int) {
  if (gSignals.fetch_add(1) >= 1) {
    static const char kMsg[] = "\nqximport: stopped\n";
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, kMsg, sizeof kMsg - 1);
    ::_exit(130);
  }
  qx::import::gStopRequested = true;
}

int Import(const qx::import::ImportOptions& o) {
  try {
    const qx::import::ImportSummary s = qx::import::RunImport(o);
    qx::import::PrintSummary(s, stdout);
    std::printf("Wrote %s\n", o.outDir.c_str());
    return 0;
  } catch (const qx::import::Interrupted&) {
    return 130;  // said by main, whichever thread notices first
  } catch (const qx::import::InputError& e) {
    std::fprintf(stderr, "\nqximport: %s\n", e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "\nqximport: %s\n", e.what());
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit (ulimit -f) then fails the write that passes it, which names the
  // file, instead of ending the program without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  qx::import::ImportOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    if (a == "-o" || a == "--output") {
      if (!value(o.outDir)) return Usage();
    } else if (a == "--style") {
      if (!value(o.stylePath)) return Usage();
    } else if (a == "--crs") {
      if (!value(o.crs)) return Usage();
    } else if (a == "--name") {
      if (!value(o.name)) return Usage();
    } else if (a == "--max-sheet-objects") {
      std::string n;
      if (!value(n) || n.empty() || n.find_first_not_of("0123456789") != std::string::npos || n.size() > 5 ||
          std::stoul(n) < 100 || std::stoul(n) > std::size_t(qx::kMaxObjects))
        return Usage();
      o.sheetObjects = std::stoul(n);
    } else if (a == "--progress-lines") {
      o.progressLines = true;
    } else if (a == "-h" || a == "--help") {
      Usage();
      return 0;
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      std::fprintf(stderr, "qximport: unknown option %s\n", a.c_str());
      return Usage();
    } else {
      o.sources.push_back(a);
    }
  }
  if (o.outDir.empty() || o.sources.empty()) return Usage();
  // A named pipe or a device is refused before GDAL looks into it to choose the style.
  try {
    for (const std::string& source : o.sources) qx::import::CheckSourcePath(source);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qximport: %s\n", e.what());
    return 2;
  }
  const bool osm = std::any_of(o.sources.begin(), o.sources.end(), qx::import::IsOsmSource);
  if (o.stylePath.empty() && osm) {
    o.stylePath = qx::import::FindDefaultStyle(argv[0]);
    if (o.stylePath.empty()) {
      std::fprintf(stderr,
                   "qximport: the default style %s is not beside the program; give one with --style\n",
                   qx::import::kDefaultStyleName);
      return 2;
    }
  }
  o.progress = stderr;
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  // Signals go to this thread only, so that none interrupts a system call of GDAL's.
  sigset_t stops, before;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stops, &before);
  // The import runs on a thread of its own: GDAL may read for seconds between two
  // checks of the stop request, and Ctrl+C is answered here at once instead.
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  int status = 1;
  std::thread worker;
  try {
    worker = std::thread([&] {
      const int st = Import(o);
      std::lock_guard lock(m);
      status = st;
      done = true;
      cv.notify_one();
    });
  } catch (const std::system_error&) {
    // No thread to spare: the import runs here, and Ctrl+C is seen at its next check.
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    status = Import(o);
    if (status == 130)
      std::fprintf(stderr, "\nqximport: interrupted; %s is left as it was\n", o.outDir.c_str());
    return status;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  auto interrupted = [&] {
    std::fprintf(stderr, "\nqximport: interrupted; %s is left as it was\n", o.outDir.c_str());
    std::fflush(nullptr);
  };
  std::unique_lock lock(m);
  while (!done) {
    cv.wait_for(lock, std::chrono::milliseconds(20));
    if (done || !qx::import::gStopRequested) continue;
    lock.unlock();
    if (qx::import::AbandonWorkFolder()) {
      interrupted();
      ::_exit(130);  // the import thread may be inside GDAL: it is not waited for
    }
    lock.lock();  // the new set is in place already: let the import finish
    cv.wait(lock, [&] { return done; });
  }
  lock.unlock();
  worker.join();
  if (status == 130) interrupted();
  return status;
}
