// Damaged PDF files that qpdf cannot read, repaired by MuPDF into a new file
// that qpdf can: MuPDF rebuilds a broken cross-reference from the objects it
// finds in the file, and the page tree is rebuilt as one flat list of the
// pages reachable from it, each page once (a loop in the tree is cut), with
// the attributes it inherited copied onto it. Everything else of the
// document (embedded files, portfolio, outlines, forms) is kept as MuPDF
// read it. The damaged file is only read.
#pragma once

#include <string>

namespace tessarin::app {

// Writes the repaired document to the file at repaired (created or
// replaced). False, with MuPDF's reason, when MuPDF cannot read the document
// either, or it needs a password.
bool WriteRepairedCopy(const std::string& damaged, const std::string& repaired, std::string& reason);

}  // namespace tessarin::app
