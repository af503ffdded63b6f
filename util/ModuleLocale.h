// A locale made once and freed when the module unloads, so that loading and
// unloading the module leaves nothing behind.
#pragma once

#include <locale.h>

namespace tessarin {

class ModuleLocale {
 public:
  // Takes ownership; a null locale stays null.
  explicit ModuleLocale(locale_t locale) : locale_(locale) {}
  ~ModuleLocale() {
    if (locale_) freelocale(locale_);
  }
  ModuleLocale(const ModuleLocale&) = delete;
  ModuleLocale& operator=(const ModuleLocale&) = delete;
  locale_t get() const { return locale_; }

 private:
  locale_t locale_;
};

}  // namespace tessarin
