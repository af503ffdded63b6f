/*
 * Builds the tessarin(1) manual page as one roff string. ManualPage appends a fixed header and
 * description, then one .SS section per command, then fixed sections on exit status, environment
 * and files. A command with its own help text shows that text. Otherwise each dialog gets a
 * paragraph listing its options as tagged paragraphs, and a map built beforehand names the dialog
 * each button opens. Text from the descriptions goes through Roff, and option names through
 * Dashes, so description text cannot start a roff request and hyphens print as the minus a shell
 * accepts.
 */
#include "app/cli/ManualPage.h"

#include <cstdio>
#include <map>
#include <string_view>

namespace tessarin::app {
namespace {

// Names longer than this may break after their hyphens: an alias made of a
// whole caption is wider than the page.
constexpr std::size_t kBreakableName = 32;

// Formats a code point as groff's \[uXXXX] escape with at least four upper-case hex digits: U+00E9
// gives "\[u00E9]".
std::string CodePoint(char32_t code) {
  // The longest result is "\[u" plus eight hex digits, "]" and the terminator: 13 bytes.
  char text[16];
  std::snprintf(text, sizeof text, "\\[u%04X]", static_cast<unsigned>(code));
  return text;
}

// Text as roff prints it: backslashes and characters beyond ASCII escaped,
// line breaks as blanks, and a leading '.' or '\'' kept from starting a
// request.
std::string Roff(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // ASCII passes through except the backslash, which becomes \e (roff's printed backslash), and
    // the three whitespace controls, which become a blank.
    if (c < 0x80) {
      out += c == '\\'                             ? std::string("\\e")
             : c == '\n' || c == '\r' || c == '\t' ? std::string(" ")
                                                   : std::string(1, c);
      ++i;
      continue;
    }
    // The lead byte gives the UTF-8 sequence length: F0 and up 4, E0 and up 3, C0 and up 2. A
    // stray continuation byte (80–BF) gets length 1 and prints as U+FFFD.
    const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. For
    // "é" (C3 A9), 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9.
    char32_t code = length == 1 ? 0xFFFD : c & (0x3F >> (length - 1));
    // A sequence cut off by the end of the text is invalid.
    bool valid = length > 1 && i + length <= text.size();
    for (int k = 1; valid && k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    out += CodePoint(valid ? code : 0xFFFD);
    // After an invalid sequence only the lead byte is skipped, so the following bytes are read
    // again as characters of their own.
    i += valid ? length : 1;
  }
  // Only the start of this fragment is checked. \& is roff's zero-width character, so a caption
  // ".TH" prints as text.
  if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
  return out;
}

// Hyphens as the minus sign a shell needs, so that a copied option works.
std::string Dashes(std::string_view text, bool breakable) {
  // Each piece between hyphens goes through Roff, and each hyphen becomes \-. When breakable, \:
  // after it allows a line break there, except after a leading hyphen. For example, "a-b" gives
  // "a\-\:b".
  std::string out;
  for (std::size_t start = 0;;) {
    const std::size_t dash = text.find('-', start);
    out += Roff(text.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start));
    if (dash == std::string_view::npos) return out;
    out += breakable && dash > 0 ? "\\-\\:" : "\\-";
    start = dash + 1;
  }
}

std::string Option(const std::string& name) {
  // The leading "--" is fixed and bold. Only names over 32 characters get break points.
  return "\\fB\\-\\-" + Dashes(name, name.size() > kBreakableName) + "\\fR";
}

// \(lq and \(rq are roff's opening and closing double quotes.
std::string Quoted(const std::string& text) { return "\\(lq" + Roff(text) + "\\(rq"; }

// A caption as a sentence: without the blanks and the colon around it, with
// a full stop.
std::string Sentence(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == ':')) text.pop_back();
  // Trailing blanks and colons are removed first, then leading blanks: "  Output folder: " becomes
  // "Output folder.".
  text.erase(0, text.find_first_not_of(' '));
  if (text.empty()) return text;
  const char last = text.back();
  // Text that already ends in '.', '?' or '!' gets no added full stop.
  return last == '.' || last == '?' || last == '!' ? Roff(text) : Roff(text) + ".";
}

void Header(std::string& page, const std::string& version) {
  // The .TH fields are the title, section 1, an empty date, the source line with the version, and
  // the manual's title.
  page += ".TH TESSARIN 1 \"\" \"tessarin " + Roff(version) + "\" \"User Commands\"\n";
  // Option names are long and copied into shells: no hyphenation, and ragged
  // lines rather than stretched ones.
  page += ".nh\n.ad l\n";
  page += ".SH NAME\ntessarin \\- batch tools for PDF portfolios, e-mails and case files\n";
  page +=
      ".SH SYNOPSIS\n"
      ".B tessarin\n"
      "[\\fB\\-\\-yes\\fR | \\fB\\-\\-no\\fR] [\\fB\\-\\-quiet\\fR] "
      "[\\fB\\-\\-settings=\\fR\\fBsaved\\fR|\\fIFILE\\fR] \\fICOMMAND\\fR [\\fIoptions\\fR] [\\fIINPUT\\fR...]\n"
      ".br\n"
      ".B tessarin\n"
      "\\fICOMMAND\\fR \\fB\\-\\-help\\fR\n"
      ".br\n"
      ".B tessarin\n"
      "\\fB\\-\\-help\\fR | \\fB\\-\\-version\\fR\n";
}

void Description(std::string& page) {
  page +=
      ".SH DESCRIPTION\n"
      "Tessarin takes PDF portfolios (PDF files that carry embedded files) and piles of PDF, EML, MSG and ZIP files "
      "and turns them into what casework needs: extracted files with processing reports, one merged bookmarked PDF, "
      "per-page TIFF and text with load files, metadata spreadsheets, duplicate pages removed.\n"
      ".PP\n"
      "Each command is a command of the plug-in module, and its options fill the command's dialogs, as a user "
      "would fill them. An option has a stable name, listed first, and the name made from the dialog's caption "
      "(lower case, words joined by hyphens), listed after \\(lqalso\\(rq; both are taken.\n"
      ".PP\n"
      "A check box is ticked by \\fB\\-\\-\\fR\\fINAME\\fR or \\fB\\-\\-\\fR\\fINAME\\fR\\fB=yes\\fR and cleared by "
      "\\fB\\-\\-no\\-\\fR\\fINAME\\fR or \\fB\\-\\-\\fR\\fINAME\\fR\\fB=no\\fR. "
      "A choice is given by its text or by that text as an option name (\\fB\\-\\-date\\-format=yyyy\\-mm\\-dd\\fR). "
      "A button is pressed by naming it; the options right after it fill the dialog it opens, in order. "
      "The options of an option dialog may also be given without its button.\n"
      ".PP\n"
      "The record grid of each input portfolio, which \\fBtessarin list\\fR prints, is a dialog too: the options "
      "left after the command's dialogs (\\fB\\-\\-sort\\-records\\-by=\\fR\\fIORDER\\fR, "
      "\\fB\\-\\-unselect\\-by\\-record\\-numbers\\fR and the like) sort and select the files of every "
      "input. That dialog exists only for a given input, so its options are not listed here.\n"
      ".PP\n"
      "A run starts from the factory defaults plus the options it is given, whatever ran before: it neither "
      "reads nor writes the choices the window remembers, unless \\fB\\-\\-settings\\fR says otherwise. The "
      "defaults below are the factory defaults. Questions are answered by \\fB\\-\\-yes\\fR or \\fB\\-\\-no\\fR, "
      "otherwise at the terminal; without a terminal the answer is No unless the command says otherwise.\n"
      ".SH OPTIONS\n"
      ".TP\n"
      "\\fB\\-\\-yes\\fR, \\fB\\-\\-no\\fR\n"
      "Before the command: answer every yes/no question Yes, or No.\n"
      ".TP\n"
      "\\fB\\-q\\fR, \\fB\\-\\-quiet\\fR\n"
      "Before the command: no progress line on standard error (there is none either when standard error is "
      "not a terminal); errors are still shown.\n"
      ".TP\n"
      "\\fB\\-\\-settings=saved\\fR\n"
      "Before the command: start from the choices the window remembers, and remember the choices of this run, "
      "as the window does.\n"
      ".TP\n"
      "\\fB\\-\\-settings=\\fR\\fIFILE\\fR\n"
      "Before the command: start from the choices that \\fBtessarin settings export\\fR wrote to \\fIFILE\\fR; "
      "the file is only read.\n"
      ".TP\n"
      "\\fB\\-o\\fR \\fIOUTPUT\\fR, \\fB\\-\\-output=\\fR\\fIOUTPUT\\fR\n"
      "The output folder, or the output file of a command that writes one file.\n"
      ".TP\n"
      "\\fB\\-\\-script=\\fR\\fIFILE\\fR\n"
      "For the commands with processing options: run the script in \\fIFILE\\fR on every PDF document the job "
      "extracts (as \\fB\\-\\-run\\-script \\-\\-script\\-code=\\fR\\fICODE\\fR would).\n"
      ".TP\n"
      "\\fB\\-\\-help\\fR\n"
      "Before a command: list the commands. After a command: list its options and the dialogs they fill.\n"
      ".TP\n"
      "\\fB\\-\\-version\\fR\n"
      "Print the program's version.\n"
      ".TP\n"
      "\\fB\\-\\-\\fR\n"
      "What follows is input, even when it starts with a hyphen.\n";
}

// The tag is the option's first name followed by a placeholder for its kind: a Flag named "x"
// gives "--x[=yes|no]" in bold. A button takes no value, so it keeps the bare name.
std::string Tag(const OptionDescription& option) {
  const std::string name = Option(option.names.front());
  switch (option.kind) {
    case OptionKind::Flag:
      return name + "[\\fB=yes\\fR|\\fBno\\fR]";
    case OptionKind::Value:
      return name + "\\fB=\\fR\\fITEXT\\fR";
    case OptionKind::Path:
      return name + "\\fB=\\fR\\fIPATH\\fR";
    case OptionKind::Choice:
      return name + "\\fB=\\fR\\fICHOICE\\fR";
    case OptionKind::Button:
      break;
  }
  return name;
}

// Collects the entry's sentences and joins them with single blanks. A button's entry reads
// "Presses “Caption”, which opens “Title”." when opens holds its first name.
void OptionEntry(std::string& page, const OptionDescription& option, const std::map<std::string, std::string>& opens) {
  std::vector<std::string> sentences;
  if (option.kind == OptionKind::Button) {
    std::string press = "Presses " + Quoted(option.caption);
    if (auto it = opens.find(option.names.front()); it != opens.end()) press += ", which opens " + Quoted(it->second);
    sentences.push_back(press + ".");
  } else if (!option.caption.empty()) {
    sentences.push_back(Sentence(option.caption));
  }
  if (option.kind == OptionKind::Choice && !option.choices.empty()) {
    std::string choices;
    for (const std::string& choice : option.choices) choices += (choices.empty() ? "" : ", ") + Quoted(choice);
    sentences.push_back("One of " + choices + ".");
  }
  // Names after the first are listed as aliases, one "Also" sentence each.
  for (std::size_t i = 1; i < option.names.size(); ++i) sentences.push_back("Also " + Option(option.names[i]) + ".");
  // Path options get no Default sentence. A flag's default prints as is, and any other default is
  // quoted.
  if (!option.value.empty() && option.kind != OptionKind::Path)
    sentences.push_back("Default: " + (option.kind == OptionKind::Flag ? Roff(option.value) : Quoted(option.value)) +
                        ".");
  page += ".TP\n" + Tag(option) + "\n";
  std::string body;
  for (const std::string& sentence : sentences) body += (body.empty() ? "" : " ") + sentence;
  // With no sentences, \& still gives the .TP a body line that prints nothing.
  page += (body.empty() ? std::string("\\&") : body) + "\n";
}

// A command's own help text: paragraphs, and option lines ("  --name ARG
// What it does") as tagged paragraphs.
void Details(std::string& page, const std::string& details) {
  // Splits the text at line breaks. An empty line starts a new paragraph.
  page += ".PP\n";
  bool inOption = false;
  std::size_t start = 0;
  while (start < details.size()) {
    std::size_t end = details.find('\n', start);
    if (end == std::string::npos) end = details.size();
    const std::string line = details.substr(start, end - start);
    start = end + 1;
    // An option line starts with "  -" and has a run of three blanks after column 2. "  --name ARG
    // What it does" gives the bold tag "--name ARG" and the body "What it does".
    const std::size_t gap = line.find("   ", 2);
    const bool option = line.rfind("  -", 0) == 0 && gap != std::string::npos;
    if (line.empty()) {
      page += ".PP\n";
    } else if (option) {
      const std::size_t text = line.find_first_not_of(' ', gap);
      page += ".TP\n\\fB" + Dashes(line.substr(2, gap - 2), false) + "\\fR\n" + Roff(line.substr(text)) + "\n";
    } else {
      // Text after a list of options is a paragraph of its own.
      if (inOption) page += ".PP\n";
      page += Roff(line.substr(line.find_first_not_of(' '))) + "\n";
    }
    inOption = option;
  }
}

// The heading is the command and its synopsis, followed by the summary as a sentence and the
// optional note as its own paragraph.
void Command(std::string& page, const CommandDescription& command) {
  page += ".SS\n" + Roff(command.command) + (command.synopsis.empty() ? "" : " " + Roff(command.synopsis)) + "\n";
  page += Sentence(command.summary) + "\n";
  if (!command.note.empty()) page += ".PP\n" + Roff(command.note) + "\n";
  // Help text replaces the dialog listing entirely.
  if (!command.details.empty()) {
    Details(page, command.details);
    return;
  }
  // The map is filled before any dialog is printed, so a button listed before the dialog it opens
  // still names that dialog. When two dialogs share an opener, the later title wins.
  std::map<std::string, std::string> opens;
  for (const DialogDescription& dialog : command.dialogs)
    if (!dialog.openedBy.empty()) opens[dialog.openedBy] = dialog.title;
  for (const DialogDescription& dialog : command.dialogs) {
    page += ".PP\n\\fI" + Roff(dialog.title) + "\\fR";
    if (!dialog.openedBy.empty()) page += " (opened by " + Option(dialog.openedBy) + ")";
    // A dialog without options still gets its heading and the words "no options".
    page += dialog.options.empty() ? ": no options.\n" : ":\n";
    for (const OptionDescription& option : dialog.options) OptionEntry(page, option, opens);
  }
}

// A fixed text that does not depend on the descriptions.
void Closing(std::string& page) {
  page +=
      ".SH EXIT STATUS\n"
      "The same for every command, so that a script can tell a good production from a failed one. "
      "A message that claims success is printed only when the status is 0.\n"
      ".TP\n.B 0\nevery input done\n"
      ".TP\n.B 1\nthe command failed, or no input could be done\n"
      ".TP\n.B 2\na usage error, or a dialog refused its input\n"
      ".TP\n.B 3\nthe command finished, but some inputs or items failed (the report says which)\n"
      ".TP\n.BR 130 \", \" 143\n"
      "interrupted by SIGINT (Ctrl-C) or SIGTERM: the job stopped between files after a clean cancel and wrote "
      "its report for what was done; a second signal ends the program at once\n"
      ".SH ENVIRONMENT\n"
      ".TP\n.B TESSARIN_PLUGIN\n"
      "The plug-in module to load instead of \\fI../lib/tessarin/Tessarin.API\\fR beside the program.\n"
      ".TP\n.B TESSARIN_OPENER\n"
      "The program that opens reports, outputs and help pages (default \\fBxdg\\-open\\fR); it is run with the "
      "file as its one argument, never through a shell.\n"
      ".TP\n.B XDG_CONFIG_HOME\n"
      "Where the settings and the log are kept (default \\fI~/.config\\fR).\n"
      ".TP\n.B XDG_DATA_HOME\n"
      "Where the conversion jobs keep their temporary files (default \\fI~/.local/share\\fR).\n"
      ".TP\n.B XDG_DOCUMENTS_DIR\n"
      "The output folder a new user starts with (default \\fI~/Documents\\fR).\n"
      ".SH FILES\n"
      ".TP\n.I $XDG_CONFIG_HOME/Norvane/Tessarin/Tessarin.cfs\n"
      "The settings: the choices the window remembers for each command, as typed JSON (see "
      "\\fBtessarin settings\\fR).\n"
      ".TP\n.I $XDG_CONFIG_HOME/Norvane/Tessarin/Tessarin.txt\n"
      "The log, appended to across runs.\n"
      ".TP\n.I $XDG_DATA_HOME/Norvane/TSTemp/\n"
      "The conversion jobs' temporary files.\n"
      ".TP\n.I ../lib/tessarin/Tessarin.API\n"
      "Beside the program: the plug-in module that provides the commands.\n"
      ".TP\n.I ../lib/tessarin/Tessarin.CHM/\n"
      "Beside the program: the help pages (\\fBtessarin help\\-docs\\fR opens them).\n";
}

}  // namespace

// Header must come first because .TH starts the page. The commands sit between the fixed
// description and the closing sections.
std::string ManualPage(const std::vector<CommandDescription>& commands, const std::string& version) {
  std::string page;
  Header(page, version);
  Description(page);
  page += ".SH COMMANDS\n";
  for (const CommandDescription& command : commands) Command(page, command);
  Closing(page);
  return page;
}

}  // namespace tessarin::app
