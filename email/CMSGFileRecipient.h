// One recipient of an Outlook message, as its recipient storage holds it.
#pragma once

#include <string>

namespace tessarin {

struct CMSGFileRecipient {
  static constexpr int kTo = 1;
  static constexpr int kCC = 2;
  static constexpr int kBCC = 3;

  // The storage's name ("__recip_version1.0_#00000000").
  std::string storageName;
  // UTF-8, like every text of a message.
  std::string displayName;
  std::string emailAddress;
  // kTo, kCC, kBCC; 0 when the storage does not say.
  int recipientType = 0;
};

}  // namespace tessarin
