#include "app/convert/MarkupDepth.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace tessarin::app {
namespace {

constexpr std::array<std::string_view, 16> kVoid = {"area", "base",  "br",   "col",    "embed", "hr",
                                                    "img",  "input", "link", "meta",   "param", "source",
                                                    "track", "wbr",  "keygen", "basefont"};
// Elements whose text is not markup.
constexpr std::array<std::string_view, 9> kRawText = {"script", "style",    "textarea", "title",    "xmp",
                                                      "iframe", "noembed", "noframes", "plaintext"};

bool IsOneOf(std::string_view name, const auto& names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Elements a start tag of the same kind closes when left open.
std::string_view Kind(std::string_view name) {
  if (name == "dd") return "dt";
  if (name == "th") return "td";
  return name;
}

// Where the search for an open element of the kind stops: a list, table or
// select of its own starts a new scope. Empty for kinds that close nothing;
// a p closes only a p just before it, so that counting never falls below
// what the parser builds.
std::vector<std::string_view> ScopeOf(std::string_view kind) {
  if (kind == "li") return {"ul", "ol"};
  if (kind == "dt") return {"dl"};
  if (kind == "tr") return {"table"};
  if (kind == "td") return {"table", "tr"};
  if (kind == "option") return {"select", "optgroup"};
  return {};
}

bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == ':' || c == '_' || c == '.';
}

// The position after the tag's closing '>', quotes honoured; text.size()
// when it has none.
std::size_t TagEnd(std::string_view text, std::size_t at, bool& selfClosed) {
  char quote = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      selfClosed = at > 0 && text[at - 1] == '/';
      return at + 1;
    }
  }
  return text.size();
}

std::size_t SkipPast(std::string_view text, std::size_t at, std::string_view end) {
  const std::size_t found = text.find(end, at);
  return found == std::string_view::npos ? text.size() : found + end.size();
}

// Past the end tag of a raw-text element, found without regard to case.
std::size_t SkipRawText(std::string_view text, std::size_t at, const std::string& name) {
  const std::string close = "</" + name;
  for (; at < text.size(); ++at) {
    if (text[at] != '<' || at + close.size() > text.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < close.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(text[at + i])) == close[i];
    if (same) {
      bool ignored = false;
      return TagEnd(text, at + close.size(), ignored);
    }
  }
  return text.size();
}

class OpenElements {
 public:
  std::size_t Depth() const { return stack_.size(); }
  void Push(const std::string& name) {
    stack_.push_back(name);
    ++open_[name];
  }
  // Closes name and whatever was opened after it; nothing when it is not open.
  void Close(const std::string& name) {
    const auto found = open_.find(name);
    if (found == open_.end() || found->second == 0) return;
    for (;;) {
      const std::string top = std::move(stack_.back());
      stack_.pop_back();
      --open_[top];
      if (top == name) return;
    }
  }
  // A start tag's implied end: the open element of its kind within its
  // scope closes, with what opened after it. The stack never holds more than
  // the limit, which bounds the search.
  void CloseImplied(std::string_view name) {
    const std::string_view kind = Kind(name);
    if (kind == "p") {
      if (!stack_.empty() && stack_.back() == "p") Close("p");
      return;
    }
    const std::vector<std::string_view> scope = ScopeOf(kind);
    if (scope.empty()) return;
    for (std::size_t i = stack_.size(); i-- > 0;) {
      if (Kind(stack_[i]) == kind) {
        const std::string found = stack_[i];
        Close(found);
        return;
      }
      if (IsOneOf(std::string_view(stack_[i]), scope)) return;
    }
  }

 private:
  std::vector<std::string> stack_;
  std::map<std::string, std::size_t, std::less<>> open_;
};

}  // namespace

std::size_t MarkupDepth(std::string_view text, std::size_t limit) {
  OpenElements open;
  std::size_t deepest = 0;
  for (std::size_t at = text.find('<'); at != std::string_view::npos && at < text.size(); at = text.find('<', at)) {
    if (text.compare(at, 4, "<!--") == 0) {
      at = SkipPast(text, at + 4, "-->");
      continue;
    }
    if (at + 1 < text.size() && (text[at + 1] == '!' || text[at + 1] == '?')) {
      at = SkipPast(text, at + 2, ">");
      continue;
    }
    const bool end = at + 1 < text.size() && text[at + 1] == '/';
    std::size_t name = at + (end ? 2 : 1);
    std::string tag;
    // A name starts with a letter; "a <2" is text.
    while (name < text.size() && IsNameChar(text[name]) &&
           (!tag.empty() || std::isalpha(static_cast<unsigned char>(text[name]))))
      tag += static_cast<char>(std::tolower(static_cast<unsigned char>(text[name++])));
    if (tag.empty()) {
      ++at;  // a lone '<' is text
      continue;
    }
    bool selfClosed = false;
    at = TagEnd(text, name, selfClosed);
    if (end) {
      open.Close(tag);
      continue;
    }
    if (IsOneOf(tag, kRawText)) {
      at = SkipRawText(text, at, tag);
      continue;
    }
    if (selfClosed || IsOneOf(tag, kVoid)) continue;
    open.CloseImplied(tag);
    open.Push(tag);
    deepest = std::max(deepest, open.Depth());
    if (deepest > limit) break;
  }
  return deepest;
}

}  // namespace tessarin::app
