/*
 * Writes message files as compound documents with libgsf from trees of MessageElement, where
 * storages hold children and streams hold bytes. The helpers build the stream names and the
 * little-endian property bytes that these trees are made of. DamageCompoundFile then corrupts one
 * stream of a written file in place by following the header, the FAT and the directory chain.
 * CorpusMessageTables loads the expected per-file tables from the test data.
 */
#include "tests/support/MessageFiles.h"

#include <gsf/gsf.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "tests/support/RunProgram.h"
#include "util/Unicode.h"

namespace tessarin::testing {
namespace {

// Least significant byte first: Le(0x1234, 2) gives 34 12.
std::string Le(std::uint64_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

std::uint64_t ReadLe(const std::string& bytes, std::size_t at, int width) {
  std::uint64_t value = 0;
  for (int i = 0; i < width; ++i) value |= std::uint64_t{static_cast<unsigned char>(bytes.at(at + i))} << (8 * i);
  return value;
}

// Eight upper-case hex digits: 10 gives "#0000000A".
std::string Number(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "#%08X", n);
  return text;
}

void WriteChildren(GsfOutfile* parent, const std::vector<MessageElement>& elements) {
  for (const MessageElement& element : elements) {
    GsfOutput* child = gsf_outfile_new_child(parent, element.name.c_str(), element.storage);
    ASSERT_NE(child, nullptr) << element.name;
    // Storages recurse into their children; only streams carry data.
    if (element.storage)
      WriteChildren(GSF_OUTFILE(child), element.children);
    else
      gsf_output_write(child, element.data.size(), reinterpret_cast<const guint8*>(element.data.data()));
    // Each child is closed before its reference is dropped, so its contents reach the parent.
    gsf_output_close(child);
    g_object_unref(child);
  }
}

}  // namespace

MessageElement PropertyStream(unsigned id, unsigned type, const std::string& bytes) {
  char name[32];
  // The id and type are written as four hex digits each: id 0x3001 with type 0x001F gives
  // "__substg1.0_3001001F".
  std::snprintf(name, sizeof name, "__substg1.0_%04X%04X", id, type);
  return {name, bytes, {}, false};
}

MessageElement UnicodeProperty(unsigned id, const std::string& text) {
  std::string bytes;
  // Each UTF-16 code unit is written as two little-endian bytes, and no terminator is added.
  for (char16_t unit : Utf8ToUtf16(text)) bytes += Le(unit, 2);
  return PropertyStream(id, 0x001F, bytes);
}

MessageElement PropertiesStream(std::size_t headerSize, const std::vector<FixedProperty>& entries) {
  // headerSize zero bytes come first, then 16 bytes per entry: type (2), id (2), the constant 6
  // (4) and the value (8).
  std::string bytes(headerSize, '\0');
  for (const FixedProperty& entry : entries)
    bytes += Le(entry.type, 2) + Le(entry.id, 2) + Le(6, 4) + Le(entry.value, 8);
  return {"__properties_version1.0", bytes, {}, false};
}

MessageElement Storage(const std::string& name, std::vector<MessageElement> children) {
  return {name, {}, std::move(children), true};
}

MessageElement FileAttachment(int n, const std::string& longName, const std::string& data) {
  return Storage("__attach_version1.0_" + Number(n),
                 {UnicodeProperty(0x3707, longName), PropertyStream(0x3701, 0x0102, data), PropertiesStream(8, {})});
}

MessageElement MessageAttachment(int n, std::vector<MessageElement> message) {
  return Storage("__attach_version1.0_" + Number(n), {Storage("__substg1.0_3701000D", std::move(message))});
}

MessageElement Recipient(int n, int type, const std::string& name, const std::string& address) {
  return Storage("__recip_version1.0_" + Number(n),
                 {UnicodeProperty(0x3001, name), UnicodeProperty(0x39FE, address),
                  PropertiesStream(8, {{0x0003, 0x0C15, static_cast<std::uint64_t>(type)}})});
}

void WriteMessageFile(const std::string& path, const std::vector<MessageElement>& root) {
  // gsf_init must precede any gsf object. Closing the outfile writes the compound structure into
  // sink.
  gsf_init();
  GError* error = nullptr;
  GsfOutput* sink = gsf_output_stdio_new(path.c_str(), &error);
  ASSERT_NE(sink, nullptr) << path;
  GsfOutfile* file = gsf_outfile_msole_new(sink);
  WriteChildren(file, root);
  gsf_output_close(GSF_OUTPUT(file));
  g_object_unref(file);
  g_object_unref(sink);
}

void DamageCompoundFile(const std::string& path, const std::string& stream, CompoundDamage damage) {
  std::string bytes = ReadFile(path);
  ASSERT_GE(bytes.size(), 512u) << path;
  const auto get = [&](std::size_t at) { return static_cast<std::uint32_t>(ReadLe(bytes, at, 4)); };
  const auto put = [&](std::size_t at, std::uint32_t value) { bytes.replace(at, 4, Le(value, 4)); };
  // The sector size is 2 to the power of the header's shift, so 9 gives 512.
  const std::size_t sectorSize = std::size_t{1} << ReadLe(bytes, 0x1E, 2);
  const std::size_t perSector = sectorSize / 4;
  // Sector n starts at (n+1)*sectorSize because the header fills the first sector's worth of
  // bytes: with 512, sector 0 starts at 512.
  const auto sectorAt = [&](std::uint32_t sector) { return (sector + 1) * sectorSize; };
  // Where FAT entry n lives: the FAT sectors are listed in the header.
  const auto fatEntry = [&](std::uint32_t n) {
    // With 128 entries a sector, entry 130 is slot 2 of the second FAT sector listed. Only FAT
    // sectors listed in the header are reachable.
    return sectorAt(get(0x4C + 4 * (n / perSector))) + 4 * (n % perSector);
  };
  const auto chain = [&](std::uint32_t first) {
    std::vector<std::uint32_t> sectors;
    // Any value from 0xFFFFFFFA up ends the chain, and the 100000 cap stops a loop on a chain
    // already made cyclic.
    for (std::uint32_t sector = first; sector < 0xFFFFFFFA && sectors.size() < 100000; sector = get(fatEntry(sector)))
      sectors.push_back(sector);
    return sectors;
  };
  for (std::uint32_t directorySector : chain(get(0x30))) {
    for (std::size_t entry = sectorAt(directorySector); entry < sectorAt(directorySector) + sectorSize; entry += 128) {
      std::string name;
      // The stored length counts bytes including the terminator. Only the low byte of each UTF-16
      // unit is kept, which matches ASCII names.
      for (std::size_t i = 0; i + 2 < ReadLe(bytes, entry + 0x40, 2); i += 2) name += bytes[entry + i];
      // Only entries whose type byte is 2 are treated as streams.
      if (name != stream || bytes[entry + 0x42] != 2) continue;
      // A stream smaller than the header's threshold at 0x38 sits in the mini stream, where this
      // FAT walk does not apply.
      ASSERT_GE(get(entry + 0x78), get(0x38)) << stream << " lives in the mini stream";
      const std::vector<std::uint32_t> sectors = chain(get(entry + 0x74));
      // CyclicChain points the last sector back at the first. The other damage claims three
      // sectors more than the chain holds.
      if (damage == CompoundDamage::CyclicChain)
        put(fatEntry(sectors.back()), sectors.front());
      else
        put(entry + 0x78, get(entry + 0x78) + 3 * static_cast<std::uint32_t>(sectorSize));
      // Only the first matching entry is damaged.
      WriteFile(path, bytes);
      return;
    }
  }
  FAIL() << "no stream " << stream << " in " << path;
}

std::string UncompressedRtfBody(const std::string& rtf) {
  // For 10 bytes of RTF the header holds 22, then 10, then the tag and a zero word.
  return Le(rtf.size() + 12, 4) + Le(rtf.size(), 4) + "MELA" + Le(0, 4) + rtf;
}

std::map<std::string, MessageTable> CorpusMessageTables() {
  std::map<std::string, MessageTable> tables;
  // A missing file reads no lines and gives an empty map.
  std::ifstream in(std::string(TESSARIN_TEST_DATA) + "/msg/expected.txt");
  for (std::string line; std::getline(in, line);) {
    const std::size_t first = line.find('\t');
    const std::size_t second = line.find('\t', first + 1);
    // The first tab-separated field is the key, and rows with the same key are appended in file
    // order.
    tables[line.substr(0, first)].push_back({line.substr(first + 1, second - first - 1), line.substr(second + 1)});
  }
  return tables;
}

}  // namespace tessarin::testing
