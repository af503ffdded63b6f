// The names under which the host hands out its tables.
#pragma once

// Host types are shared with the loaded module: keep their type information visible.
#pragma GCC visibility push(default)
namespace host {

inline constexpr const char* kCoreTable = "Core";
inline constexpr const char* kSupportTable = "AcroSupport";
inline constexpr const char* kCosTable = "Cos";
inline constexpr const char* kPDModelTable = "PDModel";
inline constexpr const char* kPDFEditWriteTable = "PDFEditWrite";
inline constexpr const char* kPDFEditReadTable = "PDFEditRead";
inline constexpr const char* kPDSysFontTable = "PDSysFont";
inline constexpr const char* kPagePDEContentTable = "PagePDEContent";
inline constexpr const char* kViewTable = "AcroView";
inline constexpr const char* kPDSWriteTable = "PDSWrite";
inline constexpr const char* kPDSReadTable = "PDSRead";
inline constexpr const char* kWinTable = "Win";
inline constexpr const char* kExtraTable = "ASExtra";
inline constexpr const char* kPDMetadataTable = "PDMetadata";
inline constexpr const char* kFormsTable = "Forms";

}  // namespace host
#pragma GCC visibility pop
