// The program's handle on one action of a document: builds go-to actions
// with a chosen view and go-to actions into other files, finds the page an
// action leads to, reads and rewrites the file or address it points at,
// copies it and re-targets its view. The action belongs to the document and
// is never freed by this object.
//
// Failures: no host error leaves a member; each turns into false (or the
// empty result) and leaves the action as it was.
#pragma once

#include <string>

#include "host/CosTable.h"
#include "host/PDModelTable.h"

namespace tessarin {

class CAcrobatAction {
 public:
  CAcrobatAction() = default;
  CAcrobatAction(host::PDDoc doc, const host::CosObj& action) : doc_(doc), action_(action) {}
  virtual ~CAcrobatAction() = default;

  // The kind name a code stands for when a new action is made: 1 (and any
  // unknown code) "GoTo", 2 "GoToR" ... 12 "GoToE".
  static std::string KindName(int code);

  host::PDDoc GetDoc() const { return doc_; }
  const host::CosObj& GetAction() const { return action_; }
  // A dictionary with a kind ("S").
  bool IsValid() const;
  // "" when not valid.
  std::string GetKind() const;
  // Replaces the handle by a new action of kind code in doc, without details.
  bool MakeNew(host::PDDoc doc, int code);

  // A new go-to action to page of doc with a view made by MakeDestination.
  bool MakeGoTo(host::PDDoc doc, int page, const std::string& view, const host::Rect& rect, double zoom);
  // A destination to page of doc with the coordinates view carries taken
  // from rect ("FitH"/"FitBH" top, "FitV"/"FitBV" left, "XYZ" left, top and
  // zoom, "FitR" all four; 0 zoom keeps the viewer's). host's kDestUnset
  // coordinates stay unset. The null object on a host error.
  static host::CosObj MakeDestination(host::PDDoc doc, int page, const std::string& view, const host::Rect& rect,
                                      double zoom);
  // A new "GoToR" action to page (or named destination) of targetFile, whose
  // file specification names the target relative to doc's folder. False
  // when no valid file specification can be made (empty target).
  bool MakeRemoteGoTo(host::PDDoc doc, const std::string& targetFile, int page, const std::string& view);
  bool MakeRemoteGoToNamed(host::PDDoc doc, const std::string& targetFile, const std::string& name);

  // The page index the action leads to: "GoTo" resolved in the document
  // (named destinations too); "JavaScript" from the number after the "="
  // that follows "this.pageNum"; "GoToR" the stored page number of the other
  // file. False with -1 for anything else.
  bool DestinationPage(int& page) const;
  // For "GoToR" and "Launch": the target's path, relative ones resolved
  // against the document's folder. Messages: "No action specified.",
  // "Destination file is not specified.".
  bool GetTargetFile(std::string& path, std::string& message) const;
  // Writes path into "F" (a string, or in a file specification the first of
  // "F", "DOS", "Mac", "Unix" present), relative when it lies in the
  // document's folder.
  bool SetTargetFile(const std::string& path);
  // For "URI": the address; false when missing or not a string.
  bool GetURI(std::string& text) const;
  // Makes this a new action in action's document holding a copy of it;
  // deep copies the objects it refers to as well (pages excepted).
  bool CopyAction(const CAcrobatAction& action, bool deep);
  // Looks name up in the document's "Dests" name tree only (not the
  // catalog's old-style dictionary); a dictionary value gives its "D".
  static bool FindNamedDestination(host::PDDoc doc, const std::string& name, host::CosObj& destination);
  // Re-targets a "GoTo", "GoToR" or "GoToE" action to view, keeping its
  // page; other kinds are left alone (true). Coordinates come from rect
  // when the old view was "FitR", "FitH" or "FitBH", else from the page as
  // shown (a 612 x 792 box for other files).
  bool ChangeView(const std::string& view, const host::Rect& rect, double zoom);

 private:
  host::PDDoc doc_ = nullptr;
  host::CosObj action_;
};

}  // namespace tessarin
