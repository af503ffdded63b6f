#!/bin/sh
# Makes a small sample case in the folder given (default: sample/): a
# portfolio holding a memo, a spreadsheet, a ZIP archive and a PDF that
# carries attachments of its own.
set -e
out=${1:-sample}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A one-page PDF with a line of text; qpdf rebuilds its cross-reference table.
page() {
  text=$1
  length=$(printf 'BT /F1 18 Tf 72 720 Td (%s) Tj ET' "$text" | wc -c)
  printf '%%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >> endobj\n4 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj\n5 0 obj << /Length %d >> stream\nBT /F1 18 Tf 72 720 Td (%s) Tj ET\nendstream endobj\ntrailer << /Size 6 /Root 1 0 R >>\n%%%%EOF\n' "$length" "$text" > "$work/raw.pdf"
  qpdf "$work/raw.pdf" "$2" 2>/dev/null || [ $? -eq 3 ]
}

page "Portfolio cover sheet" "$work/cover.pdf"
page "Exhibit 12: signed contract" "$work/contract.pdf"
page "Letter of 3 March with enclosures" "$work/letter.pdf"
printf 'Meeting notes\nAttendees: A. Lambert, R. Osei\n' > "$work/notes.txt"
printf 'date,amount,payee\n2024-03-01,1200.00,Acme Supplies\n2024-03-04,85.50,City Parking\n' > "$work/ledger.csv"
printf 'Enclosure: delivery schedule\n' > "$work/schedule.txt"

# The letter carries the contract and a schedule as attachments.
qpdf "$work/letter.pdf" --add-attachment "$work/contract.pdf" --description="Signed contract" -- \
  --add-attachment "$work/schedule.txt" -- "$work/letter-with-enclosures.pdf"
mv "$work/letter-with-enclosures.pdf" "$work/letter.pdf"

qpdf "$work/cover.pdf" \
  --add-attachment "$work/letter.pdf" --description="Letter with enclosures" -- \
  --add-attachment "$work/notes.txt" --description="Meeting notes" -- \
  --add-attachment "$work/ledger.csv" --description="Ledger extract" -- \
  "$out/Sample Case.pdf"
echo "$out/Sample Case.pdf"
