#include "app/pdf/ContentModel.h"

#include <qpdf/BufferInputSource.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QUtil.hh>
#include <set>

#include "app/pdf/QpdfErrors.h"
#include "app/pdf/fonts/FontModel.h"
#include "host/PDModelTable.h"

namespace tessarin::app {
namespace {

using host::ContentElementImpl;
using host::ContentEntry;
using host::PageContentImpl;

const std::set<std::string> kPathConstruction = {"m", "l", "c", "v", "y", "h", "re"};
const std::set<std::string> kPathPainting = {"S", "s", "f", "F", "f*", "B", "B*", "b", "b*", "n"};
const std::set<std::string> kTextShowing = {"Tj", "TJ", "'", "\""};

double NumberOf(QPDFObjectHandle obj) { return obj.isNumber() ? obj.getNumericValue() : 0; }

// Groups the operators of a content stream into elements as the parser
// hands them over; offsets refer to data.
class ElementBuilder : public QPDFObjectHandle::ParserCallbacks {
 public:
  ElementBuilder(const std::string& data, PageContentImpl& content) : data_(data), content_(content) {
    frames_.push_back(&content.entries);
  }

  void handleObject(QPDFObjectHandle obj, size_t offset, size_t length) override {
    if (!obj.isOperator()) {
      if (operandStart_ == std::string::npos) operandStart_ = offset;
      operands_.push_back(obj);
      return;
    }
    const std::size_t start = operandStart_ == std::string::npos ? offset : operandStart_;
    Operator(obj.getOperatorValue(), start, offset + length);
    operands_.clear();
    operandStart_ = std::string::npos;
  }

  void handleEOF() override {
    if (mode_ != Mode::None) FinishElement(data_.size());
  }

 private:
  enum class Mode { None, Text, Path, InlineImage };

  void Operator(const std::string& op, std::size_t start, std::size_t end) {
    switch (mode_) {
      case Mode::Text:
        return TextOperator(op, end);
      case Mode::InlineImage:
        if (op == "EI") FinishElement(end);
        return;
      case Mode::Path:
        if (kPathConstruction.count(op) || op == "W" || op == "W*") return;
        if (kPathPainting.count(op)) return FinishElement(end);
        FinishElement(start);
        break;
      case Mode::None:
        break;
    }
    if (op == "BT") return BeginElement(Mode::Text, host::kElementText, start);
    if (op == "BI") return BeginElement(Mode::InlineImage, host::kElementImage, start);
    if (kPathConstruction.count(op)) return BeginElement(Mode::Path, host::kElementPath, start);
    if (op == "Do") return AddXObject(start, end);
    if (op == "sh") return AddElement(host::kElementOther, start, end);
    if (op == "BDC" || op == "BMC") return BeginContainer(start, end);
    if (op == "EMC" && frames_.size() > 1) {
      frames_.pop_back();
      return;
    }
    frames_.back()->push_back(ContentEntry{nullptr, data_.substr(start, end - start)});
  }

  void TextOperator(const std::string& op, std::size_t end) {
    if (op == "ET") return FinishElement(end);
    if (op == "Tf" && !operands_.empty() && operands_.front().isName()) {
      fontName_ = operands_.front().getName();
      QPDFObjectHandle fonts = content_.resources.isDictionary() ? content_.resources.getKey("/Font")
                                                                 : QPDFObjectHandle::newNull();
      font_ = fonts.isDictionary() ? fonts.getKey(fontName_) : QPDFObjectHandle::newNull();
    } else if (op == "Tm" && operands_.size() == 6) {
      matrix_ = host::Matrix{NumberOf(operands_[0]), NumberOf(operands_[1]), NumberOf(operands_[2]),
                             NumberOf(operands_[3]), NumberOf(operands_[4]), NumberOf(operands_[5])};
    } else if (kTextShowing.count(op) && !operands_.empty()) {
      host::TextRunData run;
      run.fontName = fontName_;
      run.font = font_;
      run.matrix = matrix_;
      QPDFObjectHandle shown = operands_.back();
      if (shown.isString()) run.bytes = shown.getStringValue();
      if (shown.isArray())
        for (auto& item : shown.aitems())
          if (item.isString()) run.bytes += item.getStringValue();
      current_->runs.push_back(std::move(run));
    }
  }

  std::shared_ptr<ContentElementImpl> NewElement(int type) {
    auto element = std::make_shared<ContentElementImpl>();
    element->type = type;
    element->qpdf = content_.qpdf;
    element->doc = content_.doc;
    element->resources = content_.resources;
    return element;
  }

  void BeginElement(Mode mode, int type, std::size_t start) {
    mode_ = mode;
    elementStart_ = start;
    current_ = NewElement(type);
    matrix_ = host::Matrix{};
  }

  void FinishElement(std::size_t end) {
    current_->raw = data_.substr(elementStart_, end - elementStart_);
    frames_.back()->push_back(ContentEntry{current_, {}});
    current_.reset();
    mode_ = Mode::None;
  }

  void AddElement(int type, std::size_t start, std::size_t end) {
    auto element = NewElement(type);
    element->raw = data_.substr(start, end - start);
    frames_.back()->push_back(ContentEntry{element, {}});
  }

  void AddXObject(std::size_t start, std::size_t end) {
    QPDFObjectHandle xobjects = content_.resources.isDictionary() ? content_.resources.getKey("/XObject")
                                                                  : QPDFObjectHandle::newNull();
    QPDFObjectHandle xobject = !operands_.empty() && operands_.front().isName() && xobjects.isDictionary()
                                   ? xobjects.getKey(operands_.front().getName())
                                   : QPDFObjectHandle::newNull();
    const bool isForm = xobject.isStream() && xobject.getDict().getKey("/Subtype").isNameAndEquals("/Form");
    AddElement(isForm ? host::kElementForm : host::kElementImage, start, end);
    frames_.back()->back().element->xobject = xobject;
  }

  void BeginContainer(std::size_t start, std::size_t end) {
    AddElement(host::kElementContainer, start, end);
    auto& container = frames_.back()->back().element;
    container->inner = std::make_shared<PageContentImpl>();
    container->inner->qpdf = content_.qpdf;
    container->inner->doc = content_.doc;
    container->inner->resources = content_.resources;
    frames_.push_back(&container->inner->entries);
  }

  const std::string& data_;
  PageContentImpl& content_;
  std::vector<std::vector<ContentEntry>*> frames_;
  std::vector<QPDFObjectHandle> operands_;
  std::size_t operandStart_ = std::string::npos;
  Mode mode_ = Mode::None;
  std::size_t elementStart_ = 0;
  std::shared_ptr<ContentElementImpl> current_;
  std::string fontName_;
  QPDFObjectHandle font_;
  host::Matrix matrix_;
};

// Names for the resources of new elements in one resource dictionary.
class ResourceNamer {
 public:
  explicit ResourceNamer(QPDFObjectHandle resources) : resources_(resources) {}

  std::string NameFor(const std::string& category, QPDFObjectHandle object, const std::string& prefix) {
    QPDFObjectHandle dict = Category(category);
    if (object.isIndirect())
      for (auto& [key, value] : dict.ditems())
        if (value.isIndirect() && value.getObjGen() == object.getObjGen()) return key;
    std::string name = resources_.getUniqueResourceName("/" + prefix, suffix_);
    dict.replaceKey(name, object);
    return name;
  }

  std::string OpacityState(double fill, double stroke) {
    QPDFObjectHandle dict = Category("/ExtGState");
    for (auto& [key, value] : dict.ditems())
      if (value.isDictionary() && value.getKey("/ca").isNumber() && value.getKey("/CA").isNumber() &&
          value.getKey("/ca").getNumericValue() == fill && value.getKey("/CA").getNumericValue() == stroke)
        return key;
    QPDFObjectHandle state = QPDFObjectHandle::newDictionary();
    state.replaceKey("/Type", QPDFObjectHandle::newName("/ExtGState"));
    state.replaceKey("/ca", QPDFObjectHandle::newReal(fill, 3));
    state.replaceKey("/CA", QPDFObjectHandle::newReal(stroke, 3));
    std::string name = resources_.getUniqueResourceName("/TxGS", suffix_);
    dict.replaceKey(name, state);
    return name;
  }

 private:
  QPDFObjectHandle Category(const std::string& category) {
    QPDFObjectHandle dict = resources_.getKey(category);
    if (!dict.isDictionary()) {
      dict = QPDFObjectHandle::newDictionary();
      resources_.replaceKey(category, dict);
    }
    return dict;
  }

  QPDFObjectHandle resources_;
  int suffix_ = 1;
};

std::string ColorOperators(const host::GraphicState& state) {
  auto color = [](const std::vector<double>& components, const char* gray, const char* rgb) {
    std::string text;
    for (double value : components) text += FormatNumber(value) + " ";
    return text + (components.size() >= 3 ? rgb : gray) + "\n";
  };
  return color(state.fillColor, "g", "rg") + color(state.strokeColor, "G", "RG");
}

std::string StateOperators(const host::GraphicState& state, ResourceNamer& namer) {
  std::string text = ColorOperators(state);
  if (state.fillOpacity < 1 || state.strokeOpacity < 1)
    text += namer.OpacityState(state.fillOpacity, state.strokeOpacity) + " gs\n";
  return text;
}

std::string HexBytes(const std::string& bytes) {
  return "<" + QUtil::hex_encode(bytes) + ">";
}

std::string SerializeEntries(std::vector<ContentEntry>& entries, ResourceNamer& namer);

std::string TextElementBytes(ContentElementImpl& element, ResourceNamer& namer) {
  std::string text;
  for (auto& run : element.runs) {
    host::PDFontImpl& font = *run.pdFont.Impl();
    text += "q\n";
    if (element.matrixSet) text += FormatMatrix(element.matrix) + " cm\n";
    text += StateOperators(run.state, namer);
    text += "BT\n" + namer.NameFor("/Font", font.dict, "TxF") + " " + FormatNumber(run.size) + " Tf\n";
    text += FormatMatrix(run.matrix) + " Tm\n" + HexBytes(run.bytes) + " Tj\nET\nQ\n";
  }
  return text;
}

std::string GeneratedBytes(ContentElementImpl& element, ResourceNamer& namer) {
  static const char* const kPaint[] = {"n", "S", "f", "B"};
  std::string matrix = element.matrixSet ? FormatMatrix(element.matrix) + " cm\n" : "";
  switch (element.type) {
    case host::kElementText:
      return TextElementBytes(element, namer);
    case host::kElementPath:
      return "q\n" + matrix + StateOperators(element.state, namer) + FormatNumber(element.state.lineWidth) +
             " w\n" + FormatNumber(element.state.miterLimit) + " M\n" + std::to_string(element.state.lineJoin) +
             " j\n" + std::to_string(element.state.lineCap) + " J\n" + FormatNumber(element.state.flatness) +
             " i\n" + element.pathOperators + kPaint[element.paint & 3] + "\nQ\n";
    case host::kElementForm:
      return "q\n" + matrix + namer.NameFor("/XObject", element.xobject, "TxFm") + " Do\nQ\n";
    case host::kElementContainer:
    case host::kElementGroup: {
      std::string open = element.type == host::kElementGroup ? std::string()
                         : element.properties.isDictionary()
                             ? "/" + element.tag + " " + namer.NameFor("/Properties", element.properties, "TxMC") +
                                   " BDC\n"
                             : "/" + element.tag + " BMC\n";
      std::string close = element.type == host::kElementGroup ? "" : "EMC\n";
      return open + SerializeEntries(element.inner->entries, namer) + close;
    }
  }
  return {};
}

std::string EntryBytes(ContentEntry& entry, ResourceNamer& namer) {
  if (!entry.element) return entry.raw + "\n";
  ContentElementImpl& element = *entry.element;
  if (element.generated) return GeneratedBytes(element, namer);
  if (element.type == host::kElementContainer)
    return element.raw + "\n" + SerializeEntries(element.inner->entries, namer) + "EMC\n";
  if (element.matrixSet) return "q\n" + FormatMatrix(element.matrix) + " cm\n" + element.raw + "\nQ\n";
  return element.raw + "\n";
}

bool IsReadAsFound(const ContentEntry& entry) {
  return !entry.element || (!entry.element->generated && !entry.element->matrixSet);
}

// Whether the operators never restore a state they did not save and leave
// none saved.
bool SavesBalanced(const std::string& bytes) {
  int depth = 0;
  QPDFTokenizer tokenizer;
  tokenizer.allowEOF();
  auto input = std::make_shared<BufferInputSource>("content", bytes);
  for (;;) {
    QPDFTokenizer::Token token = tokenizer.readToken(input, "content", true);
    if (token.getType() == QPDFTokenizer::tt_eof || token.getType() == QPDFTokenizer::tt_bad) break;
    if (token.getType() != QPDFTokenizer::tt_word) continue;
    if (token.getValue() == "q") ++depth;
    if (token.getValue() == "Q" && --depth < 0) return false;
    if (token.getValue() == "ID") {
      tokenizer.expectInlineImage(input);
      tokenizer.readToken(input, "content", true);
    }
  }
  return depth == 0;
}

// Operators as found are wrapped in a saved state when new elements follow
// them, so that a transformation they leave set does not move those.
std::string SerializeEntries(std::vector<ContentEntry>& entries, ResourceNamer& namer) {
  std::string out;
  std::string asFound;
  for (auto& entry : entries) {
    if (IsReadAsFound(entry)) {
      asFound += EntryBytes(entry, namer);
      continue;
    }
    if (!asFound.empty()) out += SavesBalanced(asFound) ? "q\n" + asFound + "Q\n" : asFound;
    asFound.clear();
    out += EntryBytes(entry, namer);
  }
  return out + asFound;
}

}  // namespace

std::string FormatNumber(double value) {
  if (value > -1e-9 && value < 1e-9) return "0";
  return QUtil::double_to_string(value, 5, true);
}

std::string FormatMatrix(const host::Matrix& m) {
  return FormatNumber(m.a) + " " + FormatNumber(m.b) + " " + FormatNumber(m.c) + " " + FormatNumber(m.d) + " " +
         FormatNumber(m.e) + " " + FormatNumber(m.f);
}

void ParseContent(const std::string& data, host::PageContentImpl& content) {
  ElementBuilder builder(data, content);
  try {
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(content.qpdf, data);
    QPDFObjectHandle::parseContentStream(stream, &builder);
  } catch (const std::exception& error) {
    RaiseDocError(host::kErrDamaged, error.what());
  }
}

std::string SerializeContent(host::PageContentImpl& content) {
  ResourceNamer namer(content.resources);
  return SerializeEntries(content.entries, namer);
}

std::string PageContentData(QPDFObjectHandle page) {
  std::string data;
  Pl_String sink("page content", nullptr, data);
  try {
    QPDFPageObjectHelper(page).pipeContents(&sink);
  } catch (const std::exception& error) {
    RaiseDocError(host::kErrDamaged, error.what());
  }
  return data;
}

namespace {

const std::vector<std::size_t>& ElementEntries(host::PageContentImpl& content) {
  if (!content.elementEntriesValid) {
    content.elementEntries.clear();
    for (std::size_t i = 0; i < content.entries.size(); ++i)
      if (content.entries[i].element) content.elementEntries.push_back(i);
    content.elementEntriesValid = true;
  }
  return content.elementEntries;
}

}  // namespace

std::size_t EntryOfElement(host::PageContentImpl& content, int index) {
  const auto& entries = ElementEntries(content);
  if (index < 0 || static_cast<std::size_t>(index) >= entries.size())
    throw host::HostError(kErrQpdfOperation, "There is no content element " + std::to_string(index) + ".");
  return entries[static_cast<std::size_t>(index)];
}

int ElementCount(host::PageContentImpl& content) { return static_cast<int>(ElementEntries(content).size()); }

}  // namespace tessarin::app
