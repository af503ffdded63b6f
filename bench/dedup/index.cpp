// The near-duplicate search on its own, at sizes where writing and reading a
// million files would be the whole measurement.
//
//   index generate COUNT FILE   e-mail-like texts made in memory (the recipe
//                               of generate.py), fingerprinted by the
//                               program's own code on every core, written as
//                               bit positions to FILE
//   index search FILE THRESHOLD [all | SAMPLE]
//                               loads FILE, times the search with the index
//                               (CPU and wall seconds, memory beyond the
//                               process's base) and checks it: "all" against
//                               the pair loop run whole; a number checks that
//                               many places, each by replaying, against every
//                               later document, the turn that recorded it
//                               (or its own turn)
// Prints one line "seconds cpu_seconds peak_kib_beyond_base duplicates
// checked same" for search.
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "dedup/NearDuplicateSearch.h"
#include "dedup/TextFingerprint.h"
#include "util/Unicode.h"

namespace tessarin {
namespace {

// --- The mail -------------------------------------------------------------------------

class Mail {
 public:
  // Builds a vocabulary from 60000 draws of 2 to 10 letters each, with letters earlier in the
  // string weighted more. It then sorts, removes duplicates and shuffles, so a word's rank has
  // nothing to do with alphabetical order.
  explicit Mail(std::mt19937_64& random) : random_(random) {
    const std::string letters = "etaoinshrdlcumwfgypbvkjxqz";
    std::discrete_distribution<int> letter({12, 9, 8, 8, 7, 7, 6, 6, 6, 4, 4, 3, 3, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1});
    while (words_.size() < 60000) {
      std::string word;
      const int length = 2 + static_cast<int>(random_() % 9);
      for (int i = 0; i < length; ++i) word += letters[letter(random_)];
      words_.push_back(word);
    }
    std::sort(words_.begin(), words_.end());
    words_.erase(std::unique(words_.begin(), words_.end()), words_.end());
    std::shuffle(words_.begin(), words_.end(), random_);
    double total = 0;
    // cumulative_[r-1] is the sum of i^-1.1 for i up to r, a Zipf-like weighting. Rank 1 weighs 1
    // and rank 2 about 0.467.
    for (std::size_t rank = 1; rank <= words_.size(); ++rank) cumulative_.push_back(total += std::pow(rank, -1.1));
    // Needs at least 2200 distinct words. signatures_[i] belongs to people_[i].
    for (int i = 0; i < 1000; ++i) {
      people_.push_back(Title(words_[200 + i]) + " " + Title(words_[1200 + i]));
      signatures_.push_back(people_.back() + "\n" + Title(Phrase(3)) + " Dept.\n" + Title(Phrase(2)) +
                            " LLP\nTel. +1 555 " + std::to_string(1000 + random_() % 9000));
    }
    // Each notice has 40 to 80 words.
    for (int i = 0; i < 6; ++i) notices_.push_back("CONFIDENTIALITY NOTICE: " + Phrase(40 + random_() % 41) + ".");
  }

  std::string Message(std::size_t index) {
    const std::size_t sender = random_() % people_.size();
    // The offset is 1 to 999, so the receiver is never the sender. For example, sender 998 with
    // offset 5 gives receiver 3.
    const std::size_t receiver = (sender + 1 + random_() % (people_.size() - 1)) % people_.size();
    std::string text = "From: " + people_[sender] + "\nTo: " + people_[receiver] + "\nSubject: " +
                       Phrase(2 + random_() % 5) + "\nDate: 2021-" + std::to_string(1 + index % 12) + "-" +
                       std::to_string(1 + index % 28) + "\n\n" + Body() + "\n\n";
    // Sign-off, signature and notice are each added by an independent chance.
    if (Chance(0.7)) text += kSignOffs[random_() % 6] + std::string("\n");
    if (Chance(0.6)) text += signatures_[sender] + "\n";
    if (Chance(0.2)) text += "\n" + notices_[random_() % notices_.size()] + "\n";
    return text;
  }

 private:
  static constexpr const char* kSignOffs[] = {"Thanks,", "Best regards,", "Regards,", "Kind regards,", "Cheers,",
                                              "Thank you,"};
  // Capitalizes by ASCII offset, so the word must be non-empty and lowercase, which every
  // generated word is.
  static std::string Title(std::string word) {
    word[0] = static_cast<char>(word[0] - 'a' + 'A');
    return word;
  }
  bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
  std::string Phrase(std::size_t count) {
    std::string phrase;
    std::uniform_real_distribution<double> draw(0, cumulative_.back());
    for (std::size_t i = 0; i < count; ++i) {
      if (i) phrase += ' ';
      // A uniform draw in [0, total) takes the first rank whose running sum reaches it, so low
      // ranks come up most often.
      phrase += words_[std::lower_bound(cumulative_.begin(), cumulative_.end(), draw(random_)) - cumulative_.begin()];
    }
    return phrase;
  }
  std::string Body() {
    // The median length is about e^4.2, roughly 67 words, clamped to 15 to 300.
    std::lognormal_distribution<double> lengths(4.2, 0.7);
    int length = std::clamp(static_cast<int>(lengths(random_)), 15, 300);
    std::string body;
    while (length > 0) {
      // Sentences have 6 to 22 words, but the last one takes whatever is left. From 70 words,
      // sentences of 22, 22 and 22 leave a final sentence of 4.
      const int n = std::min(length, 6 + static_cast<int>(random_() % 17));
      std::string sentence = Phrase(static_cast<std::size_t>(n));
      sentence[0] = static_cast<char>(sentence[0] - 'a' + 'A');
      body += (body.empty() ? "" : " ") + sentence + ".";
      length -= n;
    }
    return body;
  }

  std::mt19937_64& random_;
  std::vector<std::string> words_;
  std::vector<double> cumulative_;
  std::vector<std::string> people_;
  std::vector<std::string> signatures_;
  std::vector<std::string> notices_;
};

// Copies (8 %), replies quoting an earlier message whole, recent ones more
// often (35 %), new messages (the rest).
std::vector<std::string> Texts(std::size_t count) {
  // A fixed seed makes every run produce the same texts.
  std::mt19937_64 random(20221);
  Mail mail(random);
  std::vector<std::string> texts;
  // Replies quote on average the message 200 places back.
  std::exponential_distribution<double> age(1.0 / 200);
  std::uniform_real_distribution<double> kind(0, 1);
  for (std::size_t i = 0; i < count; ++i) {
    const double k = kind(random);
    // The first text is always new. k below 0.08 makes a copy, and 0.08 to 0.43 makes a reply.
    if (!texts.empty() && k < 0.08) {
      texts.push_back(texts[random() % texts.size()]);
    } else if (!texts.empty() && k < 0.43) {
      // The clamp keeps the lookback from reaching before the first text.
      const std::size_t back = std::min(texts.size() - 1, static_cast<std::size_t>(age(random)));
      std::string earlier = texts[texts.size() - 1 - back];
      // A quote over 12000 characters is replaced, first by a random earlier text and then by a
      // fresh message, which keeps reply chains from growing without bound.
      if (earlier.size() > 12000) earlier = texts[random() % texts.size()];
      if (earlier.size() > 12000) earlier = mail.Message(i);
      texts.push_back(mail.Message(i) + "\n-----Original Message-----\n" + earlier);
    } else {
      texts.push_back(mail.Message(i));
    }
  }
  return texts;
}

int Generate(std::size_t count, const std::string& file) {
  std::vector<std::string> texts = Texts(count);
  std::vector<std::vector<std::uint16_t>> sets(count);
  std::vector<std::int32_t> lengths(count);
  const DedupSettings settings;
  // hardware_concurrency may answer 0, so at least one thread is used.
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      TextFingerprint fingerprint(settings);
      // Thread t takes documents t, t+threads, and so on. Each thread writes only its own slots of
      // sets and lengths, so no lock is needed.
      for (std::size_t i = t; i < count; i += threads) {
        fingerprint.Clear();
        AddTextToFingerprint(fingerprint, Utf8ToUtf16(texts[i]), settings);
        // The bit positions are collected in ascending order.
        for (std::size_t bit = 0; bit < CompactFingerprints::kBits; ++bit)
          if (fingerprint.bits.GetBit(bit)) sets[i].push_back(static_cast<std::uint16_t>(bit));
        lengths[i] = fingerprint.textLength;
      }
    });
  for (std::thread& worker : workers) worker.join();
  // Each record is a uint32 count, an int32 text length, then count uint16 bit positions, all in
  // native byte order.
  std::ofstream out(file, std::ios::binary);
  std::size_t bits = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t size = static_cast<std::uint32_t>(sets[i].size());
    out.write(reinterpret_cast<const char*>(&size), 4);
    out.write(reinterpret_cast<const char*>(&lengths[i]), 4);
    out.write(reinterpret_cast<const char*>(sets[i].data()), static_cast<std::streamsize>(size * 2));
    bits += size;
  }
  std::printf("%zu documents, %.1f bits each on average\n", count, static_cast<double>(bits) / count);
  // Answers 1 if any write failed.
  return out ? 0 : 1;
}

// --- The search -----------------------------------------------------------------------

long ResidentKib(const char* field) {
  // For a line such as "VmRSS:   12345 kB", the text after the field gives 12345, since strtol
  // skips the spaces. The answer is 0 when no line matches.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + std::string(field).size(), nullptr, 10);
  return 0;
}

// User plus system CPU time of the whole process, all threads included.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// turn is the last value the turn callback received before the duplicate was reported. Comparing
// lists of events checks their order too.
struct Event {
  std::size_t turn;
  std::size_t place;
  std::size_t container;
  bool operator==(const Event&) const = default;
};

// options is taken by value, so setting method does not affect the caller. The turn callback
// answers true every time.
std::vector<Event> Run(const CompactFingerprints& fingerprints, const std::vector<SearchPlace>& places,
                       SearchOptions options, SearchOptions::Method method) {
  options.method = method;
  std::vector<Event> events;
  std::size_t turn = 0;
  SearchNearDuplicates(
      fingerprints, places, options, [&](std::size_t place, std::size_t container) { events.push_back({turn, place, container}); },
      [&](std::size_t j) {
        turn = j;
        return true;
      });
  return events;
}

// Bits folded onto 512: bits of one fold missing from another are at most
// the bits missing from the other set, so a pair whose folds already miss
// too many needs no full count.
using Fold = std::array<std::uint64_t, 8>;

// Replays turn j as the plain loop makes it, given what earlier turns
// recorded, against every later place.
std::vector<Event> ReplayTurn(const CompactFingerprints& fingerprints, const std::vector<Fold>& folds, std::size_t j,
                              double threshold, const std::vector<std::size_t>& recordedInTurn) {
  std::vector<Event> events;
  // One byte per bit position marks j's bits, so counting the common bits of k is one lookup per
  // bit of k.
  std::vector<char> words(CompactFingerprints::kBits, 0);
  for (std::uint16_t bit : fingerprints.Bits(j)) words[bit] = 1;
  const std::size_t count = fingerprints.Size();
  for (std::size_t k = j + 1; k < count; ++k) {
    // An earlier turn already recorded k, so the plain loop skips it. Places never recorded hold
    // Size(), which is never below j.
    if (recordedInTurn[k] < j) continue;
    // Ties count j as the smaller set, and similarity is the share of the smaller set found in the
    // larger.
    const bool jSmaller = fingerprints.BitCount(j) <= fingerprints.BitCount(k);
    const std::size_t smaller = jSmaller ? j : k;
    const std::size_t larger = jSmaller ? k : j;
    std::size_t foldMisses = 0;
    // Each fold bit of the smaller set that is missing from the larger hides at least one missing
    // bit. For example, with 100 bits, 15 fold misses and threshold 0.9, the bound (100-15)/100 =
    // 0.85 fails, so the pair is skipped.
    for (std::size_t i = 0; i < 8; ++i) foldMisses += std::popcount(folds[smaller][i] & ~folds[larger][i]);
    const double bits = static_cast<double>(fingerprints.BitCount(smaller));
    // The foldMisses > 0 test also keeps an empty set out of the division.
    if (foldMisses > 0 && !(threshold <= (bits - static_cast<double>(foldMisses)) / bits)) continue;
    std::size_t common = 0;
    for (std::uint16_t bit : fingerprints.Bits(k)) common += words[bit];
    const std::size_t mine = fingerprints.BitCount(smaller);
    const double similarity = mine ? static_cast<double>(common) / static_cast<double>(mine) : 0.0;
    // The negated test makes a NaN threshold reject every pair.
    if (!(threshold <= similarity)) continue;
    // When j is the smaller set, j itself is the duplicate and its turn ends. Otherwise k is j's
    // duplicate and the loop goes on.
    if (jSmaller) {
      events.push_back({j, j, k});
      break;
    }
    events.push_back({j, k, j});
  }
  return events;
}

int Search(const std::string& file, double threshold, const std::string& check) {
  // The base is taken before loading, so the peak includes the fingerprints as well as the search.
  const long base = ResidentKib("VmRSS:");
  CompactFingerprints fingerprints;
  std::vector<SearchPlace> places;
  {
    std::ifstream in(file, std::ios::binary);
    std::uint32_t size = 0;
    std::int32_t length = 0;
    std::vector<std::uint16_t> bits;
    while (in.read(reinterpret_cast<char*>(&size), 4) && in.read(reinterpret_cast<char*>(&length), 4)) {
      bits.resize(size);
      in.read(reinterpret_cast<char*>(bits.data()), static_cast<std::streamsize>(size * 2));
      // Each place pairs the id returned by Add with its index in places.
      places.push_back({fingerprints.Add(bits, 0, length), places.size()});
    }
  }
  SearchOptions options;
  options.threshold = threshold;
  // Only the indexed search is timed; the checks run afterwards.
  const double cpu = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  const std::vector<Event> events = Run(fingerprints, places, options, SearchOptions::Method::Index);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpuSeconds = CpuSeconds() - cpu;
  // VmHWM is the peak resident size.
  const long peak = ResidentKib("VmHWM:") - base;
  std::size_t checked = 0;
  bool same = true;
  if (check == "all") {
    same = Run(fingerprints, places, options, SearchOptions::Method::PairLoop) == events;
    checked = places.size();
  } else if (!check.empty()) {
    // Bit b sets bit b%64 of word (b/64)%8. For example, bit 600 lands on word 1, bit 24.
    std::vector<Fold> folds(places.size(), Fold{});
    for (std::size_t id = 0; id < places.size(); ++id)
      for (std::uint16_t bit : fingerprints.Bits(id)) folds[id][(bit / 64) % 8] |= std::uint64_t{1} << (bit % 64);
    // places.size() marks a place that was never recorded.
    std::vector<std::size_t> recordedInTurn(places.size(), places.size());
    for (const Event& event : events) recordedInTurn[event.place] = event.turn;
    std::mt19937_64 random(7);
    // The fixed seed picks the same places on every run, and a place may be picked more than once.
    for (std::size_t i = 0, n = std::stoul(check); i < n; ++i, ++checked) {
      const std::size_t place = random() % places.size();
      // A place recorded in turn 12 replays turn 12; an unrecorded place 40 replays its own turn
      // 40.
      const std::size_t turn = recordedInTurn[place] < place ? recordedInTurn[place] : place;
      // equal_range relies on events being sorted by turn.
      const auto [first, last] = std::equal_range(events.begin(), events.end(), Event{turn, 0, 0},
                                                  [](const Event& a, const Event& b) { return a.turn < b.turn; });
      const std::vector<Event> expected(first, last);
      if (ReplayTurn(fingerprints, folds, turn, threshold, recordedInTurn) != expected) {
        same = false;
        std::fprintf(stderr, "turn %zu differs\n", turn);
      }
    }
  }
  // Prints wall seconds, CPU seconds, KiB beyond the base, number of duplicates, places checked,
  // and whether they matched.
  std::printf("%.2f %.2f %ld %zu %zu %s\n", seconds, cpuSeconds, peak, events.size(), checked, same ? "yes" : "no");
  return same ? 0 : 1;
}

}  // namespace
}  // namespace tessarin

// Answers 2 on bad usage; otherwise it answers Generate's or Search's result.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "generate") return tessarin::Generate(std::stoul(args[1]), args[2]);
  if ((args.size() == 3 || args.size() == 4) && args[0] == "search")
    return tessarin::Search(args[1], std::stod(args[2]), args.size() == 4 ? args[3] : "");
  std::fprintf(stderr, "usage: index generate COUNT FILE | index search FILE THRESHOLD [all | SAMPLE]\n");
  return 2;
}
