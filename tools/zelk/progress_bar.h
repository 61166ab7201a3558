// A progress bar on standard error, fed by the plugins' own progress
// reports: a host object implementing IProgressHandler whose OnProgress
// routine redraws the bar.
#pragma once

#include <string>

#include "zelk/simhost/host.h"

namespace zelk::script {

class ProgressBar {
 public:
  explicit ProgressBar(simhost::Host& host) : host_(host) {}
  ~ProgressBar();

  // A handler object for one call of `label` (the method name). The bar is
  // drawn as reports arrive and cleared by Finish.
  simhost::ObjectRef Begin(const std::string& label);
  // The same bar for a call that asks QuickTime for its progress dialog
  // (a movie method's ShowProgress), fed by QuickTime's reports.
  void BeginQuickTime(const std::string& label);
  void Finish();

 private:
  simhost::Host& host_;
  bool classDefined_ = false;
  void* quickTimeSink_ = nullptr;  // QuickTime's control that takes the reports, while shown
};

}  // namespace zelk::script
