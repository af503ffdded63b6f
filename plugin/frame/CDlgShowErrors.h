// The errors and warnings collected during a batch, numbered from 1.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/Dialog.h"

namespace tessarin {

class CDlgShowErrors : public host::Dialog {
 public:
  static constexpr int kResourceId = 2019;
  static constexpr int kIdHeading = 2007;
  static constexpr int kIdErrors = 2098;

  explicit CDlgShowErrors(std::vector<std::string> errors = {});

  void SetHeading(const std::string& text) { SetText(kIdHeading, text); }
  void SetErrors(std::vector<std::string> errors) { errors_ = std::move(errors); }

  // Fills the text box with one "N. text" line per error.
  void OnInitDialog() override;

 private:
  std::vector<std::string> errors_;
};

}  // namespace tessarin
