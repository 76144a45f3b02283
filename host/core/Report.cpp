/*
 * Holds two process-wide reporters and passes each message or check record to the one installed;
 * with none installed it is dropped.
 */
#include "core/Report.h"

#include <utility>

namespace {

// Built on first use, so reporting also works during another file's static start-up.
Reporter& Installed() {
  static Reporter reporter;
  return reporter;
}

CheckReporter& InstalledCheckReporter() {
  static CheckReporter reporter;
  return reporter;
}

}  // namespace

Reporter SetReporter(Reporter reporter) { return std::exchange(Installed(), std::move(reporter)); }

void Report(Message kind, const std::string& text) {
  if (Installed()) Installed()(kind, text);
}

CheckReporter SetCheckReporter(CheckReporter reporter) {
  return std::exchange(InstalledCheckReporter(), std::move(reporter));
}

void Report(const CheckRecord& check) {
  if (InstalledCheckReporter()) InstalledCheckReporter()(check);
}
