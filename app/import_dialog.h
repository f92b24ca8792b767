// The window of a running import: the importer's stages so far with their times, the
// current stage's bar and an estimate of what it has left, and a button that stops
// the import. It does not block the main window. It closes itself when the import
// ends and says how through OnFinished.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>
#include <QElapsedTimer>
#include <QString>

#include "app/import_runner.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace qx {

// The stage's name for the user ("reading" -> "чтение источников"); an unknown name
// as the importer gave it.
QString ImportStageTitle(const std::string& stage);
// The time a stage has left, from how long it ran to reach fraction; empty while that
// says nothing yet (too early, or the stage does not know its fraction).
QString StageEstimate(double fraction, double seconds);

class TImportDialog : public QDialog {
  Q_OBJECT
public:
  TImportDialog(const std::vector<std::string>& sources, const std::string& outDir, QWidget* parent);

  // Runs importer on the sources into the output folder.
  void Start(const std::string& importer);
  TImportRunner& Runner() { return *runner_; }
  const std::string& OutDir() const { return outDir_; }

  QPushButton* CancelButton() const { return cancelButton_; }
  QProgressBar* Bar() const { return bar_; }
  QLabel* StagesLabel() const { return stages_; }
  QLabel* EstimateLabel() const { return estimate_; }

  // After the dialog has closed.
  std::function<void(EImportOutcome outcome, const QString& message)> OnFinished;

  // Escape and the window's close button stop the import first.
  void reject() override;

private:
  void ShowProgress(const TImportProgress& p);
  // The line under the bar: the stage's share and time left, the time since the start.
  // Also between the importer's lines, which may be seconds apart while a source is read.
  void ShowEstimate();
  void Ended(EImportOutcome outcome, const QString& message);

  struct TStageLine {
    std::string Stage;
    double Seconds = 0;  // of its latest run
    double Before = 0;   // of its earlier runs
  };

  TImportRunner* runner_ = nullptr;
  std::vector<std::string> sources_;
  std::string outDir_;
  std::vector<TStageLine> stagesSeen_;
  std::optional<TImportProgress> last_;
  qint64 lastAt_ = 0;  // when last_ came, in ms of clock_
  QElapsedTimer clock_;
  QLabel* stages_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QLabel* estimate_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
};

}  // namespace qx
