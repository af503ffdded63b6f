#include "app/script/ScriptEngine.h"

#include <mujs.h>

#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/script/ScriptDocument.h"

// The callbacks below run between MuJS frames, which leave by longjmp: they
// keep every C++ object out of their own frames (texts handed to the
// interpreter live in the run's context) and call ScriptDocument, which
// never raises.

namespace tessarin::app {
namespace {

constexpr char kDocumentKey[] = "tessarin.document";
constexpr const char* kStandardInfoKeys[] = {"Title", "Author", "Subject", "Keywords", "Creator", "Producer"};

struct ScriptContext {
  ScriptDocument& document;
  std::string text;  // a value being handed to the interpreter
};

ScriptContext& Context(js_State* J) { return *static_cast<ScriptContext*>(js_getcontext(J)); }

[[noreturn]] void RaiseDocumentFailure(js_State* J) { js_error(J, "%s", Context(J).document.Failure().c_str()); }

// Runs body with interpreter errors caught here; 1 with the error on the
// stack when body raised. Nothing in this frame has a destructor to skip.
int Protected(js_State* J, js_CFunction body) {
  // js_try spelled out: its buffer is a void* to C++.
  if (setjmp(*static_cast<std::jmp_buf*>(js_savetry(J)))) return 1;
  body(J);
  js_endtry(J);
  return 0;
}

bool IsStandardInfoKey(const char* key) {
  for (const char* standard : kStandardInfoKeys)
    if (std::strcmp(key, standard) == 0) return true;
  return false;
}

// ---- this.<property>

void ReadOnly(js_State* J) { js_typeerror(J, "%s is read-only", static_cast<const char*>(js_currentfunctiondata(J))); }

void DefineGetter(js_State* J, const char* name, js_CFunction getter) {
  js_newcfunction(J, getter, name, 0);
  js_newcfunctionx(J, ReadOnly, name, 1, const_cast<char*>(name), nullptr);
  js_defaccessor(J, -3, name, JS_DONTCONF);
}

void DefineMethod(js_State* J, const char* name, js_CFunction method, int length) {
  js_newcfunction(J, method, name, length);
  js_defproperty(J, -2, name, JS_READONLY | JS_DONTENUM | JS_DONTCONF);
}

void NumPages(js_State* J) {
  int count = 0;
  if (!Context(J).document.PageCount(count)) RaiseDocumentFailure(J);
  js_pushnumber(J, count);
}

void DocumentFileName(js_State* J) { js_pushstring(J, Context(J).document.FileName().c_str()); }

void DocumentPath(js_State* J) {
  ScriptContext& context = Context(J);
  if (!context.document.Path(context.text)) RaiseDocumentFailure(J);
  js_pushstring(J, context.text.c_str());
}

// ---- this.info: every key is an entry of the document's Info dictionary

int InfoHas(js_State* J, void*, const char* key) {
  ScriptContext& context = Context(J);
  bool found = false;
  if (!context.document.GetInfo(key, context.text, found)) RaiseDocumentFailure(J);
  if (!found && !IsStandardInfoKey(key)) return 0;
  js_pushstring(J, context.text.c_str());
  return 1;
}

int InfoPut(js_State* J, void*, const char* key) {
  js_copy(J, -1);  // the assigned value stays the assignment's result
  const char* value = js_isundefined(J, -1) || js_isnull(J, -1) ? nullptr : js_tostring(J, -1);
  const bool written = Context(J).document.SetInfo(key, value);
  js_pop(J, 1);
  if (!written) RaiseDocumentFailure(J);
  return 1;
}

int InfoDelete(js_State* J, void*, const char* key) {
  if (!Context(J).document.SetInfo(key, nullptr)) RaiseDocumentFailure(J);
  return 1;
}

// ---- this.flattenPages, this.getField

void FlattenPages(js_State* J) {
  int pages = 0;
  if (!Context(J).document.PageCount(pages)) RaiseDocumentFailure(J);
  const bool hasFirst = js_isdefined(J, 1);
  const int first = hasFirst ? js_tointeger(J, 1) : 0;
  const int last = js_isdefined(J, 2) ? js_tointeger(J, 2) : hasFirst ? first : pages - 1;
  if (first < 0 || last < first || last >= pages)
    js_rangeerror(J, "flattenPages(%d, %d): the document has %d pages", first, last, pages);
  if (!Context(J).document.FlattenPages(first, last)) RaiseDocumentFailure(J);
  js_pushundefined(J);
}

// Answers null once the field is gone (flattened, say).
void FieldValue(js_State* J) {
  ScriptContext& context = Context(J);
  js_getproperty(J, 0, "name");
  bool found = false;
  if (!context.document.FieldValue(js_tostring(J, -1), context.text, found)) RaiseDocumentFailure(J);
  if (found)
    js_pushstring(J, context.text.c_str());
  else
    js_pushnull(J);
}

void GetField(js_State* J) {
  ScriptContext& context = Context(J);
  const char* name = js_tostring(J, 1);
  bool found = false;
  if (!context.document.FieldValue(name, context.text, found)) RaiseDocumentFailure(J);
  if (!found) {
    js_pushnull(J);
    return;
  }
  js_newobject(J);
  js_pushstring(J, name);
  js_defproperty(J, -2, "name", JS_READONLY | JS_DONTCONF);
  DefineGetter(J, "value", FieldValue);
}

// ---- console

void ConsolePrintln(js_State* J) {
  std::fprintf(stderr, "%s\n", js_isdefined(J, 1) ? js_tostring(J, 1) : "");
  js_pushundefined(J);
}

// ---- Set-up and errors

void InstallGlobals(js_State* J) {
  js_newobject(J);
  DefineMethod(J, "println", ConsolePrintln, 1);
  js_setglobal(J, "console");

  js_newobject(J);
  DefineGetter(J, "numPages", NumPages);
  DefineGetter(J, "documentFileName", DocumentFileName);
  DefineGetter(J, "path", DocumentPath);
  js_newobject(J);  // the prototype of info
  js_newuserdatax(J, "Info", nullptr, InfoHas, InfoPut, InfoDelete, nullptr);
  js_defproperty(J, -2, "info", JS_READONLY | JS_DONTCONF);
  DefineMethod(J, "flattenPages", FlattenPages, 2);
  DefineMethod(J, "getField", GetField, 1);
  js_setregistry(J, kDocumentKey);
}

void PushDocument(js_State* J) { js_getregistry(J, kDocumentKey); }

// "name:line" of the innermost script frame of a stack trace ("\n\tat
// f (name:line)\n\tat name:line"); empty when none has a line.
std::string InnermostLocation(const char* trace) {
  for (const char* at = std::strstr(trace, "\tat "); at; at = std::strstr(at + 1, "\tat ")) {
    std::string frame(at + 4, std::strcspn(at + 4, "\n"));
    if (frame.back() == ')' && frame.find('(') != std::string::npos)
      frame = frame.substr(frame.rfind('(') + 1, frame.size() - frame.rfind('(') - 2);
    const std::size_t colon = frame.rfind(':');
    if (colon != std::string::npos && colon + 1 < frame.size() &&
        std::isdigit(static_cast<unsigned char>(frame[colon + 1])))
      return frame;
  }
  return {};
}

// With the raised value on top: its text ("Exception: " before a value that
// is no error object), and where it was raised, into the context's text.
void DescribeError(js_State* J) {
  const bool isError = js_iserror(J, -1);
  if (isError)
    js_getproperty(J, -1, "stackTrace");
  else
    js_pushundefined(J);
  const char* trace = js_isstring(J, -1) ? js_tostring(J, -1) : nullptr;
  ScriptContext& context = Context(J);
  context.text = isError ? "" : "Exception: ";
  context.text += js_tostring(J, -2);
  if (!trace) return;
  const std::string location = InnermostLocation(trace);
  if (!location.empty() && context.text.find(location) == std::string::npos) context.text += " (" + location + ")";
}

struct StateDeleter {
  void operator()(js_State* J) const { js_freestate(J); }
};

}  // namespace

bool ScriptEngine::Run(const std::string& name, const std::string& code, ScriptDocument& document,
                       std::string& failure) {
  ScriptContext context{document, {}};
  std::unique_ptr<js_State, StateDeleter> state(js_newstate(nullptr, nullptr, 0));
  if (!state) {
    failure = "Error: no memory for the script interpreter";
    return false;
  }
  js_State* J = state.get();
  js_setcontext(J, &context);
  if (Protected(J, InstallGlobals) == 0 && js_ploadstring(J, name.c_str(), code.c_str()) == 0 &&
      Protected(J, PushDocument) == 0 && js_pcall(J, 0) == 0)
    return true;
  failure = Protected(J, DescribeError) == 0 ? context.text : "Error: the script raised a value that has no text";
  return false;
}

}  // namespace tessarin::app
