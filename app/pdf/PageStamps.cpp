/*
 * Adds and removes tagged text stamps on qpdf pages. FrameOf turns the crop box and /Rotate into
 * an upright frame, with a matrix into page space. AddStamp draws one StampLine as a form XObject
 * in frame coordinates and tags the form with its kind under /PieceInfo. It then either draws the
 * form from the page content or makes it a watermark annotation's appearance. RemoveStamps finds
 * tagged forms with IsStampOf and strips their Do operators with DropDrawings.
 */
#include "app/pdf/PageStamps.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QUtil.hh>
#include <set>
#include <vector>

#include "app/pdf/fonts/FontFiles.h"
#include "app/pdf/fonts/FontModel.h"

namespace tessarin::app {
namespace {

std::string Number(double value) { return QUtil::double_to_string(value, 4); }

// Any level that is absent or not a dictionary gives false. Only a name equal to "/" plus kind
// matches, so kind Bates matches /Bates.
bool IsStampOf(QPDFObjectHandle xobject, const std::string& kind) {
  if (!xobject.isStream()) return false;
  QPDFObjectHandle node = xobject.getDict();
  for (const char* key : {"/PieceInfo", "/ADBE_CompoundType", "/Private"}) {
    if (!node.isDictionary()) return false;
    node = node.getKey(key);
  }
  return node.isName() && node.getName() == "/" + kind;
}

// The page's own resources and its own XObject dictionary, copied when
// shared with other pages or inherited, so that entries added or removed
// here touch this page only.
QPDFObjectHandle OwnXObjects(QPDFPageObjectHelper& page) {
  QPDFObjectHandle resources = page.getAttribute("/Resources", true);
  if (!resources.isDictionary()) {
    resources = QPDFObjectHandle::newDictionary();
    page.getObjectHandle().replaceKey("/Resources", resources);
  }
  QPDFObjectHandle xobjects = resources.getKey("/XObject");
  // The XObject dictionary is always replaced by a shallow copy, so adding or removing keys never
  // changes a dictionary other pages share; the XObject streams themselves stay shared.
  xobjects = xobjects.isDictionary() ? xobjects.shallowCopy() : QPDFObjectHandle::newDictionary();
  resources.replaceKey("/XObject", xobjects);
  return xobjects;
}

// Drops "/Name Do" for the names given, keeping every other token as it was.
class DropDrawings : public QPDFObjectHandle::TokenFilter {
 public:
  // names_ is a reference, so the set must outlive the filter.
  explicit DropDrawings(const std::set<std::string>& names) : names_(names) {}
  int Dropped() const { return dropped_; }

  // A matching name is held back, with the blanks and comments after it. If the next other token
  // is the word Do, all of it becomes one blank and is counted, so "/Bates0 Do" leaves " ". Any
  // other token writes the held tokens back unchanged.
  void handleToken(QPDFTokenizer::Token const& token) override {
    if (!pending_.empty()) {
      if (token.getType() == QPDFTokenizer::tt_space || token.getType() == QPDFTokenizer::tt_comment) {
        pending_.push_back(token);
        return;
      }
      if (token.getType() == QPDFTokenizer::tt_word && token.getValue() == "Do") {
        pending_.clear();
        ++dropped_;
        write(" ");
        return;
      }
      // After a flush the current token is still checked, since it may be another matching name.
      Flush();
    }
    if (token.getType() == QPDFTokenizer::tt_name && names_.count(token.getValue())) {
      pending_.push_back(token);
      return;
    }
    writeToken(token);
  }
  void handleEOF() override { Flush(); }

 private:
  void Flush() {
    for (const QPDFTokenizer::Token& token : pending_) writeToken(token);
    pending_.clear();
  }

  const std::set<std::string>& names_;
  std::vector<QPDFTokenizer::Token> pending_;
  int dropped_ = 0;
};

// Draws inside q/Q: an optional gs, then a cm that moves the origin to x y and turns by rotation
// (90 degrees gives 0 1 -1 0 x y), then the colour, then one Tj of hex-encoded font bytes.
std::string LineContent(const StampLine& line, const std::string& fontName, const std::string& stateName) {
  host::PDFontImpl& font = *line.font.Impl();
  const double radians = line.rotation * std::numbers::pi / 180;
  const double cosine = std::cos(radians);
  const double sine = std::sin(radians);
  std::string content = "q\n";
  if (!stateName.empty()) content += stateName + " gs\n";
  content += Number(cosine) + " " + Number(sine) + " " + Number(-sine) + " " + Number(cosine) + " " + Number(line.x) +
             " " + Number(line.y) + " cm\n";
  const std::string colour = Number(line.red) + " " + Number(line.green) + " " + Number(line.blue);
  content += colour + " rg\nBT\n" + fontName + " " + Number(line.size) + " Tf\n0 0 Td\n<" +
             QUtil::hex_encode(EncodeText(font, line.text)) + "> Tj\nET\n";
  // The underline is a filled bar the text's width long, starting 0.12 size below the baseline and
  // 0.05 size thick: at size 10, y runs from -1.2 to -0.7.
  if (line.underline) {
    const double width = TextWidthInPoints(font, line.text, line.size);
    content += "0 " + Number(-line.size * 0.12) + " " + Number(width) + " " + Number(line.size * 0.05) + " re f\n";
  }
  return content + "Q\n";
}

}  // namespace

// An unknown name gives a null PDFont. FileFontOf raises if the face cannot be read. A face
// lacking a glyph the text shows gives way to the file UnicodeFontFor finds covering the most.
host::PDFont StampFont(host::PDDoc doc, const std::string& fontName, const std::string& text) {
  const std::string file = FontFileForName(fontName);
  if (file.empty()) return {};
  host::PDFont font = FileFontOf(doc, file);
  return FontCovers(*font.Impl(), text) ? font : UnicodeFontFor(doc, text);
}

// Corners may come in either order. /Rotate may be inherited and is taken modulo 360, with -90
// becoming 270; anything but 90, 180 or 270 counts as 0. Box 0 0 612 792 with /Rotate 90 gives a
// 792 by 612 frame and matrix 0 1 -1 0 612 0, which maps frame point 0 0 to 612 0.
PageFrame FrameOf(QPDFPageObjectHelper& page) {
  const QPDFObjectHandle::Rectangle box = page.getCropBox().getArrayAsRectangle();
  const double llx = std::min(box.llx, box.urx);
  const double lly = std::min(box.lly, box.ury);
  const double w = std::fabs(box.urx - box.llx);
  const double h = std::fabs(box.ury - box.lly);
  QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
  int degrees = rotate.isInteger() ? static_cast<int>(rotate.getIntValue() % 360) : 0;
  if (degrees < 0) degrees += 360;
  PageFrame frame;
  switch (degrees) {
    case 90:
      frame = {h, w, 0, 1, -1, 0, llx + w, lly};
      break;
    case 180:
      frame = {w, h, -1, 0, 0, -1, llx + w, lly + h};
      break;
    case 270:
      frame = {h, w, 0, -1, 1, 0, llx, lly + h};
      break;
    default:
      frame = {w, h, 1, 0, 0, 1, llx, lly};
  }
  return frame;
}

void AddStamp(QPDF& qpdf, QPDFPageObjectHelper& page, const StampLine& line, const std::string& kind,
              StampLayer layer) {
  const PageFrame frame = FrameOf(page);
  QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
  fonts.replaceKey("/F0", line.font.Impl()->dict);
  QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
  resources.replaceKey("/Font", fonts);
  std::string stateName;
  if (line.opacity < 1) {
    QPDFObjectHandle state = QPDFObjectHandle::parse("<< /Type /ExtGState >>");
    state.replaceKey("/ca", QPDFObjectHandle::newReal(line.opacity, 3));
    state.replaceKey("/CA", QPDFObjectHandle::newReal(line.opacity, 3));
    QPDFObjectHandle states = QPDFObjectHandle::newDictionary();
    states.replaceKey("/G0", state);
    resources.replaceKey("/ExtGState", states);
    stateName = "/G0";
  }
  QPDFObjectHandle form = qpdf.newStream(LineContent(line, "/F0", stateName));
  QPDFObjectHandle dict = form.getDict();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  dict.replaceKey("/BBox", QPDFObjectHandle::newFromRectangle({0, 0, frame.width, frame.height}));
  dict.replaceKey("/Resources", resources);
  QPDFObjectHandle compound = QPDFObjectHandle::newDictionary();
  compound.replaceKey("/Private", QPDFObjectHandle::newName("/" + kind));
  QPDFObjectHandle pieceInfo = QPDFObjectHandle::newDictionary();
  pieceInfo.replaceKey("/ADBE_CompoundType", compound);
  dict.replaceKey("/PieceInfo", pieceInfo);
  const QPDFObjectHandle::Matrix matrix(frame.a, frame.b, frame.c, frame.d, frame.e, frame.f);

  // /F 4 is the print flag. The form's /Matrix maps its frame-sized BBox onto the crop box given
  // as /Rect. /Annots is copied before the append, so a shared array is left alone.
  if (layer == StampLayer::Annotation) {
    dict.replaceKey("/Matrix", QPDFObjectHandle::newFromMatrix(matrix));
    QPDFObjectHandle annotation = QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Watermark /F 4 >>");
    annotation.replaceKey("/Rect", page.getCropBox());
    annotation.replaceKey("/AP", QPDFObjectHandle::newDictionary({{"/N", form}}));
    annotation.replaceKey("/P", page.getObjectHandle());
    QPDFObjectHandle annotations = page.getObjectHandle().getKey("/Annots");
    annotations = annotations.isArray() ? annotations.shallowCopy() : QPDFObjectHandle::newArray();
    annotations.appendItem(qpdf.makeIndirectObject(annotation));
    page.getObjectHandle().replaceKey("/Annots", annotations);
    return;
  }
  QPDFObjectHandle xobjects = OwnXObjects(page);
  std::string name;
  // The empty check forces one pass. With /Bates0 taken, the names tried are /Bates0 then /Bates1.
  for (int n = 0; name.empty() || xobjects.hasKey(name); ++n) name = "/" + kind + std::to_string(n);
  xobjects.replaceKey(name, form);
  const std::string draw = "q " + Number(frame.a) + " " + Number(frame.b) + " " + Number(frame.c) + " " +
                           Number(frame.d) + " " + Number(frame.e) + " " + Number(frame.f) + " cm " + name +
                           " Do Q\n";
  // OnTop wraps the earlier content in q ... Q as separate streams, so any state it leaves is
  // undone before the draw. The leading newline keeps Q apart from that content's last token.
  if (layer == StampLayer::Behind) {
    page.addPageContents(qpdf.newStream(draw), true);
  } else {
    page.addPageContents(qpdf.newStream("q\n"), true);
    page.addPageContents(qpdf.newStream("\nQ\n" + draw), false);
  }
}

int RemoveStamps(QPDF& qpdf, QPDFPageObjectHelper& page, const std::string& kind) {
  int removed = 0;
  QPDFObjectHandle annotations = page.getObjectHandle().getKey("/Annots");
  if (annotations.isArray()) {
    QPDFObjectHandle kept = QPDFObjectHandle::newArray();
    for (QPDFObjectHandle annotation : annotations.aitems()) {
      QPDFObjectHandle appearance = annotation.isDictionary() ? annotation.getKey("/AP") : annotation;
      if (appearance.isDictionary() && IsStampOf(appearance.getKey("/N"), kind)) {
        ++removed;
      } else {
        kept.appendItem(annotation);
      }
    }
    if (removed) page.getObjectHandle().replaceKey("/Annots", kept);
  }
  QPDFObjectHandle resources = page.getAttribute("/Resources", false);
  if (!resources.isDictionary() || !resources.getKey("/XObject").isDictionary()) return removed;
  std::set<std::string> names;
  for (const auto& [name, xobject] : resources.getKey("/XObject").ditems())
    if (IsStampOf(xobject, kind)) names.insert(name);
  if (names.empty()) return removed;
  DropDrawings filter(names);
  Pl_Buffer buffer("stamps removed");
  // filterContents reads every content stream as one, so /Contents becomes a single new stream.
  // Only then do the names leave a page-local copy of the XObject dictionary.
  page.filterContents(&filter, &buffer);
  std::unique_ptr<Buffer> data(buffer.getBuffer());
  page.getObjectHandle().replaceKey(
      "/Contents",
      qpdf.newStream(std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize())));
  QPDFObjectHandle xobjects = OwnXObjects(page);
  for (const std::string& name : names) xobjects.removeKey(name);
  return removed + filter.Dropped();
}

}  // namespace tessarin::app
