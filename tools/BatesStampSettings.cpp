/*
 * Turns one BatesStampSettings into the cabinets of the host's "BatesCmd" batch command and runs
 * it on a document. AddBatesNumbers makes the command and a configuration cabinet, then a
 * parameter cabinet. PutStampCell and PutDefaults fill it under "HeadFoot", and PutRange fills it
 * under "HeadFootCmd". Child finds or makes each nested cabinet, so the helpers add to one shared
 * tree. The command runs only after both cabinets are set on it.
 */
#include "tools/BatesStampSettings.h"

#include "document/CAcrobatDoc.h"
#include "host/CoreTable.h"
#include "util/HostHold.h"

namespace tessarin {
namespace {

constexpr std::int32_t kNoUserInterface = 3;

host::SupportTable& Support() { return *host::Tables().support; }
host::ASAtom Atom(const std::string& text) { return host::Tables().core->AtomFromString(text); }

// The cabinet at key of parent, made when missing; parent keeps owning it.
host::Cabinet Child(host::Cabinet parent, const std::string& key) {
  // An existing cabinet is reused, so its keys are kept; otherwise a new one is stored, and the
  // result is whatever CabGetCab then gives for the key.
  if (host::Cabinet child = Support().CabGetCab(parent, key)) return child;
  Support().CabPutCab(parent, key, Support().CabNew());
  return Support().CabGetCab(parent, key);
}

void PutStampCell(host::Cabinet headFoot, const BatesStampSettings& settings) {
  static const char* const kPlaces[] = {"LEFT", "CENTER", "RIGHT"};
  // A place outside 0 to 2 would index past kPlaces, so no cell is written; the defaults and range
  // are still written and the command still runs.
  if (settings.horizontal < 0 || settings.horizontal > 2) return;
  // Only 0 selects the header; any other value selects the footer. Example: horizontal 2 with
  // vertical 1 writes HeadFoot/FOOTER/Foot/RIGHT.
  const bool header = settings.vertical == 0;
  host::Cabinet cell = Child(Child(Child(headFoot, header ? "HEADER" : "FOOTER"), header ? "Head" : "Foot"),
                             kPlaces[settings.horizontal]);
  Support().CabPutInt(cell, "0BatesNumDigits", settings.digits);
  Support().CabPutText(cell, "0BatesPrefix", settings.prefix);
  Support().CabPutInt(cell, "0BatesStartNum", settings.startNumber);
  Support().CabPutText(cell, "0BatesSuffix", settings.suffix);
  Support().CabPutInt(cell, "0Field", 1);
  Support().CabPutAtom(cell, "0FontCharSet", Atom("Roman"));
  Support().CabPutAtom(cell, "0FontEncoding", Atom("WinAnsiEncoding"));
  Support().CabPutAtom(cell, "0FontName", Atom(settings.fontName));
  Support().CabPutAtom(cell, "0FontType", Atom(settings.fontType));
  Support().CabPutReal(cell, "0FontSize", settings.fontSize);
  Support().CabPutInt(cell, "0Style", 6);
}

void PutDefaults(host::Cabinet headFoot, const BatesStampSettings& settings) {
  Support().CabPutAtom(headFoot, "DefaultFontCharSet", Atom("Roman"));
  Support().CabPutAtom(headFoot, "DefaultFontEncoding", Atom("WinAnsiEncoding"));
  Support().CabPutAtom(headFoot, "DefaultFontName", Atom(settings.fontName));
  Support().CabPutAtom(headFoot, "DefaultFontType", Atom(settings.fontType));
  Support().CabPutReal(headFoot, "DefaultFontSize", settings.fontSize);
  Support().CabPutInt(headFoot, "NumDigits", settings.digits);
  Support().CabPutBool(headFoot, "Even", true);
  Support().CabPutBool(headFoot, "Odd", true);
  Support().CabPutInt(headFoot, "PageNumStart", 0);
  Support().CabPutText(headFoot, "Prefix", settings.prefix);
  Support().CabPutText(headFoot, "Suffix", settings.suffix);
  Support().CabPutBool(headFoot, "Underline", settings.underline);
  Support().CabPutBool(headFoot, "Replace", settings.replace);
  // Channels of 0 to 255 become fractions: 255 gives 1.0 and 128 gives about 0.502.
  Support().CabPutReal(headFoot, "Color1", settings.red / 255.0);
  Support().CabPutReal(headFoot, "Color2", settings.green / 255.0);
  Support().CabPutReal(headFoot, "Color3", settings.blue / 255.0);
  Support().CabPutReal(headFoot, "Color4", 0);
  Support().CabPutAtom(headFoot, "ColorSpace", Atom("DeviceRGB"));
}

void PutRange(host::Cabinet command, const BatesStampSettings& settings) {
  // Page numbers go in unchanged, counted from 0; margins go in as points.
  Support().CabPutInt(command, "START", settings.firstPage);
  Support().CabPutInt(command, "END", settings.lastPage);
  Support().CabPutReal(command, "BottomMargin", settings.bottom);
  Support().CabPutReal(command, "LeftMargin", settings.left);
  Support().CabPutReal(command, "RightMargin", settings.right);
  Support().CabPutReal(command, "TopMargin", settings.top);
}

}  // namespace

bool AddBatesNumbers(CAcrobatDoc& doc, const BatesStampSettings& settings, std::string* failure) {
  // This early return leaves failure untouched, so it carries no reason for a missing document or
  // table.
  if (!doc.HasDocument() || !host::Tables().view || !host::Tables().support) return false;
  host::ViewTable& view = *host::Tables().view;
  try {
    // A null command means the host has none of that name; only this case writes a fixed text to
    // failure.
    const HostHold<host::BatchCommand> command = HoldBatchCommand("BatesCmd");
    if (!command.get()) {
      if (failure) *failure = "The host has no Bates command.";
      return false;
    }
    const HostHold<host::Cabinet> config = HoldNewCabinet();
    Support().CabPutInt(config.get(), "UIPolicy", kNoUserInterface);
    view.BatchCommandSetConfig(command.get(), config.get());
    const HostHold<host::Cabinet> params = HoldNewCabinet();
    host::Cabinet headFoot = Child(params.get(), "HeadFoot");
    PutStampCell(headFoot, settings);
    PutDefaults(headFoot, settings);
    PutRange(Child(params.get(), "HeadFootCmd"), settings);
    view.BatchCommandSetParams(command.get(), params.get());
    // A failed run takes the command's own reason. Host errors from any step above reach the catch
    // and give their own text instead.
    if (doc.RunCommand(command.get())) return true;
    if (failure) *failure = view.BatchCommandFailure(command.get());
    return false;
  } catch (const host::HostError& error) {
    if (failure) *failure = error.what();
    return false;
  }
}

}  // namespace tessarin
