// Shapes inside one marked-content container. With a document set, the
// container carries the property dictionary {"Tag": tag number}.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "document/CPathObject.h"

namespace tessarin {

class CPathContainer : public CPathObject {
 public:
  // The container and every shape of the list inside it, after the last
  // element of content. False when the container or any shape failed.
  bool AddToContent(const host::PageContent& content) override;

  std::vector<std::unique_ptr<CPathObject>> shapes;
  std::string tag = "Container";
  int tagNumber = 0;
};

}  // namespace tessarin
