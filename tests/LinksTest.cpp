/*
 * Exercises link actions, destinations, bookmarks and link walks on a five-page document built
 * fresh for each test. Each test first builds document objects through the host's object (Cos) and
 * page-model (PD) tables. It then drives CAcrobatAction or CAcrobatDoc over them and reads the
 * results back through the same tables. Tests that need file paths call Reopen first, so that the
 * document is saved under the temporary folder. DestText turns a destination into strings so that
 * whole destinations can be compared as vectors.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "document/CAcrobatAction.h"
#include "document/CAcrobatDoc.h"
#include "host/Tables.h"
#include "tests/support/TestHost.h"
#include "util/HostFiles.h"

namespace tessarin {
namespace {

namespace fs = std::filesystem;

// Both helpers dereference the host's shared function tables on every call, so UseRealHost in
// SetUp must run before any of them is used.
host::CosTable& Cos() { return *host::Tables().cos; }
host::PDModelTable& PD() { return *host::Tables().pdModel; }

constexpr double kUnset = host::PDModelTable::kDestUnset;

// A new document of five blank pages.
class LinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::UseRealHost();
    // mkdtemp rewrites the XXXXXX in place, so the pattern has to be a writable array rather than
    // a string literal.
    char pattern[] = "/tmp/linkstestXXXXXX";
    folder_ = mkdtemp(pattern);
    doc_.CreateNew();
    // The five pages get indices 0 to 4, which is why page 9 later counts as missing.
    for (int i = 0; i < 5; ++i) doc_.AddBlankPage(i - 1);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Saves and reopens, so that the document has a path.
  void Reopen() {
    // Relative file specifications are worked out against this saved path, so
    // TargetFilesAndAddresses needs it before it builds a remote link.
    const std::string path = (folder_ / "doc.pdf").string();
    ASSERT_TRUE(doc_.SaveAs(path));
    ASSERT_TRUE(doc_.Open(path));
  }
  host::PDDoc doc() const { return doc_.GetDoc(); }
  host::CosObj Action(const std::string& kind) { return PD().ActionNew(doc(), kind); }
  // Entry 0, the page, is skipped because its kind varies (page object or integer); callers check
  // it separately.
  std::vector<std::string> DestText(const host::CosObj& dest) {
    std::vector<std::string> items;
    for (int i = 1; i < Cos().ArrayLength(dest); ++i) {
      const host::CosObj item = Cos().ArrayGet(dest, i);
      // IsNull is tested first so that Type is never asked about a null object.
      switch (item.IsNull() ? host::CosType::Null : Cos().Type(item)) {
        case host::CosType::Name:
          items.push_back(Cos().NameValue(item));
          break;
        case host::CosType::Null:
          items.push_back("null");
          break;
        default:
          // Numbers are scaled by 100 and truncated toward zero, so 1.5 gives "150" and 400 gives
          // "40000"; a fraction below 0.01 is lost.
          items.push_back(std::to_string(static_cast<int>(Cos().RealValue(item) * 100)));
      }
    }
    return items;
  }

  fs::path folder_;
  CAcrobatDoc doc_;
};

// Codes 0 and 99, outside the named set, both come back as "GoTo", so unknown codes fall back to a
// plain GoTo.
TEST_F(LinksTest, KindCodesName) {
  EXPECT_EQ(CAcrobatAction::KindName(1), "GoTo");
  EXPECT_EQ(CAcrobatAction::KindName(2), "GoToR");
  EXPECT_EQ(CAcrobatAction::KindName(10), "JavaScript");
  EXPECT_EQ(CAcrobatAction::KindName(12), "GoToE");
  EXPECT_EQ(CAcrobatAction::KindName(0), "GoTo");
  EXPECT_EQ(CAcrobatAction::KindName(99), "GoTo");
}

// Coordinates written as value x 100.
TEST_F(LinksTest, DestinationsCarryOnlyTheCoordinatesTheirViewFixes) {
  // The sides are read as left 10, bottom 20, right 300, top 400: FitR lists all four in that
  // order, XYZ and FitH use the top, and FitV uses the left.
  const host::Rect rect{10, 20, 300, 400};
  const struct {
    const char* view;
    double zoom;
    std::vector<std::string> items;
  } cases[] = {
      {"XYZ", 1.5, {"XYZ", "1000", "40000", "150"}},
      {"XYZ", 0, {"XYZ", "1000", "40000", "0"}},  // 0 keeps the viewer's zoom
      {"Fit", 0, {"Fit"}},
      {"FitB", 0, {"FitB"}},
      {"FitH", 0, {"FitH", "40000"}},
      {"FitBH", 0, {"FitBH", "40000"}},
      {"FitV", 0, {"FitV", "1000"}},
      {"FitBV", 0, {"FitBV", "1000"}},
      {"FitR", 0, {"FitR", "1000", "2000", "30000", "40000"}},
  };
  for (const auto& c : cases) {
    const host::CosObj dest = CAcrobatAction::MakeDestination(doc(), 3, c.view, rect, c.zoom);
    ASSERT_FALSE(dest.IsNull()) << c.view;
    EXPECT_EQ(DestText(dest), c.items) << c.view;
    // Whatever the view, entry 0 must be the very page object of page 3, not a copy or a number.
    EXPECT_TRUE(Cos().Same(Cos().ArrayGet(dest, 0), PD().PageObject(doc(), 3)));
  }
  EXPECT_EQ(DestText(CAcrobatAction::MakeDestination(doc(), 0, "XYZ", {kUnset, kUnset, kUnset, kUnset}, kUnset)),
            (std::vector<std::string>{"XYZ", "null", "null", "null"}));
  // Page 9 is past the last page (4), so no destination is made.
  EXPECT_TRUE(CAcrobatAction::MakeDestination(doc(), 9, "Fit", rect, 0).IsNull()) << "no such page";
}

TEST_F(LinksTest, DestinationPageOfEachKind) {
  CAcrobatAction goTo;
  // The action is built from page 4's media box, and DestinationPage must map the page object in
  // the destination back to index 4.
  ASSERT_TRUE(goTo.MakeGoTo(doc(), 4, "FitH", PD().PageMediaBox(doc(), 4), 0));
  int page = -1;
  EXPECT_TRUE(goTo.DestinationPage(page));
  EXPECT_EQ(page, 4);

  const struct {
    const char* script;
    bool found;
    int page;
  } scripts[] = {{"this.pageNum = 12;", true, 12},
                 {"var a = 1; this.pageNum=3", true, 3},
                 {"this.print();", false, -1},
                 {"this.pageNum", false, -1}};
  for (const auto& s : scripts) {
    host::CosObj js = Action("JavaScript");
    Cos().DictPut(js, "JS", Cos().NewString(doc(), s.script));
    // The script is scanned for an assignment to this.pageNum, with or without spaces. A bare
    // "this.pageNum" with no value is not a match. Each case is a fresh action.
    EXPECT_EQ(CAcrobatAction(doc(), js).DestinationPage(page), s.found) << s.script;
    // A failing call writes -1: after the "=3" case leaves page at 3, the print case still expects
    // -1.
    EXPECT_EQ(page, s.page) << s.script;
  }

  CAcrobatAction remote;
  ASSERT_TRUE(remote.MakeRemoteGoTo(doc(), "/elsewhere/other.pdf", 40, "Fit"));
  EXPECT_TRUE(remote.DestinationPage(page));
  EXPECT_EQ(page, 40) << "the other file's page, not resolved here";

  EXPECT_FALSE(CAcrobatAction(doc(), Action("URI")).DestinationPage(page));
  // A default-constructed action has no action object and reports no page.
  EXPECT_FALSE(CAcrobatAction().DestinationPage(page));
  EXPECT_EQ(page, -1);
}

TEST_F(LinksTest, NamedDestinationsResolveThroughTreeDictionaryAndOldStyleDests) {
  host::CosObj holder = Cos().NewDict(doc());
  Cos().DictPut(holder, "D", CAcrobatAction::MakeDestination(doc(), 2, "Fit", {}, 0));
  PD().NameTreePut(doc(), "Dests", "wrapped", holder);
  PD().NameTreePut(doc(), "Dests", "plain", CAcrobatAction::MakeDestination(doc(), 1, "Fit", {}, 0));
  host::CosObj oldStyle = Cos().NewDict(doc());
  Cos().DictPut(oldStyle, "legacy", CAcrobatAction::MakeDestination(doc(), 3, "Fit", {}, 0));
  // The name is stored in the catalog's Dests dictionary, not in the name tree.
  Cos().DictPut(PD().DocGetCatalog(doc()), "Dests", oldStyle);

  host::CosObj dest;
  ASSERT_TRUE(CAcrobatAction::FindNamedDestination(doc(), "wrapped", dest));
  EXPECT_EQ(Cos().Type(dest), host::CosType::Array) << "the dictionary's D";
  EXPECT_TRUE(CAcrobatAction::FindNamedDestination(doc(), "plain", dest));
  // The catalog dictionary is not consulted by FindNamedDestination, even though following a link
  // does reach it below.
  EXPECT_FALSE(CAcrobatAction::FindNamedDestination(doc(), "legacy", dest)) << "only the name tree is searched";
  EXPECT_FALSE(CAcrobatAction::FindNamedDestination(doc(), "absent", dest));

  // Following a link resolves all three.
  const struct {
    host::CosObj name;
    int page;
  } links[] = {{Cos().NewString(doc(), "wrapped"), 2},
               {Cos().NewString(doc(), "plain"), 1},
               {Cos().NewName(doc(), "legacy"), 3},
               {Cos().NewString(doc(), "absent"), -1}};
  for (const auto& link : links) {
    host::CosObj action = Action("GoTo");
    PD().ActionSetDest(action, link.name);
    int page = -1;
    CAcrobatAction(doc(), action).DestinationPage(page);
    EXPECT_EQ(page, link.page);
  }
}

TEST_F(LinksTest, TargetFilesAndAddresses) {
  Reopen();
  std::string path;
  std::string message;
  EXPECT_FALSE(CAcrobatAction().GetTargetFile(path, message));
  EXPECT_EQ(message, "No action specified.");
  EXPECT_FALSE(CAcrobatAction(doc(), Action("Launch")).GetTargetFile(path, message));
  EXPECT_EQ(message, "Destination file is not specified.");
  EXPECT_FALSE(CAcrobatAction(doc(), Action("URI")).GetTargetFile(path, message));
  EXPECT_EQ(message, "");

  const std::string inside = (folder_ / "sub" / "target.pdf").string();
  CAcrobatAction remote;
  ASSERT_TRUE(remote.MakeRemoteGoTo(doc(), inside, 0, "Fit"));
  const host::CosObj spec = Cos().DictGet(remote.GetAction(), "F");
  // The target lies under the document's folder, so the stored F is relative to it. GetTargetFile
  // joins it back into the full path.
  EXPECT_EQ(Cos().StringBytes(Cos().DictGet(spec, "F")), "sub/target.pdf") << "relative to the document";
  ASSERT_TRUE(remote.GetTargetFile(path, message));
  EXPECT_EQ(path, inside);

  // A target outside the document's folder is stored as given, absolute.
  ASSERT_TRUE(remote.SetTargetFile("/somewhere/else.pdf"));
  EXPECT_EQ(Cos().StringBytes(Cos().DictGet(spec, "F")), "/somewhere/else.pdf");
  ASSERT_TRUE(remote.GetTargetFile(path, message));
  EXPECT_EQ(path, "/somewhere/else.pdf") << "the Unicode name follows";

  CAcrobatAction named;
  ASSERT_TRUE(named.MakeRemoteGoToNamed(doc(), inside, "chapter1"));
  EXPECT_EQ(Cos().StringBytes(PD().ActionGetDest(named.GetAction())), "chapter1");
  // An empty file path is refused.
  EXPECT_FALSE(named.MakeRemoteGoTo(doc(), "", 0, "Fit"));

  host::CosObj uri = Action("URI");
  std::string text;
  // A URI action without a URI key yields false.
  EXPECT_FALSE(CAcrobatAction(doc(), uri).GetURI(text));
  Cos().DictPut(uri, "URI", Cos().NewString(doc(), "https://example.org/a"));
  EXPECT_TRUE(CAcrobatAction(doc(), uri).GetURI(text));
  EXPECT_EQ(text, "https://example.org/a");
}

TEST_F(LinksTest, CopiesAreNewActionsAndDeepCopiesOwnTheirParts) {
  host::CosObj next = Action("URI");
  host::CosObj original = Action("GoTo");
  PD().ActionSetDest(original, CAcrobatAction::MakeDestination(doc(), 1, "Fit", {}, 0));
  Cos().DictPut(original, "Next", next);
  const CAcrobatAction source(doc(), original);

  CAcrobatAction shallow;
  // A shallow copy is a new action dictionary that shares its Next action with the source; a deep
  // copy gets its own Next.
  ASSERT_TRUE(shallow.CopyAction(source, false));
  EXPECT_FALSE(Cos().Same(shallow.GetAction(), original));
  EXPECT_TRUE(Cos().Same(Cos().DictGet(shallow.GetAction(), "Next"), next));

  CAcrobatAction deep;
  ASSERT_TRUE(deep.CopyAction(source, true));
  EXPECT_FALSE(Cos().Same(Cos().DictGet(deep.GetAction(), "Next"), next));
  const host::CosObj dest = PD().ActionGetDest(deep.GetAction());
  // Deep copying still refers to the same page object, so the copy's destination keeps resolving
  // to page 1.
  EXPECT_TRUE(Cos().Same(Cos().ArrayGet(dest, 0), PD().PageObject(doc(), 1))) << "pages are never copied";
  int page = -1;
  EXPECT_TRUE(deep.DestinationPage(page));
  EXPECT_EQ(page, 1);
}

TEST_F(LinksTest, ChangeViewKeepsThePage) {
  CAcrobatAction goTo;
  ASSERT_TRUE(goTo.MakeGoTo(doc(), 2, "FitR", {50, 60, 200, 300}, 0));
  // With every side unset, XYZ takes the old FitR rectangle's left (50) and top (300). The new
  // zoom of 2 shows as "200".
  ASSERT_TRUE(goTo.ChangeView("XYZ", {kUnset, kUnset, kUnset, kUnset}, 2));
  const host::CosObj dest = PD().ActionGetDest(goTo.GetAction());
  EXPECT_TRUE(Cos().Same(Cos().ArrayGet(dest, 0), PD().PageObject(doc(), 2)));
  EXPECT_EQ(DestText(dest), (std::vector<std::string>{"XYZ", "5000", "30000", "200"})) << "the old rectangle";

  ASSERT_TRUE(goTo.ChangeView("FitH", {kUnset, kUnset, kUnset, kUnset}, 0));
  // Fit carries no coordinates, so the following FitBH has no old top to keep and takes one from
  // the page.
  ASSERT_TRUE(goTo.ChangeView("Fit", {}, 0));
  EXPECT_EQ(DestText(PD().ActionGetDest(goTo.GetAction())), std::vector<std::string>{"Fit"});
  ASSERT_TRUE(goTo.ChangeView("FitBH", {kUnset, kUnset, kUnset, kUnset}, 0));
  EXPECT_EQ(DestText(PD().ActionGetDest(goTo.GetAction())), (std::vector<std::string>{"FitBH", "82800"}))
      << "the page's top (the first blank page is 828 points tall)";

  CAcrobatAction remote;
  ASSERT_TRUE(remote.MakeRemoteGoTo(doc(), "/x/other.pdf", 7, "Fit"));
  // The remote destination keeps the integer page 7. Its unset top becomes 792 rather than the
  // local first page's 828, so it is not taken from this document's page.
  ASSERT_TRUE(remote.ChangeView("FitH", {kUnset, kUnset, kUnset, kUnset}, 0));
  const host::CosObj remoteDest = PD().ActionGetDest(remote.GetAction());
  EXPECT_EQ(Cos().IntegerValue(Cos().ArrayGet(remoteDest, 0)), 7);
  EXPECT_EQ(DestText(remoteDest), (std::vector<std::string>{"FitH", "79200"}));

  host::CosObj uri = Action("URI");
  // ChangeView on a URI action still returns true and adds no D key.
  EXPECT_TRUE(CAcrobatAction(doc(), uri).ChangeView("Fit", {}, 0)) << "other kinds are left alone";
  EXPECT_FALSE(Cos().DictKnown(uri, "D"));
}

TEST_F(LinksTest, BookmarkCountsFollowOpenStateAndChildren) {
  const host::CosObj root = PD().BookmarkRoot(doc());
  const host::CosObj a = PD().BookmarkAddNewChild(doc(), root, "A");
  const host::CosObj a1 = PD().BookmarkAddNewChild(doc(), a, "A1");
  PD().BookmarkAddNewChild(doc(), a1, "A1x");
  PD().BookmarkAddNewChild(doc(), a, "A2");
  PD().BookmarkAddNewChild(doc(), root, "B");
  auto count = [](const host::CosObj& item) {
    const host::CosObj value = Cos().DictGet(item, "Count");
    return value.IsNull() ? 0 : Cos().IntegerValue(value);
  };
  // Count sign records open state: a closed item stores minus the number of its visible
  // descendants, and an open item stores plus that number. The root counts its visible items: A
  // and B give 2.
  EXPECT_EQ(count(root), 2) << "new bookmarks start closed";
  EXPECT_EQ(count(a), -2);
  EXPECT_EQ(count(a1), -1);

  PD().BookmarkSetOpen(a1, true);
  // Opening A1 adds its child A1x to what A would show, so A's closed count goes from -2 to -3.
  // The root is unchanged because A is still closed.
  EXPECT_EQ(count(a), -3) << "a closed parent hides the change";
  EXPECT_EQ(count(root), 2);
  PD().BookmarkSetOpen(a, true);
  EXPECT_EQ(count(a), 3);
  // With A open, the root shows A, A1, A1x, A2 and B, which makes 5.
  EXPECT_EQ(count(root), 5);
  PD().BookmarkAddNewChild(doc(), a1, "A1y");
  EXPECT_EQ(count(a1), 2);
  EXPECT_EQ(count(root), 6);
  PD().BookmarkSetOpen(a, false);
  // Closing A hides its three visible descendants from the root again, yet A1 keeps its own open
  // flag.
  EXPECT_EQ(count(root), 2);
  EXPECT_FALSE(PD().BookmarkIsOpen(a));
  EXPECT_TRUE(PD().BookmarkIsOpen(a1));

  // The root is level -1, its children 0, and a grandchild such as A1y is level 2.
  EXPECT_EQ(PD().BookmarkGetLevel(root), -1);
  EXPECT_EQ(PD().BookmarkGetLevel(a), 0);
  EXPECT_EQ(PD().BookmarkGetLevel(PD().BookmarkFind(root, "A1y")), 2);
  EXPECT_TRUE(Cos().Same(PD().BookmarkFind(root, "B"), PD().BookmarkLastChild(root)));
  EXPECT_TRUE(PD().BookmarkFind(root, "Z").IsNull());

  doc_.SetAllBookmarksOpen(false);
  EXPECT_EQ(count(root), 2);
  // Closing everything turns A1's count negative: two children, so -2.
  EXPECT_EQ(count(a1), -2);
}

TEST_F(LinksTest, ProcessLinksVisitsLinksAndWidgetsFromLastToFirst) {
  // Page 1 gets annotations at indices 0 to 3 (Link, Text, Widget, Link), and page 3 gets one Link
  // at index 0.
  for (const char* subtype : {"Link", "Text", "Widget", "Link"}) {
    host::CosObj annot = Cos().NewDict(doc());
    Cos().DictPut(annot, "Subtype", Cos().NewName(doc(), subtype));
    PD().PageAddAnnot(doc(), 1, -1, annot);
  }
  host::CosObj other = Cos().NewDict(doc());
  Cos().DictPut(other, "Subtype", Cos().NewName(doc(), "Link"));
  PD().PageAddAnnot(doc(), 3, -1, other);

  std::vector<std::string> seen;
  auto visit = [&](int page, int index, bool isLast, const host::CosObj&, void*) {
    seen.push_back(std::to_string(page) + ":" + std::to_string(index) + (isLast ? "!" : ""));
    return true;
  };
  CAcrobatDoc::LinkRange all;
  ASSERT_TRUE(doc_.ProcessLinks(all, visit, nullptr, nullptr));
  // Text at index 1 is skipped. Each page is walked from its highest index down, and "!" marks the
  // last one visited on that page.
  EXPECT_EQ(seen, (std::vector<std::string>{"1:3", "1:2", "1:0!", "3:0!"}));

  seen.clear();
  CAcrobatDoc::LinkRange second;
  // A negative first page is accepted, and the walk still covers page 1.
  second.first = -4;
  second.last = 1;
  ASSERT_TRUE(doc_.ProcessLinks(
      second,
      [&](int page, int index, bool last, const host::CosObj& a, void* d) {
        // The comma operator records the visit and then returns false, which stops the walk after
        // one link.
        return visit(page, index, last, a, d), false;
      },
      nullptr, nullptr));
  EXPECT_EQ(seen, std::vector<std::string>{"1:3"}) << "false stops the walk";

  seen.clear();
  // The page filter returns false for page 1, so only page 3's link is visited.
  ASSERT_TRUE(doc_.ProcessLinks(
      all, visit, [](int page, int, void*) { return page != 1; }, nullptr));
  EXPECT_EQ(seen, std::vector<std::string>{"3:0!"});
}

}  // namespace
}  // namespace tessarin
