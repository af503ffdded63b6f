// "PagePDEContent": a page's content as a list of elements (text blocks,
// paths, images, forms, marked-content containers) that can be read, taken
// out, added to, and written back to the page.
#pragma once

#include <memory>

#include "host/CosTable.h"
#include "host/HostTypes.h"

#pragma GCC visibility push(default)
namespace host {

// A transformation [a b c d e f] of PDF user space.
struct Matrix {
  double a = 1;
  double b = 0;
  double c = 0;
  double d = 1;
  double e = 0;
  double f = 0;
};

// Element types.
constexpr int kElementText = 1;
constexpr int kElementPath = 2;
constexpr int kElementImage = 3;
constexpr int kElementForm = 4;
constexpr int kElementOther = 5;
constexpr int kElementContainer = 12;
constexpr int kElementGroup = 17;

// Where ContentAddElement puts an element: after the last, before the first,
// or before the element of that index.
constexpr int kAfterLast = -1;
constexpr int kBeforeFirst = -2;

// The host's objects behind these handles; only the host knows them.
struct PageContentImpl;
struct ContentElementImpl;

// A list of elements. Copies refer to the same list.
class PageContent {
 public:
  PageContent() = default;
  explicit PageContent(std::shared_ptr<PageContentImpl> impl) : impl_(std::move(impl)) {}
  bool IsNull() const { return !impl_; }
  const std::shared_ptr<PageContentImpl>& Impl() const { return impl_; }

 private:
  std::shared_ptr<PageContentImpl> impl_;
};

// One element. Copies refer to the same element.
class ContentElement {
 public:
  ContentElement() = default;
  explicit ContentElement(std::shared_ptr<ContentElementImpl> impl) : impl_(std::move(impl)) {}
  bool IsNull() const { return !impl_; }
  const std::shared_ptr<ContentElementImpl>& Impl() const { return impl_; }

 private:
  std::shared_ptr<ContentElementImpl> impl_;
};

class PagePDEContentTable : public HostTable {
 public:
  // The page's content streams parsed into elements; the page is not
  // changed until SetPageContent. Costs one pass over the page's content.
  // Raises kErrDamaged when a content stream cannot be decoded.
  virtual PageContent AcquirePageContent(PDDoc doc, int page) = 0;
  virtual int ContentElementCount(const PageContent& content) = 0;
  // Raises for an index out of range.
  virtual ContentElement ContentGetElement(const PageContent& content, int index) = 0;
  // where: kAfterLast, kBeforeFirst or an index to insert before.
  virtual void ContentAddElement(const PageContent& content, int where, const ContentElement& element) = 0;
  virtual void ContentRemoveElement(const PageContent& content, int index) = 0;
  // Replaces the page's content streams by the elements, adding the fonts,
  // forms and graphics states new elements use to the page's resources.
  // Raises for a content that is not a page's (a form's inner content).
  virtual void SetPageContent(const PageContent& content) = 0;
};

}  // namespace host
#pragma GCC visibility pop
