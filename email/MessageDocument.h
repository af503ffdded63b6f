// A message file (EML or MSG) opened as a PDF document through the
// program's own message rendering, for the conversions that meet one among
// a portfolio's files: no converter of the host takes messages.
#pragma once

#include <string>

namespace tessarin {

class CAcrobatDoc;

// True for the extensions "eml" and "msg" (any case).
bool IsMessageDocumentFile(const std::string& path);

// Fills doc with the rendering of the message at path. EML: the PDF of
// ConvertEMLToPDF (body or header block, attachments embedded). MSG: its
// body file (formatted, or the text with its header block when the
// formatted one does not convert) with the message's files embedded. Work
// files go to a folder of their own beside the message and are removed; the
// document is new, with no file behind it. False when the message cannot
// be read or its body does not convert.
bool OpenMessageDocument(CAcrobatDoc& doc, const std::string& path);

}  // namespace tessarin
