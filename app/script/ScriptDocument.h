// What a document script reaches of its document: pages, information
// entries, form fields and form flattening. Every call answers false on
// failure and leaves the reason in Failure(); none raises, so scripts' C
// callbacks can call them between interpreter calls.
#pragma once

#include <string>

#include "host/CosTable.h"

namespace tessarin::app {

class ScriptDocument {
 public:
  // doc stays owned by the caller. fileName is what the script sees as the
  // document's file name (with extension).
  ScriptDocument(host::PDDoc doc, std::string fileName);

  bool PageCount(int& count) noexcept;
  // The entry as UTF-8; found is false when the document has none.
  bool GetInfo(const char* key, std::string& value, bool& found) noexcept;
  // Writes the entry in PDF text encoding; value nullptr removes it.
  bool SetInfo(const char* key, const char* value) noexcept;
  // Draws the field widgets of pages first..last (from 0) into their
  // content, as the host's form flattening does, after drawing missing
  // appearances. When the range covers every page the form ("AcroForm")
  // goes; otherwise an XFA form keeps only its fields ("XFA" goes), since
  // an XFA description would show the flattened fields again. Fails for a
  // range outside the document, and for an XFA form without fields (its
  // pages exist only in the XFA description, which this host cannot draw).
  bool FlattenPages(int first, int last) noexcept;
  // The value of the field of that full name as text; found is false when
  // the form has no such field.
  bool FieldValue(const char* name, std::string& value, bool& found) noexcept;

  const std::string& FileName() const { return fileName_; }
  // The document's file; empty for a document never saved.
  bool Path(std::string& path) noexcept;
  const std::string& Failure() const { return failure_; }

 private:
  template <typename Operation>
  bool Guard(Operation&& operation) noexcept;
  void Flatten(int first, int last);

  host::PDDoc doc_;
  std::string fileName_;
  std::string failure_;
};

}  // namespace tessarin::app
