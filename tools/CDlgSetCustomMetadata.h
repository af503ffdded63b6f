// The custom properties dialog: name=value pairs typed, loaded from or
// saved to a text file. The dialog holds the property map; OK refuses an
// empty box or one without a valid pair.
#pragma once

#include "host/Dialog.h"
#include "tools/CustomProperties.h"

namespace tessarin {

class CDlgSetCustomMetadata : public host::Dialog {
 public:
  static constexpr int kResourceId = 2058;
  static constexpr int kIdSaveAs = 2017;
  static constexpr int kIdProperties = 2098;
  static constexpr int kIdLoad = 2120;
  static constexpr int kIdClearAll = 2121;

  explicit CDlgSetCustomMetadata(PropertyMap map);

  const PropertyMap& Map() const { return map_; }

  void OnInitDialog() override;
  void OnCommand(int id) override;
  bool OnOK() override;

 private:
  void ClearAll();
  void SaveAsTextFile();
  void LoadFromTextFile();
  void Message(const std::string& text);

  PropertyMap map_;
};

}  // namespace tessarin
