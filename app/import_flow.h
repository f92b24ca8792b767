// Making a data set from the user's files while the window runs: asks where the new
// set goes (beside the first file, named after it), shows the running import, and
// opens the set once it is made. One import at a time; asked for another meanwhile,
// the running one's window comes to the front.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "app/import_dialog.h"
#include "app/import_runner.h"

class QWidget;

namespace qx {

class TImportFlow : public QObject {
  Q_OBJECT
public:
  // The importer: qximport beside the running program (or in its build tree).
  explicit TImportFlow(QWidget& window);

  // Asks where, then starts importing sources; nothing when the user declines.
  void Import(const std::vector<std::string>& sources);
  // The running import's window; nullptr when none runs.
  TImportDialog* Dialog() const { return dialog_; }

  // The qximport program run; empty: none was found (the import then says so).
  std::string Importer;
  // Asks for the output folder, offered first; empty: the user declined. The default
  // is a file dialog; tests answer without one.
  std::function<std::string(const std::string& offered)> AskOutput;
  // The folder holds a data set already: may the import replace it? The default asks
  // with a Да/Нет box.
  std::function<bool(const std::string& folder)> ConfirmReplace;
  // The new set is made: the window opens it.
  std::function<void(const std::string& folder)> OnImported;
  // The import failed: the importer's own words. The default is an error box.
  std::function<void(const QString& message)> ErrorBox;

private:
  std::string AskOutputByDialog(const std::string& offered);
  void Finished(EImportOutcome outcome, const QString& message, const std::string& outDir);

  QWidget& window_;
  QPointer<TImportDialog> dialog_;
};

}  // namespace qx
