// Builds the item database vorn.dat from the installation's item list, with the adding rules the
// sysop programs use: mkitems LIST OUT. A bad line stops the build with exit status 1.
#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "data/item_db.h"
#include "data/values.h"
#include "platform/files.h"
#include "platform/runtime_error.h"

namespace {

// Whole dollars with up to four decimals, nothing else: "12", "0.5", "7.25".
std::optional<Currency> ParsePrice(std::string_view text) {
  std::string t = Trim(text);
  int64_t whole = 0, frac = 0;
  int frac_digits = 0;
  size_t i = 0;
  bool any = false;
  for (; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i, any = true) {
    if (whole > 100000000000LL) return std::nullopt;
    whole = whole * 10 + (t[i] - '0');
  }
  if (i < t.size() && t[i] == '.') {
    for (++i; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i, any = true) {
      if (++frac_digits > 4) return std::nullopt;
      frac = frac * 10 + (t[i] - '0');
    }
  }
  if (!any || i != t.size()) return std::nullopt;
  for (int d = frac_digits; d < 4; ++d) frac *= 10;
  return Currency::FromRaw(whole * 10000 + frac);
}

int Fail(const std::string& list, size_t line, const std::string& why) {
  std::fprintf(stderr, "mkitems: %s:%zu: %s\n", list.c_str(), line, why.c_str());
  return 1;
}

// Adds one "NAME|PRICE" line to `out`; an empty string on success, else the reason.
std::string AddLine(std::string_view text, const std::string& out) {
  size_t bar = text.find('|');
  if (bar == std::string_view::npos) return "expected NAME|PRICE";
  std::string_view name = text.substr(0, bar);
  std::optional<Currency> price = ParsePrice(text.substr(bar + 1));
  if (!price) return "price \"" + Trim(text.substr(bar + 1)) + "\" is not a number";
  std::string cleaned;
  switch (CheckItemName(name, cleaned, out)) {
    case NameCheck::kQuit: return "999 is the adding dialogue's quit word, not an item";
    case NameCheck::kEmpty: return "the item has no name";
    case NameCheck::kTooLong: return "\"" + Trim(name) + "\" is longer than 30 characters";
    case NameCheck::kDuplicate: return "\"" + Upper(Trim(name)) + "\" is a duplicate";
    case NameCheck::kGood: break;
  }
  if (!AddItem(cleaned, *price, out)) return "the price of \"" + cleaned + "\" is not above zero";
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkitems LIST OUT\n");
    return 2;
  }
  const std::string list = argv[1], out = argv[2];
  std::optional<std::string> text = ReadWholeFile(list);
  if (!text) {
    std::fprintf(stderr, "mkitems: cannot read %s\n", list.c_str());
    return 1;
  }
  // Built aside and put in place whole, so a failed build leaves no half database behind.
  const std::string work = out + ".new";
  DeleteFile(work);
  size_t number = 0;
  int64_t added = 0;
  try {
    for (const std::string& raw : SplitLines(*text)) {
      ++number;
      std::string line = Trim(raw);
      if (line.empty() || line[0] == '#') continue;
      std::string why = AddLine(line, work);
      if (!why.empty()) {
        DeleteFile(work);
        return Fail(list, number, why);
      }
      ++added;
    }
    if (added == 0) {
      DeleteFile(work);
      return Fail(list, number, "the list holds no item");
    }
    std::optional<std::string> built = ReadWholeFile(work);
    if (!built) throw RuntimeError(53);
    WriteWholeFile(out, *built);
    DeleteFile(work);
  } catch (const RuntimeError& e) {
    DeleteFile(work);
    std::fprintf(stderr, "mkitems: cannot write %s (error %d)\n", out.c_str(), e.number);
    return 1;
  }
  std::printf("mkitems: %lld items written to %s\n", static_cast<long long>(added), out.c_str());
  return 0;
}
