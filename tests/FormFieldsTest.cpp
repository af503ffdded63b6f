/*
 * Checks form-field listing, renaming and flattening against the corpus forms on the real host. A
 * test opens a CAcrobatDoc, lists its fields as CFormField values, and then either relists them or
 * flattens the form. A flattened form is saved into the fixture's temporary folder and reopened,
 * and its widget annotations are counted through the host's Cos and page tables. Text extracted
 * from the original and the saved copy is compared to see that shown values survive.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "document/CAcrobatDoc.h"
#include "document/CFormField.h"
#include "host/Tables.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TestHost.h"

namespace fs = std::filesystem;

namespace tessarin {
namespace {


std::string FormFile(const std::string& name) { return std::string(TESSARIN_CORPUS) + "/forms/" + name; }

// Counts annotations on every page whose Subtype name is Widget. An annotation without a Subtype
// is not counted, so zero after flattening means no widget is left.
int WidgetCount(CAcrobatDoc& doc) {
  host::CosTable& cos = *host::Tables().cos;
  int widgets = 0;
  for (int page = 0; page < doc.GetPageCount(); ++page)
    for (int i = 0, n = host::Tables().pdModel->PageAnnotCount(doc.GetDoc(), page); i < n; ++i) {
      host::CosObj subtype = cos.DictGet(host::Tables().pdModel->PageAnnot(doc.GetDoc(), page, i), "Subtype");
      if (!subtype.IsNull() && cos.NameValue(subtype) == "Widget") ++widgets;
    }
  return widgets;
}

class FormFieldsTest : public ::testing::Test {
 protected:
  // Each test gets the real host and a fresh temporary folder, which receives every SaveAs output.
  void SetUp() override {
    testing::UseRealHost();
    folder_ = testing::MakeTempFolder();
  }
  std::string folder_;
};

TEST_F(FormFieldsTest, ListsTerminalFieldsWithInheritedTypesAndValues) {
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(FormFile("form-filled-by-acrobat.pdf")));
  std::vector<CFormField> fields;
  ASSERT_TRUE(doc.ListFormFields(fields));
  // The listing holds only terminal fields, and its size must agree with CountFormFields. Each
  // entry must be valid and have a full name and a type.
  EXPECT_EQ(static_cast<int>(fields.size()), doc.CountFormFields());
  EXPECT_TRUE(doc.HasFormFields());
  EXPECT_FALSE(doc.IsXfaForm());
  ASSERT_FALSE(fields.empty());
  for (const CFormField& field : fields) {
    EXPECT_TRUE(field.valid);
    EXPECT_TRUE(field.terminal);
    EXPECT_FALSE(field.fullName.empty());
    EXPECT_FALSE(field.fieldType.empty()) << field.fullName;
  }
  // A new document without a form must give a failed listing and report no form fields.
  CAcrobatDoc plain;
  ASSERT_TRUE(plain.CreateNew());
  EXPECT_FALSE(plain.ListFormFields(fields));
  EXPECT_FALSE(plain.HasFormFields());
}

TEST_F(FormFieldsTest, RenameGivesTheNewFullNameAlsoInsideAHierarchy) {
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(FormFile("160F-2019.pdf")));
  std::vector<CFormField> fields;
  ASSERT_TRUE(doc.ListFormFields(fields));
  std::vector<std::string> wanted;
  // Each full name gets the prefix "doc0_", so "a.b" becomes "doc0_a.b". A second listing must
  // give the new names in the same order as the first.
  for (CFormField& field : fields) {
    wanted.push_back("doc0_" + field.fullName);
    ASSERT_TRUE(field.Rename(doc.GetDoc(), wanted.back())) << field.fullName;
  }
  std::vector<CFormField> renamed;
  ASSERT_TRUE(doc.ListFormFields(renamed));
  ASSERT_EQ(renamed.size(), wanted.size());
  for (std::size_t i = 0; i < renamed.size(); ++i) EXPECT_EQ(renamed[i].fullName, wanted[i]);
}

// Every non-XFA form and every hybrid one (widgets besides its XFA) of the
// corpus flattens: no widget, no form dictionary, and the values the
// widgets showed show in the page content.
TEST_F(FormFieldsTest, CorpusFormsFlatten) {
  for (const auto& entry : fs::directory_iterator(std::string(TESSARIN_CORPUS) + "/forms")) {
    const std::string name = entry.path().filename().string();
    CAcrobatDoc doc;
    ASSERT_TRUE(doc.Open(entry.path().string())) << name;
    std::vector<CFormField> fields;
    doc.ListFormFields(fields);
    // An XFA form that lists no fields can only be drawn by a script, so flattening must fail for
    // it and the loop moves on.
    const bool scriptOnly = doc.IsXfaForm() && fields.empty();
    if (scriptOnly) {
      EXPECT_FALSE(doc.FlattenFormFields()) << name << ": dynamic XFA needs a script";
      continue;
    }
    ASSERT_TRUE(doc.FlattenFormFields()) << name;
    const std::string output = folder_ + "/" + name;
    ASSERT_TRUE(doc.SaveAs(output)) << name;

    CAcrobatDoc flat;
    ASSERT_TRUE(flat.Open(output)) << name;
    EXPECT_EQ(WidgetCount(flat), 0) << name;
    EXPECT_FALSE(host::Tables().cos->DictKnown(host::Tables().pdModel->DocGetCatalog(flat.GetDoc()), "AcroForm"))
        << name;
    const std::string before = testing::CommandOutput("pdftotext '" + entry.path().string() + "' - 2>/dev/null");
    const std::string text = testing::CommandOutput("pdftotext '" + output + "' - 2>/dev/null");
    int compared = 0;
    for (const CFormField& field : fields) {
      // Only the first line of a text field's value is compared, and only when it is not blank. It
      // must also have shown in the original's text, so the test never demands a value the
      // original did not display.
      const std::string line = field.value.substr(0, field.value.find_first_of("\r\n"));
      if (field.fieldType != "Tx" || line.find_first_not_of(' ') == std::string::npos) continue;
      if (before.find(line) == std::string::npos) continue;
      ++compared;
      EXPECT_NE(text.find(line), std::string::npos) << name << ": " << field.fullName << " = " << field.value;
    }
    // For this form at least one value must have been compared, so its check cannot pass with
    // nothing tested.
    if (name == "form-filled-by-acrobat.pdf") {
      EXPECT_GT(compared, 0);
    }
  }
}

TEST_F(FormFieldsTest, FieldValuesWithoutAppearancesAreDrawn) {
  // LibreOffice asks the viewer to draw its fields' appearances.
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(FormFile("field-types.pdf")));
  ASSERT_TRUE(doc.FlattenFormFields());
  const std::string output = folder_ + "/field-types.pdf";
  ASSERT_TRUE(doc.SaveAs(output));
  const std::string text = testing::CommandOutput("pdftotext '" + output + "' - 2>/dev/null");
  // Also a value outside WinAnsi, which must not turn into question marks.
  EXPECT_NE(text.find("salad πʬ"), std::string::npos) << text;
  // The value must appear, and its version with question marks must not.
  EXPECT_EQ(text.find("salad ??"), std::string::npos) << text;
}

}  // namespace
}  // namespace tessarin
