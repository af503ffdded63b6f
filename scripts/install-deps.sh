#!/bin/sh
# Installs what Tessarin needs to build, run and test on Debian 12. util-linux
# (essential, so normally present) gives unshare, which keeps LibreOffice off
# the network.
# dpkg-dev and file let CPack find the package's dependencies; man-db and
# groff-base render the manual page in the tests; qt6-base-dev builds
# tessarin-gui, whose tests run on xvfb; slurm-wlm and munge run distributed
# jobs (scripts/slurm-local.sh starts a one-node cluster); libtesseract-dev and
# tesseract-ocr-eng recognise scanned pages, the tesseract command is what
# bench/ compares with, and img2pdf makes scanned fixtures in the tests.
set -e
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends \
  cmake g++ make pkg-config ca-certificates \
  libqpdf-dev libmupdf-dev libharfbuzz-dev libjbig2dec0-dev libopenjp2-7-dev libgumbo-dev libmujs-dev \
  libfreetype-dev libjpeg-dev zlib1g-dev libtiff-dev libgmime-3.0-dev libgsf-1-dev libzip-dev \
  libpcre3-dev libssl-dev libgtest-dev libtesseract-dev tesseract-ocr-eng tesseract-ocr img2pdf \
  qpdf poppler-utils poppler-data libtiff-tools mupdf-tools \
  libreoffice-writer-nogui libreoffice-calc-nogui libreoffice-impress-nogui util-linux \
  fonts-dejavu-core fonts-droid-fallback fonts-liberation2 fonts-crosextra-carlito fonts-noto-core \
  dpkg-dev file man-db groff-base qt6-base-dev xvfb xauth fonts-nanum slurm-wlm munge >/dev/null
