// The near-duplicate search exactly as first described, for comparison only:
// both fingerprints of every pair are read again from their cache files.
// Usage: reference THRESHOLD PATH... ; prints "DUPLICATE\tCONTAINER" lines.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

struct Fingerprint {
  // Holds 8192 bytes, 65536 bits in all, and count is their popcount.
  std::vector<unsigned char> bits;
  std::size_t count = 0;
};

// Reads a 40-byte header and 8192 bytes of bits. The load counts as whole only if both reads are
// complete and the first two header bytes match.
bool Load(const std::string& path, Fingerprint& fingerprint) {
  FILE* file = std::fopen((path + ".fgprint2").c_str(), "rb");
  if (!file) return false;
  unsigned char header[40];
  fingerprint.bits.assign(8192, 0);
  const bool whole = std::fread(header, 1, 40, file) == 40 &&
                     std::fread(fingerprint.bits.data(), 1, 8192, file) == 8192 && header[0] == 0xE6 &&
                     header[1] == 0x07;
  std::fclose(file);
  fingerprint.count = 0;
  for (unsigned char byte : fingerprint.bits) fingerprint.count += std::popcount(byte);
  return whole;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const double threshold = std::strtod(argv[1], nullptr);
  const std::vector<std::string> paths(argv + 2, argv + argc);
  std::map<std::string, std::string> duplicates;
  for (std::size_t j = 0; j < paths.size(); ++j) {
    // A path already recorded, either as a duplicate or as unreadable, is skipped both as j and as
    // k.
    if (duplicates.count(paths[j])) continue;
    Fingerprint a;
    if (!Load(paths[j], a)) {
      // An empty container keeps the path out of every later comparison and out of the output.
      duplicates[paths[j]] = "";
      continue;
    }
    for (std::size_t k = j + 1; k < paths.size(); ++k) {
      if (duplicates.count(paths[k])) continue;
      // b is reloaded from its file for every pair.
      Fingerprint b;
      if (!Load(paths[k], b)) {
        duplicates[paths[k]] = "";
        continue;
      }
      const bool firstSmaller = a.count <= b.count;
      const Fingerprint& smaller = firstSmaller ? a : b;
      const Fingerprint& larger = firstSmaller ? b : a;
      std::size_t mine = 0;
      std::size_t both = 0;
      for (std::size_t i = 0; i < 8192; ++i) {
        mine += std::popcount(smaller.bits[i]);
        both += std::popcount(static_cast<unsigned char>(smaller.bits[i] & larger.bits[i]));
      }
      const double similarity = mine ? static_cast<double>(both) / static_cast<double>(mine) : 0.0;
      // For example, 80 of the smaller set's 100 bits found in the larger gives 0.8.
      if (!(threshold <= similarity)) continue;
      // When j is the smaller set, j is the duplicate and its turn ends.
      if (firstSmaller) {
        duplicates[paths[j]] = paths[k];
        break;
      }
      duplicates[paths[k]] = paths[j];
    }
  }
  // The map prints its lines sorted by duplicate path.
  for (const auto& [duplicate, container] : duplicates)
    if (!container.empty()) std::printf("%s\t%s\n", duplicate.c_str(), container.c_str());
  return 0;
}
