// The host's "JavaScript" batch command, the document's calls to it, and
// the processing script of the extraction commands run end to end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document/CAcrobatDoc.h"
#include "document/CFormField.h"
#include "host/Tables.h"
#include "tests/support/Fixtures.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestHost.h"
#include "util/HostFiles.h"

namespace fs = std::filesystem;

namespace tessarin {
namespace {

using testing::Contains;

// Builds the path of a test form inside the corpus folder fixed at build time; nothing here checks
// that the file exists.
std::string FormFile(const std::string& name) { return std::string(TESSARIN_CORPUS) + "/forms/" + name; }

// Runs pdfinfo on the file and returns its standard output. The path is wrapped in single quotes
// so names with spaces pass as one argument. Error output goes to /dev/null, so an unreadable file
// gives empty or partial text and the Contains checks fail.
std::string PdfInfo(const std::string& pdf) { return testing::CommandOutput("pdfinfo '" + pdf + "' 2>/dev/null"); }

// Widgets of every page, or of one.
int WidgetCount(CAcrobatDoc& doc, int onlyPage = -1) {
  // Walks each page's annotations through the host's Cos and PD model tables and counts those
  // whose Subtype name is Widget. A negative onlyPage counts all pages; otherwise only that
  // zero-based page is counted, so a page number past the end gives 0.
  host::CosTable& cos = *host::Tables().cos;
  host::PDModelTable& pd = *host::Tables().pdModel;
  int widgets = 0;
  for (int page = 0; page < doc.GetPageCount(); ++page)
    if (onlyPage < 0 || page == onlyPage)
      for (int i = 0, n = pd.PageAnnotCount(doc.GetDoc(), page); i < n; ++i) {
        // An annotation with no Subtype entry is skipped rather than read as a name.
        const host::CosObj subtype = cos.DictGet(pd.PageAnnot(doc.GetDoc(), page, i), "Subtype");
        if (!subtype.IsNull() && cos.NameValue(subtype) == "Widget") ++widgets;
      }
  return widgets;
}

// True when the document catalog has an AcroForm key, whatever its value; the flattening tests use
// it to see that the form dictionary was removed.
bool HasForm(CAcrobatDoc& doc) {
  return host::Tables().cos->DictKnown(host::Tables().pdModel->DocGetCatalog(doc.GetDoc()), "AcroForm");
}

class ScriptCommandTest : public ::testing::Test {
 protected:
  // Each test runs against the real host tables and writes its PDFs into a temporary folder made
  // for it.
  void SetUp() override {
    testing::UseRealHost();
    folder_ = testing::MakeTempFolder();
  }

  // A new document of that many pages saved as name, opened again.
  void MakeDocument(CAcrobatDoc& doc, const std::string& name, int pages) {
    // Pages are added with AddBlankPage(i - 1), so the first goes after -1 and each later one
    // after the page before it. The document is saved and opened again so scripts see a real path
    // and file name, which the first test checks. An ASSERT failing in this void helper returns
    // only from the helper, so the calling test carries on.
    ASSERT_TRUE(doc.CreateNew());
    for (int i = 0; i < pages; ++i) ASSERT_TRUE(doc.AddBlankPage(i - 1));
    ASSERT_TRUE(doc.SaveAs(folder_ + "/" + name));
    ASSERT_TRUE(doc.Open(folder_ + "/" + name));
  }

  std::string folder_;
};

TEST_F(ScriptCommandTest, InfoWrittenByTheScriptIsSavedAndItsValuesAreSeen) {
  CAcrobatDoc doc;
  MakeDocument(doc, "Deposition 7.pdf", 3);
  ASSERT_TRUE(doc.SetInfo("Author", "Clerk"));
  // Writes a Title with non-ASCII text and builds Subject from the file name, page count and
  // existing Author. It picks Keywords by whether Creator is empty, adds a non-standard Custom key
  // and sets Author to null, which the pdfinfo check expects to remove the entry. The last line
  // fails the run if path does not contain the file name.
  const std::string script =
      "this.info.Title = 'Akte Ü 東京';\n"
      "this.info.Subject = this.documentFileName + ' ' + this.numPages + ' ' + this.info.Author;\n"
      "this.info.Keywords = this.info.Creator === '' ? 'no creator' : 'creator';\n"
      "this.info.Custom = 'kept';\n"
      "this.info.Author = null;\n"
      "if (this.path.indexOf('Deposition 7.pdf') < 0) throw new Error('path ' + this.path);\n";
  std::string failure;
  // A status of 0 is success; the failure text is printed only when the assertion fails.
  ASSERT_EQ(doc.RunDocumentScript(script, &failure), 0) << failure;
  const std::string saved = folder_ + "/saved.pdf";
  ASSERT_TRUE(doc.SaveAs(saved));

  // pdfinfo pads each label to a fixed column, so the expected strings include that padding.
  const std::string info = PdfInfo(saved);
  EXPECT_TRUE(Contains(info, "Title:           Akte Ü 東京")) << info;
  EXPECT_TRUE(Contains(info, "Subject:         Deposition 7.pdf 3 Clerk")) << info;
  EXPECT_TRUE(Contains(info, "Keywords:        no creator")) << info;
  EXPECT_FALSE(Contains(info, "Author:")) << info;
  // pdfinfo does not list Custom, so the key is read back through a fresh document opened from the
  // saved file.
  CAcrobatDoc reopened;
  ASSERT_TRUE(reopened.Open(saved));
  std::string custom;
  EXPECT_TRUE(reopened.GetInfo("Custom", custom));
  EXPECT_EQ(custom, "kept");
}

// A failing script gives the failed status and names its error; what the
// script may not reach is not there.
TEST_F(ScriptCommandTest, FailuresNameTheError) {
  CAcrobatDoc doc;
  MakeDocument(doc, "one.pdf", 1);
  // Each case pairs a script with a substring that its failure text must contain. Syntax and
  // thrown errors carry the script name and line number. Calls the host forbids or misuses give
  // TypeError or RangeError. Names the engine does not provide (read, require) give
  // ReferenceError. A thrown non-Error value is prefixed "Exception:". A value whose toString
  // throws gets a fixed message.
  const struct {
    const char* script;
    const char* failure;
  } cases[] = {
      {"var a = ;", "SyntaxError: JavaScript:1:"},
      {"var a = 1;\nthrow new Error('boom');", "Error: boom (JavaScript:2)"},
      {"this.closeDoc();", "TypeError: "},
      {"this.flattenPages(1, 4);", "RangeError: flattenPages(1, 4): the document has 1 pages"},
      {"this.numPages = 3;", "TypeError: numPages is read-only"},
      {"throw {toString: function() { throw 1; }};", "Error: the script raised a value that has no text"},
      {"read('/etc/passwd');", "ReferenceError: 'read' is not defined"},
      {"require('fs');", "ReferenceError: 'require' is not defined"},
      {"throw 'plain text';", "Exception: plain text"},
      {"function f() { f(); } f();", "Exception: stack overflow"},
  };
  // The same open document is reused for every case; the final console.println run checks that a
  // script still succeeds after all the failures.
  for (const auto& c : cases) {
    std::string failure;
    EXPECT_EQ(doc.RunDocumentScript(c.script, &failure), CAcrobatDoc::kCommandFailed) << c.script;
    EXPECT_TRUE(Contains(failure, c.failure)) << c.script << " gave: " << failure;
  }
  std::string failure;
  EXPECT_EQ(doc.RunDocumentScript("console.println('from the script');", &failure), 0) << failure;
}

TEST_F(ScriptCommandTest, FlattenPagesDrawsTheFormAndGetFieldReadsIt) {
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(FormFile("form-filled-by-acrobat.pdf")));
  std::vector<CFormField> fields;
  ASSERT_TRUE(doc.ListFormFields(fields));
  // A text field whose value shows on its page.
  const std::string before =
      testing::CommandOutput("pdftotext '" + FormFile("form-filled-by-acrobat.pdf") + "' - 2>/dev/null");
  // The field used must be a text field with a value longer than three characters that already
  // shows in the page text. It must have no line break, quote or backslash, so it can be pasted
  // into a single-quoted script string and found again by pdftotext after flattening. If several
  // fields match, the last one is kept.
  const CFormField* text = nullptr;
  for (const CFormField& field : fields)
    if (field.fieldType == "Tx" && field.value.size() > 3 && Contains(before, field.value) &&
        field.value.find_first_of("\r\n'\\") == std::string::npos)
      text = &field;
  ASSERT_NE(text, nullptr);
  // The form must start with widgets, so that a count of 0 afterwards means flattening removed
  // them.
  ASSERT_GT(WidgetCount(doc), 0);

  // getField must return an object whose value equals the field's value and must return null for
  // an unknown name. flattenPages takes a zero-based inclusive range, here every page.
  const std::string script = "if (this.getField('" + text->fullName + "').value !== '" + text->value +
                             "') throw new Error('value');\n"
                             "if (this.getField('no such field') !== null) throw new Error('missing');\n"
                             "this.flattenPages(0, this.numPages - 1);\n";
  std::string failure;
  ASSERT_EQ(doc.RunDocumentScript(script, &failure), 0) << failure;
  const std::string output = folder_ + "/flat.pdf";
  // Saved and opened again so the counts below come from the written file, not from the document
  // still in memory.
  ASSERT_TRUE(doc.SaveAs(output));
  CAcrobatDoc flat;
  ASSERT_TRUE(flat.Open(output));
  EXPECT_EQ(WidgetCount(flat), 0);
  EXPECT_FALSE(HasForm(flat));
  // The value must still be in the page text, now drawn into the page content rather than shown by
  // a widget.
  EXPECT_TRUE(Contains(testing::CommandOutput("pdftotext '" + output + "' - 2>/dev/null"), text->value));
}

TEST_F(ScriptCommandTest, XfaForms) {
  // A hybrid form: once some of its pages are flat its XFA description
  // would show their fields again, so it goes; once all are, the form goes.
  CAcrobatDoc hybrid;
  ASSERT_TRUE(hybrid.Open(FormFile("form_dd0293.pdf")));
  ASSERT_TRUE(hybrid.IsXfaForm() && hybrid.HasFormFields());
  ASSERT_GT(hybrid.GetPageCount(), 1);
  std::string failure;
  // Page index 1 is the second page; it must have widgets for the per-page check after flattening
  // to mean anything.
  ASSERT_GT(WidgetCount(hybrid, 1), 0);
  // With one argument flattenPages flattens only that page.
  ASSERT_EQ(hybrid.RunDocumentScript("this.flattenPages(1);", &failure), 0) << failure;
  EXPECT_EQ(WidgetCount(hybrid, 1), 0);
  // The other pages keep their widgets and the AcroForm stays, but IsXfaForm turns false because
  // the XFA description was dropped.
  EXPECT_GT(WidgetCount(hybrid), 0);
  EXPECT_TRUE(HasForm(hybrid));
  EXPECT_FALSE(hybrid.IsXfaForm());
  // With no arguments every page is flattened, and the now empty form is removed too.
  ASSERT_EQ(hybrid.RunDocumentScript("this.flattenPages();", &failure), 0) << failure;
  EXPECT_EQ(WidgetCount(hybrid), 0);
  EXPECT_FALSE(HasForm(hybrid));

  // A form that lives only in its XFA description cannot be drawn here:
  // the script fails rather than leave empty pages behind, and the form
  // stays as it was.
  for (const char* name : {"testPDF_malformedXFA.pdf", "xfa_issue14315.pdf"}) {
    CAcrobatDoc xfa;
    ASSERT_TRUE(xfa.Open(FormFile(name)));
    // These files have an XFA description and no AcroForm fields.
    ASSERT_TRUE(xfa.IsXfaForm() && !xfa.HasFormFields()) << name;
    EXPECT_EQ(xfa.RunDocumentScript("this.flattenPages();", &failure), CAcrobatDoc::kCommandFailed) << name;
    EXPECT_TRUE(Contains(failure, "XFA")) << failure;
    EXPECT_TRUE(xfa.IsXfaForm()) << name;
    // The C++ flattening call also reports false on such a form.
    EXPECT_FALSE(xfa.FlattenFormFields()) << name;
  }
}

TEST_F(ScriptCommandTest, HostCommandsByName) {
  host::ViewTable& view = *host::Tables().view;
  // Names are matched exactly, case included: "javascript", other names and the empty string give
  // no command.
  for (const char* name : {"WaterBack", "batescmd", "javascript", ""}) EXPECT_EQ(view.BatchCommandNew(name), nullptr);
  // Executing a null command throws HostError instead of returning a status.
  EXPECT_THROW(view.BatchCommandExecute(nullptr), host::HostError);

  // Without a document the command cannot run, and says why.
  host::BatchCommand command = view.BatchCommandNew("JavaScript");
  ASSERT_NE(command, nullptr);
  host::SupportTable& support = *host::Tables().support;
  // The inputs carry a base file name but no PDDoc pointer, so SetInputs refuses them, the failure
  // text names the missing key, and executing still fails.
  host::Cabinet inputs = support.CabNew();
  support.CabPutText(inputs, "BaseFileName", "x");
  EXPECT_EQ(view.BatchCommandSetInputs(command, inputs), host::ViewTable::kBatchFailed);
  EXPECT_TRUE(Contains(view.BatchCommandFailure(command), "PDDoc"));
  EXPECT_EQ(view.BatchCommandExecute(command), host::ViewTable::kBatchFailed);

  // With one but no script, likewise; the inputs given were copied.
  CAcrobatDoc doc;
  MakeDocument(doc, "two.pdf", 2);
  support.CabPutPointer(inputs, "PDDoc", doc.GetDoc());
  EXPECT_EQ(view.BatchCommandSetInputs(command, inputs), host::ViewTable::kBatchReady);
  // The cabinet is destroyed right after SetInputs, yet the later run still finds the document and
  // base name, so the command works from its own copy.
  support.CabDestroy(inputs);
  // No ScriptCode parameter has been given yet, so execution fails and the failure names it.
  EXPECT_EQ(view.BatchCommandExecute(command), host::ViewTable::kBatchFailed);
  EXPECT_TRUE(Contains(view.BatchCommandFailure(command), "ScriptCode"));
  host::Cabinet params = support.CabNew();
  support.CabPutText(params, "ScriptCode", "this.info.Title = this.documentFileName;");
  view.BatchCommandSetParams(command, params);
  // The params cabinet is likewise destroyed before execution.
  support.CabDestroy(params);
  // The Title becomes "x": documentFileName came from the BaseFileName input, not from the saved
  // name "two.pdf".
  EXPECT_EQ(view.BatchCommandExecute(command), host::ViewTable::kBatchDone);
  // A successful run clears the earlier failure text.
  EXPECT_EQ(view.BatchCommandFailure(command), "");
  view.BatchCommandDestroy(command);
  std::string title;
  EXPECT_TRUE(doc.GetInfo("Title", title));
  EXPECT_EQ(title, "x");

  // RunCommand takes the host's command name; an unknown name returns false.
  EXPECT_FALSE(doc.RunCommand("NoSuchCmd"));
  // A watermark without text has nothing to draw.
  EXPECT_FALSE(doc.RunCommand("WaterBackCmd"));
}

TEST_F(ScriptCommandTest, PointerValuesStayInMemory) {
  host::SupportTable& support = *host::Tables().support;
  int target = 0;
  host::Cabinet cab = support.CabNew();
  host::Cabinet nested = support.CabNew();
  // The nested cabinet holds nothing but a pointer entry, so it comes back empty after the file
  // round trip.
  support.CabPutPointer(nested, "P", &target);
  support.CabPutCab(cab, "Only pointers", nested);
  support.CabPutPointer(cab, "PDDoc", &target);
  support.CabPutText(cab, "Name", "kept");
  EXPECT_EQ(support.CabGetType(cab, "PDDoc"), host::CabValueType::Pointer);
  EXPECT_EQ(support.CabGetPointer(cab, "PDDoc", nullptr), &target);
  // Asking a text entry for a pointer returns the given fallback, here &cab.
  EXPECT_EQ(support.CabGetPointer(cab, "Name", &cab), &cab);

  // Duplicate and Merge both carry pointer entries over, including those inside nested cabinets.
  host::Cabinet copy = support.CabDuplicate(cab);
  host::Cabinet merged = support.CabNew();
  support.CabMerge(merged, cab);
  for (host::Cabinet c : {copy, merged}) {
    EXPECT_EQ(support.CabGetPointer(c, "PDDoc", nullptr), &target);
    EXPECT_EQ(support.CabGetPointer(support.CabGetCab(c, "Only pointers"), "P", nullptr), &target);
  }

  // The cabinet is written through a host stream; the inner block closes the stream and the file
  // before anything reads them.
  const std::string file = folder_ + "/cabinet.json";
  {
    HostPathPtr path = HostPathFromFileName(file);
    host::HostFile out = support.FileOpen(path.get(), host::kFileWrite | host::kFileCreate);
    host::HostStream stream = support.WriteStreamOpen(out);
    support.CabWriteToStream(cab, stream);
    support.StreamClose(stream);
    support.FileClose(out);
  }
  const std::string json = testing::ReadFile(file);
  // Pointer entries are left out of the written file.
  EXPECT_FALSE(Contains(json, "PDDoc")) << json;
  HostPathPtr path = HostPathFromFileName(file);
  host::HostFile in = support.FileOpen(path.get(), host::kFileRead);
  host::HostStream stream = support.ReadStreamOpen(in);
  host::Cabinet back = support.CabReadFromStream(stream);
  support.StreamClose(stream);
  support.FileClose(in);
  // Reading back gives only Name and the nested cabinet, in that order; the nested cabinet is now
  // empty because its only entry was a pointer.
  EXPECT_EQ(support.CabKeys(back), (std::vector<std::string>{"Name", "Only pointers"}));
  EXPECT_TRUE(support.CabKeys(support.CabGetCab(back, "Only pointers")).empty());
  for (host::Cabinet c : {cab, copy, merged, back}) support.CabDestroy(c);
}

// "--script=FILE" runs on every extracted PDF with the item's metadata; a
// script that fails leaves a report row that says why.
TEST_F(ScriptCommandTest, ExtractRunsTheScriptOnEveryPdf) {
  {
    CAcrobatDoc letter;
    ASSERT_TRUE(letter.CreateNew());
    ASSERT_TRUE(letter.AddBlankPage(-1));
    ASSERT_TRUE(letter.SaveAs(folder_ + "/letter.pdf"));
    CAcrobatDoc portfolio;
    // A portfolio with a Subject field, holding one attached one-page file.
    ASSERT_TRUE(portfolio.CreatePortfolio({"Subject"}));
    ASSERT_TRUE(portfolio.AttachFile(folder_ + "/letter.pdf", "The letter"));
    ASSERT_TRUE(portfolio.SaveAs(folder_ + "/Case.pdf"));
  }
  // A separate temporary home holds the script, the output folders and the program's configuration
  // and data folders.
  const std::string home = testing::MakeTempFolder();
  // Runs the program's extract command on Case.pdf with the given script. The XDG variables move
  // configuration and data into home. The two "=no" options are passed so that the extracted file
  // keeps the name letter.pdf that the checks look for.
  auto extract = [&](const std::string& out, const std::string& script) {
    testing::WriteFile(home + "/script.js", script);
    return testing::RunTessarin({"--no", "extract", "-o", out, "--script=" + home + "/script.js",
                                 "--add-auto-incrementing-prefix-to-all-filenames-and-attachments=no",
                                 "--rename-files-using-medata-information=no", folder_ + "/Case.pdf"},
                                {{"XDG_CONFIG_HOME", home + "/config"}, {"XDG_DATA_HOME", home + "/data"}});
  };

  const std::string out = home + "/out";
  // The item's Original Filename metadata must be "letter" for the check below to pass.
  testing::ProgramResult result = extract(out, "this.info.Subject = Metadata['Original Filename'];\n");
  ASSERT_EQ(result.exitCode, 0) << result.err << result.out;
  ASSERT_TRUE(fs::exists(out + "/letter.pdf")) << result.out;
  const std::string info = PdfInfo(out + "/letter.pdf");
  // The trailing newline makes the match end exactly after "letter".
  EXPECT_TRUE(Contains(info, "Subject:         letter\n")) << info;

  const std::string failed = home + "/failed";
  // Subject is set first, then closeDoc raises a TypeError, as in FailuresNameTheError.
  result = extract(failed, "this.info.Subject = 'x';\nthis.closeDoc();\n");
  // Exit status 3 marks a run in which an item failed.
  ASSERT_EQ(result.exitCode, 3) << "a failed script is a failed item" << result.err << result.out;
  const std::string report = testing::ReadFile(failed + "/PDF Portfolio Extraction Report.htm");
  EXPECT_TRUE(Contains(report, "The processing script could not run on letter.pdf: TypeError: ")) << report;
  // A Subject set before the failing line must not reach the output file.
  EXPECT_FALSE(Contains(PdfInfo(failed + "/letter.pdf"), "Subject:")) << "a failed script's changes are not saved";
}

}  // namespace
}  // namespace tessarin
