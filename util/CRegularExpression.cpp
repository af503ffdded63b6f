/*
 * Wraps PCRE. The compile calls turn a leading "!" into the negation flag and let CompileWith
 * store the compiled code in Members. Each search builds a Subject, which in Unicode mode repairs
 * ill-formed UTF-8 into a same-length copy, and calls Exec to fill a MatchData offset vector.
 * FindAll and ReplaceAll loop over Exec, stepping past empty matches with StepPastEmpty, and
 * ReplaceAll expands each replacement with Expand; match texts are always cut from the caller's
 * bytes.
 */
#include "util/CRegularExpression.h"

#include <pcre.h>

#include <climits>

#include "util/TextEncoders.h"
#include "util/Unicode.h"

namespace tessarin {
namespace {

constexpr std::string_view kSearchSpecialCharacters = "[]\\^$.|?*+(){}:";
// Stands in for each byte of an ill-formed UTF-8 sequence: one byte, so
// offsets into the caller's subject stay valid.
constexpr char kUnknownByte = '\x1A';

struct PcreFree {
  void operator()(pcre* code) const { pcre_free(code); }
};

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The result never starts with "!", so it is not read as negation: "!a.b" becomes "\!a\.b".
std::string EscapeSearchText(std::string_view text) {
  std::string out;
  if (!text.empty() && text.front() == '!') out += '\\';
  for (char c : text) {
    if (kSearchSpecialCharacters.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

struct CRegularExpression::Members {
  std::unique_ptr<pcre, PcreFree> code;
  std::string pattern;
  std::string errorText;
  bool negated = false;
  // Set from PCRE_UTF8; it decides whether subjects are repaired and whether Exec passes
  // PCRE_NO_UTF8_CHECK.
  bool unicode = false;
  bool encodeCommas = false;
};

// The text PCRE scans: the caller's subject, or in Unicode mode a copy whose
// ill-formed bytes are replaced. Match texts are always cut from `original`.
struct CRegularExpression::Subject {
  // scan may point into repaired, so a Subject must stay where it was built; a copy would keep
  // viewing the old string.
  Subject(std::string_view text, bool unicode) : original(text), scan(text) {
    if (!unicode || IsValidUtf8(text)) return;
    repaired.assign(text);
    for (std::size_t pos = 0; pos < text.size();) {
      const std::size_t start = pos;
      char32_t cp = 0;
      // Every byte that NextUtf8CodePoint consumed for a bad sequence becomes one kUnknownByte, so
      // the copy keeps the subject's length and offsets.
      if (!NextUtf8CodePoint(text, pos, cp)) repaired.replace(start, pos - start, pos - start, kUnknownByte);
    }
    scan = repaired;
  }
  std::string_view original;
  std::string_view scan;
  std::string repaired;
};

struct CRegularExpression::MatchData {
  int offsets[kOffsetVectorSize];
  int count = 0;

  std::size_t Begin() const { return static_cast<std::size_t>(offsets[0]); }
  std::size_t End() const { return static_cast<std::size_t>(offsets[1]); }
  // Groups past count or unset by PCRE (offset -1) give an empty view.
  std::string_view Group(const Subject& subject, int n) const {
    if (n >= count || offsets[2 * n] < 0) return {};
    return subject.original.substr(offsets[2 * n], offsets[2 * n + 1] - offsets[2 * n]);
  }
};

CRegularExpression::CRegularExpression() : m_(std::make_unique<Members>()) {}
CRegularExpression::~CRegularExpression() = default;
CRegularExpression::CRegularExpression(CRegularExpression&&) noexcept = default;
CRegularExpression& CRegularExpression::operator=(CRegularExpression&&) noexcept = default;

bool CRegularExpression::Compile(std::string_view pattern, bool caseInsensitive) {
  const bool negated = !pattern.empty() && pattern.front() == '!';
  if (negated) pattern.remove_prefix(1);
  return CompileWith(pattern, PCRE_MULTILINE | (caseInsensitive ? PCRE_CASELESS : 0), negated);
}

bool CRegularExpression::CompileUnicode(std::string_view pattern, bool caseInsensitive) {
  const bool negated = !pattern.empty() && pattern.front() == '!';
  if (negated) pattern.remove_prefix(1);
  return CompileWith(pattern, PCRE_UTF8 | PCRE_UCP | PCRE_MULTILINE | (caseInsensitive ? PCRE_CASELESS : 0), negated);
}

bool CRegularExpression::BuildSearchPattern(std::string_view text, bool isPattern, bool matchCase, bool wholeWords) {
  const bool negated = isPattern && !text.empty() && text.front() == '!';
  if (negated) text.remove_prefix(1);
  std::string body = isPattern ? std::string(text) : EscapeSearchText(text);
  if (wholeWords) body = "\\b" + body + "\\b";
  const int caseOption = matchCase ? 0 : PCRE_CASELESS;
  return CompileWith(body, PCRE_UTF8 | PCRE_UCP | PCRE_MULTILINE | caseOption, negated);
}

bool CRegularExpression::CompileWith(std::string_view pattern, int options, bool negated) {
  // m_ is null after a move, so the object is usable again once recompiled.
  if (!m_) m_ = std::make_unique<Members>();
  const std::string text(pattern);
  const char* error = nullptr;
  int errorOffset = 0;
  m_->code.reset(pcre_compile(text.c_str(), options, &error, &errorOffset, nullptr));
  m_->pattern = text;
  m_->negated = negated;
  m_->unicode = (options & PCRE_UTF8) != 0;
  m_->errorText.clear();
  // Pattern and negation are recorded even when compiling fails, and ErrorText then reads, for
  // example, "... at offset 3".
  if (!m_->code) {
    m_->errorText = std::string(error ? error : "unknown error") + " at offset " + std::to_string(errorOffset);
  }
  return m_->code != nullptr;
}

bool CRegularExpression::IsCompiled() const { return m_ && m_->code; }
bool CRegularExpression::IsNegated() const { return m_ && m_->negated; }

const std::string& CRegularExpression::Pattern() const {
  static const std::string kNone;
  return m_ ? m_->pattern : kNone;
}

const std::string& CRegularExpression::ErrorText() const {
  static const std::string kNone;
  return m_ ? m_->errorText : kNone;
}

void CRegularExpression::SetEncodeCommas(bool encode) {
  if (!m_) m_ = std::make_unique<Members>();
  m_->encodeCommas = encode;
}

bool CRegularExpression::Exec(const Subject& subject, std::size_t start, MatchData& match) const {
  const std::string_view scan = subject.scan;
  // pcre_exec takes int lengths and offsets, so longer subjects are refused rather than cut.
  if (!IsCompiled() || start > scan.size() || scan.size() > INT_MAX) return false;
  // With PCRE_NO_UTF8_CHECK the start must be a character boundary, so a start inside a multi-byte
  // character is answered as no match.
  if (m_->unicode && start < scan.size() && IsContinuationByte(scan[start])) return false;
  const int options = m_->unicode ? PCRE_NO_UTF8_CHECK : 0;
  const int rc = pcre_exec(m_->code.get(), nullptr, scan.data(), static_cast<int>(scan.size()), static_cast<int>(start),
                           options, match.offsets, kOffsetVectorSize);
  if (rc < 0) return false;
  // 0: more groups than the vector holds; the first third of it is filled.
  match.count = rc == 0 ? kOffsetVectorSize / 3 : rc;
  return true;
}

// In Unicode mode it also skips continuation bytes: an empty match at 0 before "é" (C3 A9) moves
// on to 2.
std::size_t CRegularExpression::StepPastEmpty(const Subject& subject, std::size_t position) const {
  const std::string_view scan = subject.scan;
  ++position;
  if (m_->unicode) {
    while (position < scan.size() && IsContinuationByte(scan[position])) ++position;
  }
  return position;
}

bool CRegularExpression::Match(std::string_view subject, std::size_t startOffset) const {
  if (!IsCompiled()) return false;
  const Subject prepared(subject, m_->unicode);
  MatchData match;
  // An uncompiled pattern returned false above whatever the negation; here a failed Exec turns
  // into true for a negated pattern.
  return Exec(prepared, startOffset, match) != m_->negated;
}

bool CRegularExpression::Search(std::string_view subject, std::size_t start, std::size_t& position,
                                std::size_t& length) const {
  if (!IsCompiled()) return false;
  const Subject prepared(subject, m_->unicode);
  MatchData match;
  if (!Exec(prepared, start, match)) return false;
  position = match.Begin();
  length = match.End() - match.Begin();
  return true;
}

std::vector<std::string> CRegularExpression::FindAll(std::string_view subject) const {
  std::vector<std::string> found;
  if (!IsCompiled()) return found;
  const Subject prepared(subject, m_->unicode);
  MatchData match;
  std::size_t position = 0;
  // position may equal the size, so an empty match at the end is seen. Example: "a*" on "baa"
  // gives an empty match at 0 (step to 1), then "aa" (position 3), then an empty match at 3 (step
  // to 4), which ends the loop with ["aa"].
  while (position <= subject.size() && Exec(prepared, position, match)) {
    if (match.End() > match.Begin()) {
      found.emplace_back(match.Group(prepared, 0));
      position = match.End();
    } else {
      position = StepPastEmpty(prepared, match.End());
    }
  }
  return found;
}

std::vector<std::string> CRegularExpression::Groups(std::string_view subject) const {
  std::vector<std::string> groups;
  if (!IsCompiled()) return groups;
  const Subject prepared(subject, m_->unicode);
  MatchData match;
  if (!Exec(prepared, 0, match)) return groups;
  // count is the highest group that took part plus one, so trailing groups that did not take part
  // are left out.
  for (int n = 1; n < match.count; ++n) groups.emplace_back(match.Group(prepared, n));
  return groups;
}

bool CRegularExpression::ReplaceAll(std::string_view replaceTemplate, std::string_view subject,
                                    std::string& result) const {
  result.assign(subject);
  if (!IsCompiled()) return false;
  const Subject prepared(subject, m_->unicode);
  MatchData match;
  std::string out;
  std::size_t copied = 0;
  std::size_t position = 0;
  bool matched = false;
  // Empty matches are replaced too: "x*" with "-" on "ab" gives "-a-b-", because copied holds the
  // end of the last match and the text between matches is appended before each replacement.
  while (position <= subject.size() && Exec(prepared, position, match)) {
    matched = true;
    out.append(subject.substr(copied, match.Begin() - copied));
    out += Expand(replaceTemplate, prepared, match);
    copied = match.End();
    position = match.End() > match.Begin() ? match.End() : StepPastEmpty(prepared, match.End());
  }
  if (!matched) return false;
  if (copied < subject.size()) out.append(subject.substr(copied));
  result = std::move(out);
  return true;
}

std::string CRegularExpression::Expand(std::string_view replaceTemplate, const Subject& subject,
                                       const MatchData& match) const {
  std::string out;
  for (std::size_t i = 0; i < replaceTemplate.size(); ++i) {
    const char c = replaceTemplate[i];
    // A backslash that ends the template is kept as it stands; other escaped characters other than
    // n, r and t are copied, so "\\" gives "\".
    if (c != '\\' || i + 1 == replaceTemplate.size()) {
      out += c;
      continue;
    }
    const char escaped = replaceTemplate[++i];
    if (escaped < '0' || escaped > '9') {
      out += escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : escaped == 't' ? '\t' : escaped;
      continue;
    }
    // Only one digit is read, so \0 to \9 are reachable and \12 is group 1 followed by "2". "\1>"
    // with group 1 "abc" gives "ABC".
    std::string group(match.Group(subject, escaped - '0'));
    if (i + 1 < replaceTemplate.size() && replaceTemplate[i + 1] == '>') {
      group = ToUpperUtf8(group);
      ++i;
    } else if (i + 1 < replaceTemplate.size() && replaceTemplate[i + 1] == '<') {
      group = ToLowerUtf8(group);
      ++i;
    }
    // Commas are encoded only in group text, never in the template's own characters.
    for (char g : group) {
      if (g == ',' && m_->encodeCommas)
        out += "&#44;";
      else
        out += g;
    }
  }
  return out;
}

}  // namespace tessarin
