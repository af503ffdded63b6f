/*
 * Builds a bash completion script from the command descriptions. BashCompletion writes two
 * variables listing the commands and the commands that take values as the next word. It then
 * writes _tessarin_options, with one case arm of option words per command, and _tessarin_values,
 * which maps COMMAND/NAME to value words or a status. Last comes the fixed driver kDriver, which
 * finds the command word, decides whether the cursor is on a value, an option or a file name, and
 * calls those functions. Each generated word passes through ShellWord so bash reads it back
 * literally.
 */
#include "app/cli/BashCompletion.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "app/cli/CliFrontEnd.h"

namespace tessarin::app {
namespace {

// A word as bash reads it back: bare when it holds only safe characters,
// otherwise in single quotes.
std::string ShellWord(const std::string& word) {
  // An empty word is not counted as safe, so it becomes ''.
  const bool safe = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) || u >= 0x80 || c == '-' || c == '_' || c == '.' || c == '/' || c == '=' || c == '+';
  });
  if (safe) return word;
  std::string quoted = "'";
  // A quote inside single quotes closes them, adds an escaped quote and reopens them: it's becomes
  // 'it'\''s'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Words(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) line += (line.empty() ? "" : " ") + ShellWord(word);
  return line;
}

// Flags and buttons take no value; every other kind is offered with a trailing '='.
bool TakesValue(OptionKind kind) { return kind != OptionKind::Flag && kind != OptionKind::Button; }

bool HasOption(const CommandDescription& command, const std::string& name) {
  for (const DialogDescription& dialog : command.dialogs)
    for (const OptionDescription& option : dialog.options)
      if (std::find(option.names.begin(), option.names.end(), name) != option.names.end()) return true;
  return false;
}

// The words offered after a command's "-": stable names first, then the
// "no-" forms of check boxes, then the names made from captions.
std::vector<std::string> OptionWords(const CommandDescription& command) {
  std::vector<std::string> first;
  std::vector<std::string> negated;
  std::vector<std::string> aliases;
  for (const DialogDescription& dialog : command.dialogs)
    for (const OptionDescription& option : dialog.options) {
      // The '=' suffix lets the driver drop the trailing space when it is the only match.
      const std::string suffix = TakesValue(option.kind) ? "=" : "";
      first.push_back("--" + option.names.front() + suffix);
      if (option.kind == OptionKind::Flag) negated.push_back("--no-" + option.names.front());
      for (std::size_t i = 1; i < option.names.size(); ++i) aliases.push_back("--" + option.names[i] + suffix);
    }
  // -o and --output= go first, when the synopsis mentions "-o ".
  if (command.synopsis.find("-o ") != std::string::npos) first.insert(first.begin(), {"-o", "--output="});
  // --script= is offered only to commands that have a run-script option.
  if (HasOption(command, "run-script")) first.push_back("--script=");
  first.push_back("--help");
  std::vector<std::string> words;
  std::set<std::string> seen;
  // Duplicates are dropped, keeping the first occurrence in group order.
  for (const auto* group : {&first, &negated, &aliases})
    for (const std::string& word : *group)
      if (seen.insert(word).second) words.push_back(word);
  return words;
}

// The values offered after "--NAME=": the option form of each choice
// (lower case, words joined by hyphens: no quoting needed), or its text when
// two choices share that form.
std::vector<std::string> ChoiceWords(const OptionDescription& option) {
  std::vector<std::string> words;
  std::set<std::string> forms;
  // Example: "High Quality" and "Fast" give high-quality and fast. If "A+" and "A" both map to
  // "a", or a choice maps to nothing, the raw texts are used instead.
  for (const std::string& choice : option.choices) forms.insert(OptionName(choice));
  const bool distinct = forms.size() == option.choices.size() && !forms.count("");
  for (const std::string& choice : option.choices) words.push_back(distinct ? OptionName(choice) : choice);
  return words;
}

// The case arms of a command's option values: one for its check boxes (yes
// or no), one for its path options (file names: status 1), one per choice.
void ValueArms(std::string& script, const CommandDescription& command) {
  // A name that an earlier option of the same command already has gets no second pattern; an
  // option left with no pattern gets no arm.
  std::set<std::string> seen;
  std::string flags;
  std::string paths;
  std::string choices;
  for (const DialogDescription& dialog : command.dialogs)
    for (const OptionDescription& option : dialog.options) {
      std::string patterns;
      for (const std::string& name : option.names)
        if (seen.insert(name).second)
          patterns += (patterns.empty() ? "" : "|") + ShellWord(command.command + "/" + name);
      if (patterns.empty()) continue;
      // Plain value and button options get no arm and fall to the final "*) return 2".
      if (option.kind == OptionKind::Flag)
        flags += (flags.empty() ? "" : "|") + patterns;
      else if (option.kind == OptionKind::Path)
        paths += (paths.empty() ? "" : "|") + patterns;
      else if (option.kind == OptionKind::Choice)
        choices += "    " + patterns + ") _tessarin_words=(" + Words(ChoiceWords(option)) + ") ;;\n";
    }
  // Check boxes share one arm, and path options share one that returns 1 for file names; the
  // choice arms follow.
  if (!flags.empty()) script += "    " + flags + ") _tessarin_words=(yes no) ;;\n";
  if (!paths.empty()) script += "    " + paths + ") return 1 ;;\n";
  script += choices;
}

// The driver skips the global words before the command. bash splits "--NAME=VALUE" at '=', so a
// current word of "=" or a previous word of "=" is handled alongside the unsplit form. Status 0
// offers the words, 1 file names, and 2 nothing; prefix reattaches "--NAME=" when the word was not
// split.
const char* const kDriver = R"(# The words of _tessarin_words that start with $1.
_tessarin_reply() {
  local word
  COMPREPLY=()
  for word in "${_tessarin_words[@]}"; do
    [[ $word == "$1"* ]] && COMPREPLY+=("$word")
  done
}

_tessarin() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  local i command=
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      --yes | --no | --quiet | -q | --settings=*) ;;
      *)
        command=${COMP_WORDS[i]}
        break
        ;;
    esac
  done
  COMPREPLY=()
  if [[ -z $command ]]; then
    _tessarin_words=(--yes --no --quiet --settings=saved --help --version $_tessarin_commands)
    _tessarin_reply "$cur"
    return
  fi

  # An option's value: "--NAME=VALUE" (bash splits it at '=' unless told
  # otherwise), the word after -o, or the word after an option that takes it.
  local name= value=$cur prefix=
  if [[ $cur == = ]]; then
    name=$prev value=
  elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
    name=${COMP_WORDS[COMP_CWORD - 2]}
  elif [[ $cur == --*=* ]]; then
    name=${cur%%=*} value=${cur#*=} prefix=${cur%%=*}=
  elif [[ $prev == -o || $prev == --output ]]; then
    name=--output
  elif [[ $prev == --* && " $_tessarin_next_word_commands " == *" $command "* ]]; then
    _tessarin_options "$command"
    [[ " ${_tessarin_words[*]} " == *" $prev= "* ]] && name=$prev
  fi
  if [[ -n $name ]]; then
    local kind=1
    _tessarin_words=()
    if [[ $name != --output ]]; then
      _tessarin_values "$command/${name#--}"
      kind=$?
    fi
    case $kind in
      0) _tessarin_reply "$value" ;;
      1)
        compopt -o filenames
        mapfile -t COMPREPLY < <(compgen -f -- "$value")
        ;;
    esac
    [[ -n $prefix ]] && COMPREPLY=("${COMPREPLY[@]/#/$prefix}")
    return 0
  fi

  if [[ $cur == -* ]]; then
    _tessarin_options "$command"
    _tessarin_reply "$cur"
    compopt -o nosort
    [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace
    return 0
  fi
  compopt -o filenames
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}

complete -F _tessarin tessarin
)";

}  // namespace

std::string BashCompletion(const std::vector<CommandDescription>& commands) {
  std::string script =
      "# bash completion for tessarin(1), made by 'tessarin --completion' from the options\n"
      "# of the commands' dialogs: make it again rather than edit it.\n\n";
  std::vector<std::string> names;
  std::vector<std::string> nextWord;
  for (const CommandDescription& command : commands) {
    names.push_back(command.command);
    // For these commands the driver also completes an option's value given as the next word.
    if (command.valueAsNextWord) nextWord.push_back(command.command);
  }
  // The joined names contain spaces, so ShellWord quotes the whole list as one word; the driver
  // later splits it on spaces.
  script += "_tessarin_commands=" + ShellWord(Words(names)) + "\n";
  script += "_tessarin_next_word_commands=" + ShellWord(Words(nextWord)) + "\n\n";

  script += "# The options of command $1, in _tessarin_words; those ending in '=' take a value.\n";
  script += "_tessarin_options() {\n  case $1 in\n";
  for (const CommandDescription& command : commands)
    script += "    " + ShellWord(command.command) + ") _tessarin_words=(" + Words(OptionWords(command)) + ") ;;\n";
  // An unknown command is offered only --help.
  script += "    *) _tessarin_words=(--help) ;;\n  esac\n}\n\n";

  script += "# The values of option $1 (COMMAND/NAME): 0 with the words in _tessarin_words,\n";
  script += "# 1 for file names, 2 when nothing is known.\n";
  script += "_tessarin_values() {\n  case $1 in\n";
  for (const CommandDescription& command : commands) ValueArms(script, command);
  script += "    */script) return 1 ;;\n    *) return 2 ;;\n  esac\n}\n\n";
  return script + kDriver;
}

}  // namespace tessarin::app
