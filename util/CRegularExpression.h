// A compiled PCRE pattern with the program's conventions: every pattern is
// multi-line; a leading "!" negates Match; replacement templates use \N, \N>
// (upper-case), \N< (lower-case), \n \r \t and \\. Searches use an offset
// vector of kOffsetVectorSize entries, so at most 99 groups are reported.
//
// Empty matches never stall a scan: FindAll and ReplaceAll step one character
// past them. Unicode-mode patterns treat a subject byte that is not UTF-8 as
// one unknown character (offsets still count bytes of the subject), so such
// subjects are matched, never refused.
//
// Until a pattern compiles, every operation answers false and leaves its
// outputs as the comments say.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tessarin {

class CRegularExpression {
 public:
  static constexpr int kOffsetVectorSize = 300;

  CRegularExpression();
  ~CRegularExpression();
  CRegularExpression(CRegularExpression&&) noexcept;
  CRegularExpression& operator=(CRegularExpression&&) noexcept;

  // Byte-wise pattern: multi-line, caseless when asked, no UTF-8 mode.
  bool Compile(std::string_view pattern, bool caseInsensitive = false);
  // UTF-8 mode with Unicode character properties (\w, \b and \d know
  // non-ASCII letters and digits), multi-line, caseless when asked.
  bool CompileUnicode(std::string_view pattern, bool caseInsensitive = true);
  // Compiles text as a Unicode pattern: unless isPattern, every character of
  // "[]\\^$.|?*+(){}:" (and a leading "!") is escaped; wholeWords wraps it in
  // \b...\b; caseless unless matchCase.
  bool BuildSearchPattern(std::string_view text, bool isPattern, bool matchCase, bool wholeWords);

  bool IsCompiled() const;
  bool IsNegated() const;
  const std::string& Pattern() const;
  // PCRE's message and offset for the last failed compile; empty after success.
  const std::string& ErrorText() const;

  // Commas in group texts inserted by ReplaceAll become "&#44;".
  void SetEncodeCommas(bool encode);

  // True when the pattern occurs at or after startOffset (a byte offset);
  // negated patterns answer the opposite. False when not compiled.
  bool Match(std::string_view subject, std::size_t startOffset = 0) const;
  // The first match at or after start (negation ignored).
  bool Search(std::string_view subject, std::size_t start, std::size_t& position, std::size_t& length) const;
  // Every non-empty match, left to right, without overlaps.
  std::vector<std::string> FindAll(std::string_view subject) const;
  // Groups 1.. of the first match, up to the last group that took part;
  // groups that did not take part are empty. Empty list when none matched.
  std::vector<std::string> Groups(std::string_view subject) const;
  // Every match replaced by the expanded template; result = subject and false
  // when nothing matched.
  bool ReplaceAll(std::string_view replaceTemplate, std::string_view subject, std::string& result) const;

 private:
  struct Members;
  struct Subject;
  struct MatchData;

  bool CompileWith(std::string_view pattern, int options, bool negated);
  bool Exec(const Subject& subject, std::size_t start, MatchData& match) const;
  std::size_t StepPastEmpty(const Subject& subject, std::size_t position) const;
  std::string Expand(std::string_view replaceTemplate, const Subject& subject, const MatchData& match) const;

  std::unique_ptr<Members> m_;
};

}  // namespace tessarin
