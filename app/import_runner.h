// Runs qximport as a child process: the viewer does not link the importer's GIS
// library, and a failing import cannot take the window with it. The importer's
// progress lines are read as they come; its other messages are kept to be shown as
// it wrote them. Cancelling asks it to stop as Ctrl+C does, which leaves the output
// folder as it was.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>

namespace qx {

// One progress line of `qximport --progress-lines`.
struct TImportProgress {
  std::string Stage;     // the importer's name of the stage ("reading", "writing", ...)
  double Fraction = -1;  // 0..1, negative when the stage does not know
  long long Done = 0;    // the stage's units done so far
  std::string Unit;      // "features", "objects"
  double Seconds = 0;    // since the stage began
};

// The progress in line (without its newline); nullopt for any other line.
std::optional<TImportProgress> ParseProgressLine(std::string_view line);

enum class EImportOutcome { Done, Failed, Cancelled };

class TImportRunner : public QObject {
  Q_OBJECT
public:
  explicit TImportRunner(QObject* parent = nullptr);
  // A run still going is stopped as Cancel does, and waited for a moment.
  ~TImportRunner() override;
  TImportRunner(const TImportRunner&) = delete;
  TImportRunner& operator=(const TImportRunner&) = delete;

  // Starts `importer --progress-lines -o outDir sources...`. An importer that cannot be
  // started is reported through OnFinished (after this returns), as a failure.
  void Start(const std::string& importer, const std::vector<std::string>& sources, const std::string& outDir);
  // Asks the import to stop; OnFinished follows once it has.
  void Cancel();
  bool Running() const { return running_; }
  bool CancelAsked() const { return cancelAsked_; }

  std::function<void(const TImportProgress&)> OnProgress;
  // message: for a failure, what the importer said (its own words); empty otherwise.
  std::function<void(EImportOutcome outcome, const QString& message)> OnFinished;

private:
  void ReadErrorStream();
  void TakeLine(const QByteArray& line);
  void Ended(int exitCode, QProcess::ExitStatus status);
  void FailedToStart();
  void Finish(EImportOutcome outcome, const QString& message);

  QProcess* process_ = nullptr;
  QByteArray pending_;    // a line not yet ended
  QStringList messages_;  // what the importer said besides progress
  std::string importer_;
  bool running_ = false;
  bool cancelAsked_ = false;
};

}  // namespace qx
