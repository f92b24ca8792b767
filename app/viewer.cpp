#include "app/viewer.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>

#include <QApplication>
#include <QFileDevice>
#include <QImage>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QTimer>

#include "app/about_box.h"
#include "app/caption_report.h"
#include "app/city_page.h"
#include "app/coordinate_goto.h"
#include "app/data_folder.h"
#include "app/find_command.h"
#include "app/import_flow.h"
#include "app/main_window.h"
#include "app/map_credit.h"
#include "app/name_show.h"
#include "app/output_file.h"
#include "app/png_writer.h"
#include "app/sheet_print.h"
#include "app/view_scale_bar.h"
#include "app/viewer_settings.h"
#include "classifier/cp1251.h"
#include "control/degree_text.h"
#include "control/map_control.h"
#include "render/name_lookup.h"
#include "tabs/tab_book.h"
#include "view/map_view.h"

namespace qx {

namespace {

// The view's picture with the credit line and the scale bar of its corners, as the
// window shows them.
QImage SavePicture(TMapView& view, const QString& credit, const std::string& file) {
  QImage picture = view.Surface().Image();
  if (const QSize unmet = view.Surface().UnmetSize(); picture.isNull() && !unmet.isEmpty())
    throw std::runtime_error(file + ": " + NoRoomForPicture(unmet));
  if (picture.isNull()) throw std::runtime_error(file + ": у окна карты нет рисунка для сохранения");
  PaintCornerCredit(picture, credit);
  if (view.ScaleValid && view.Scale > 0)
    PaintCornerScaleBar(picture, 1 / view.Scale, view.Surface().DeviceScale());
  const std::vector<unsigned char> png = EncodePng(picture);
  WriteOutputFile(file, [&png](QIODevice& out, std::string* why) {
    if (out.write(reinterpret_cast<const char*>(png.data()), qint64(png.size())) == qint64(png.size()))
      return true;
    *why = "не удалось записать рисунок: " + out.errorString().toStdString();
    return false;
  });
  return picture;
}

}  // namespace

void RenderMainView(TQXForm& form, const std::string& file) {
  TMapView& view = form.MainMapView();
  view.Redraw();
  SavePicture(view, form.CreditLine() ? form.CreditLine()->Text() : QString(), file);
}

std::vector<std::vector<std::string>> IdentifyAt(TQXForm& form, int column, int row) {
  TMapControl& control = form.MainMapControl();
  // The pointer comes to the pixel and stays: the click locates at the cursor point.
  control.ViewMouseMove(0, column, row);
  control.LocateObjects();
  std::vector<std::vector<std::string>> objects;
  const int count = int(control.FoundList.size());
  for (int n = 0; n < count; ++n) {
    control.SelectFound(n);
    if (control.FoundIndex() != n) continue;
    objects.push_back(control.FoundText());
  }
  return objects;
}

std::optional<std::string> ShowCity(TQXForm& form, const std::string& text) {
  TVornTabbedNotebook& book = *form.Notebook1();
  book.SetPageIndex(1);
  TCityPage& page = *form.CityPage1();
  QLineEdit* edit = page.CityName();
  edit->clear();
  // Typed key by key, so the search runs after every character as it does for a user.
  for (const QChar ch : QString::fromUtf8(text)) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QCoreApplication::sendEvent(edit, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
    QCoreApplication::sendEvent(edit, &release);
  }
  if (page.MatchedRow() < 0) return std::nullopt;
  const std::string chosen = page.ShownNameAt(page.SelectedRow()).toStdString();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QCoreApplication::sendEvent(edit, &enter);
  QKeyEvent enterUp(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QCoreApplication::sendEvent(edit, &enterUp);
  return chosen;
}

std::string FormatDescriptions(const std::vector<std::vector<std::string>>& objects) {
  std::string out;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    if (i > 0) out += '\n';
    for (const std::string& line : objects[i]) {
      out += IsUtf8Line(line) ? line.substr(1) : Cp1251ToUtf8(line);
      out += '\n';
    }
  }
  return out;
}

namespace {

void Complain(const std::string& message) { std::fprintf(stderr, "qxview: %s\n", message.c_str()); }

// --goto: the view that is to be shown, centred on the point; it is the start area, so
// that the shown window keeps it. Throws why not.
void StartAtDegrees(TQXForm& form, TLatLon p) {
  const std::string why = CentreOnDegrees(form.MainMapControl(), form.Startup().Geo(), p, false);
  if (!why.empty()) throw std::runtime_error("--goto: " + why);
  const TMapView& v = form.MainMapView();
  form.SetStartArea(v.NorthMin, v.EastMin, v.NorthMax, v.EastMax);
}

// A notice on standard error: the summary, then one line per report.
void ComplainAbout(const TLoadReport& report, const std::string& programDir) {
  if (report.Empty()) return;
  Complain(LoadNoticeText(report, programDir));
  // The first reports; qxinfo lists them all.
  constexpr std::size_t kShown = 20;
  for (std::size_t i = 0; i < report.Reports.size() && i < kShown; ++i)
    Complain("  " + DescribeDamage(report.Reports[i]));
  if (report.Reports.size() > kShown)
    Complain("  ... и ещё " + std::to_string(report.Reports.size() - kShown));
}

// What start-up went on without.
void ComplainAboutSkipped(const TStartup& startup) {
  ComplainAbout(startup.LoadReport(), startup.ProgramDir());
}

// What the command's views found damaged opening detail sheets since the last time asked.
void ComplainAboutOpenedSheets(TStartup& startup) {
  ComplainAbout(startup.SheetOpenReports().Take(), startup.ProgramDir());
}

int RunHeadlessSteps(TQXForm& form, const TCommandLine& line) {
  if (line.City) {
    const std::optional<std::string> chosen = ShowCity(form, *line.City);
    if (!chosen) {
      Complain("--city «" + *line.City + "»: нет такого населённого пункта, ни одно название не подходит");
      return kExitFailure;
    }
    const std::string name = *chosen + "\n";
    std::fwrite(name.data(), 1, name.size(), stdout);
    std::fflush(stdout);
  }
  if (line.Find) {
    const TNameSearch* search = form.Startup().NameSearch();
    if (!search) {
      Complain("--find «" + *line.Find + "»: " +
               (form.Startup().NamesDamaged() ? "указатель имён повреждён, поиск невозможен"
                                              : "в этих данных нет указателя имён"));
      return kExitFailure;
    }
    std::vector<std::uint32_t> entries;
    const std::vector<std::string> found = FindLines(*search, *line.Find, form.MainMapView(), &entries);
    if (found.empty()) {
      Complain("--find «" + *line.Find + "»: ничего не найдено");
      return kExitFailure;
    }
    for (const std::string& f : found) std::printf("%s\n", f.c_str());
    std::fflush(stdout);
    ShowNameEntry(form.MainMapControl(), search->Index(), entries.front());
  }
  TMapView& view = form.MainMapView();
  if (line.Identify && (line.Identify->Column >= view.Width() || line.Identify->Row >= view.Height())) {
    Complain("--identify " + std::to_string(line.Identify->Column) + "," +
             std::to_string(line.Identify->Row) + ": пиксель вне главного окна карты размером " +
             std::to_string(view.Width()) + "x" + std::to_string(view.Height()));
    return kExitUsage;
  }
  if (!line.RenderFile.empty()) {
    // Start-up and --area only asked for repaints; the one paint happens here.
    TCaptionLog captions;
    if (line.ListCaptions) view.SetCaptionLog(&captions);
    // A paint that fails leaves no picture worth saving.
    std::string paintError;
    view.OnPaintError = [&paintError](const std::exception& e) {
      if (paintError.empty()) paintError = e.what();
    };
    const bool pending = view.RedrawPending;
    view.EndUpdate();
    if (!pending) view.Redraw();
    view.OnPaintError = nullptr;
    view.SetCaptionLog(nullptr);
    if (!paintError.empty()) throw std::runtime_error(line.RenderFile + ": " + paintError);
    const QImage picture =
        SavePicture(view, form.CreditLine() ? form.CreditLine()->Text() : QString(), line.RenderFile);
    if (line.ListCaptions) {
      char view[160];
      std::snprintf(view, sizeof view, "# view %.1f,%.1f,%.1f,%.1f 1:%.0f closest %.0f\n",
                    form.MainMapView().NorthMin, form.MainMapView().EastMin, form.MainMapView().NorthMax,
                    form.MainMapView().EastMax, form.MainMapView().ScaleDenominator,
                    form.MainMapView().ViewLimit);
      const std::string text = view + FormatSettlementReport(captions.Settlements()) +
                               FormatCaptionReport(FindCoveredCaptions(captions.Captions(), picture));
      std::fwrite(text.data(), 1, text.size(), stdout);
      std::fflush(stdout);
    }
  }
  if (line.Identify) {
    const std::string text = FormatDescriptions(IdentifyAt(form, line.Identify->Column, line.Identify->Row));
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
  if (!line.PrintPdfFile.empty()) {
    form.SetPrintScale(line.PrintScale, false);
    PrintSheetToPdf(form.MainMapControl(), line.PrintPdfFile, line.PrintDpi, form.Printer().docName());
  }
  return kExitOk;
}

int RunHeadless(TQXForm& form, const TCommandLine& line) {
  ComplainAboutSkipped(form.Startup());
  // Told on standard error after the steps, also those that failed: no window shows it.
  TStartup& startup = form.Startup();
  startup.SheetOpenReports().OnFound = nullptr;
  int status = kExitOk;
  try {
    status = RunHeadlessSteps(form, line);
  } catch (...) {
    ComplainAboutOpenedSheets(startup);
    throw;
  }
  ComplainAboutOpenedSheets(startup);
  return status;
}

}  // namespace

int RunViewer(const TCommandLine& line, const char* argv0) {
  const bool headless = line.Headless();
  // A headless command gives the same picture every time: it neither reads nor
  // writes what the window remembers.
  std::unique_ptr<TViewerSettings> settings;
  if (!headless) {
    settings = std::make_unique<TViewerSettings>();
    if (!settings->Problem().empty())
      Complain("настройки не прочитаны и не будут сохранены: " + settings->Problem());
  }
  TStartupOptions options;
  options.ProgramDir =
      !line.DataDir.empty()
          ? line.DataDir
          : ResolveDataFolder(ExecutableDir(argv0), settings ? settings->LastFolder() : std::string());
  options.FileMode = line.FileMode;
  options.ReadAhead = true;

  TQXForm form(options);
  if (headless) {
    // Laid out and sized like a shown window, but never on a screen; nothing looks at
    // its widgets, so they are not painted either (the map is drawn into its picture all
    // the same).
    form.setAttribute(Qt::WA_DontShowOnScreen);
    form.show();
    form.setUpdatesEnabled(false);
  }
  if (line.Size)
    form.SetMainViewSize(line.Size->Width, line.Size->Height, headless);
  else if (settings)
    form.PlaceWindow(settings->WindowGeometry());
  form.ApplyLayout();

  try {
    // A headless command paints the main map at most once, for --render, with its
    // final area: start-up and --area only change the area meanwhile.
    if (headless) form.MainMapView().BeginUpdate();
    // A --data folder with nothing of a data set is named as such, not by the first
    // file the loading would miss.
    if (!line.DataDir.empty() && LacksDataSetFolders(options.ProgramDir))
      throw std::runtime_error(NoDataSetMessage(options.ProgramDir));
    form.FormCreate(!headless);
    if (line.Area) {
      form.SetStartArea(line.Area->North1, line.Area->East1, line.Area->North2, line.Area->East2);
    }
    if (headless) {
      if (line.GoTo) StartAtDegrees(form, *line.GoTo);
      return RunHeadless(form, line);
    }
    form.SetSettings(settings.get());
    settings->AddRecentFolder(form.DataFolder());
    if (!line.Area && form.ShowSavedArea()) form.MainMapControl().ViewChanged();
    if (line.GoTo) StartAtDegrees(form, *line.GoTo);
  } catch (const std::exception& e) {
    if (headless) {
      Complain(e.what());
    } else {
      QMessageBox::critical(nullptr, ProductTitle(), QString::fromUtf8(e.what()));
    }
    return kExitFailure;
  }

  form.show();
  QTimer::singleShot(0, &form, [&form] { form.ShowLoadNotice(); });
  if (!line.ImportFiles.empty())
    QTimer::singleShot(0, &form, [&form, files = line.ImportFiles] { form.ImportFlow().Import(files); });
  return QApplication::exec();
}

}  // namespace qx
