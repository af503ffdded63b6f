#!/bin/sh
# Makes a sample case and extracts it as a user would: every embedded file and
# attachment lands in sample/output with a processing report.
set -e
cd "$(dirname "$0")/.."
./scripts/make-sample.sh sample >/dev/null
rm -rf sample/output
./build/tessarin --no extract -o sample/output "sample/Sample Case.pdf"
echo
echo "Extracted files:"
ls -1 sample/output
echo
echo "Processing report: $(pwd)/sample/output/PDF Portfolio Extraction Report.htm"
