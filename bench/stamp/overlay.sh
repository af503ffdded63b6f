#!/usr/bin/env bash
# The yardstick of run.sh: qpdf overlays SCRATCH/stamp.pdf on every input
# listed in SCRATCH/inputs.txt, one qpdf process a document, into
# SCRATCH/out/qpdf.
set -euo pipefail
scratch=$1
while IFS= read -r input; do
  qpdf "$input" --overlay "$scratch/stamp.pdf" --repeat=1 -- "$scratch/out/qpdf/$(basename "$input")"
done < "$scratch/inputs.txt"
