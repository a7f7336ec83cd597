// The journal brindlox.jnl: "BRXJNL01", the kind, the step's name, the commit file with its
// marking lines and its new contents, then every record span (offset, old bytes, new bytes) and
// every other file (appended: the old length and the bytes; rewritten or deleted: the old
// contents for an undo, the new ones), then the body's length, its 64-bit FNV-1a checksum and
// "BRXJEND\n". Written and synced before the step changes anything.
#include <fcntl.h>

#include <cerrno>

#include "platform/file_step_internal.h"
#include "platform/file_sync.h"
#include "platform/file_write.h"
#include "platform/fs_ops.h"
#include "platform/runtime_error.h"

namespace step_detail {

namespace {

// Eight bytes each, but the arrays also hold a terminating NUL, so their lengths are taken as
// sizeof minus 1.
constexpr char kMagic[] = "BRXJNL01";
constexpr char kEnd[] = "BRXJEND\n";

// Least significant byte first, whatever the machine's own order: 258 becomes 02 01 and six zero
// bytes. In::U64 reads it back the same way.
void Put64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
// The length goes first, so the text may hold any byte, NUL and line ends included, without
// escaping.
void PutText(std::string& out, std::string_view s) {
  Put64(out, s.size());
  out.append(s);
}

uint64_t Checksum(std::string_view s) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : s) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

// A reading cursor over the body. Once a read runs past the end, `ok` stays false, so a caller can
// read several fields and test it afterwards. `at` never passes s.size(), which keeps the
// subtractions below from wrapping.
struct In {
  std::string_view s;
  size_t at = 0;
  bool ok = true;
  uint64_t U64() {
    if (s.size() - at < 8) return ok = false, 0;
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(static_cast<unsigned char>(s[at + i])) << (8 * i);
    at += 8;
    return v;
  }
  std::string Text() {
    const uint64_t n = U64();
    // Compared with what is left rather than as at + n, which a huge length could overflow.
    if (!ok || s.size() - at < n) return ok = false, std::string();
    std::string out(s.substr(at, n));
    at += n;
    return out;
  }
};

}  // namespace

// The order of the fields is the format: Decode reads them in the same sequence, so a change here
// needs the same change there. `marks` must have an entry for each of `commit_lines`.
std::string Encode(const Plan& p) {
  std::string body = kMagic;
  Put64(body, p.kind == StepKind::kUndo ? 0 : 1);
  PutText(body, p.what);
  PutText(body, p.commit_path);
  PutText(body, p.commit_data);
  Put64(body, p.commit_lines.size());
  for (size_t i = 0; i < p.commit_lines.size(); ++i) {
    Put64(body, static_cast<uint64_t>(p.commit_lines[i]));
    PutText(body, p.marks[i]);
  }
  Put64(body, p.records.size());
  for (const auto& [path, r] : p.records) {
    PutText(body, path);
    Put64(body, static_cast<uint64_t>(r.size));
    Put64(body, r.spans.size());
    for (const auto& [rec, span] : r.spans) {
      Put64(body, static_cast<uint64_t>(rec));
      Put64(body, static_cast<uint64_t>(span.at));
      PutText(body, span.old);
      PutText(body, span.now);
    }
  }
  Put64(body, p.files.size());
  for (const auto& [path, f] : p.files) {
    PutText(body, path);
    Put64(body, static_cast<uint64_t>(f.state));
    Put64(body, static_cast<uint64_t>(f.old_length));
    Put64(body, f.has_old ? 1 : 0);
    PutText(body, f.old);
    PutText(body, f.data);
  }
  std::string out = body;
  // Both numbers cover the body alone, magic included: a body of 100 bytes makes a file of 124.
  Put64(out, body.size());
  Put64(out, Checksum(body));
  return out + kEnd;
}

// Fills `p` as it reads and appends to its vectors, so it needs an empty Plan; after a false
// return the plan may be half filled and must not be used.
bool Decode(std::string_view bytes, Plan& p) {
  const size_t tail = 16 + sizeof kEnd - 1;
  // At least 32 bytes, so the subtractions that follow cannot wrap.
  if (bytes.size() < tail + sizeof kMagic - 1 || !bytes.ends_with(kEnd)) return false;
  In t{bytes.substr(bytes.size() - tail, 16)};
  const uint64_t length = t.U64(), sum = t.U64();
  if (length != bytes.size() - tail) return false;
  const std::string_view body = bytes.substr(0, length);
  if (Checksum(body) != sum || !body.starts_with(kMagic)) return false;
  In in{body, sizeof kMagic - 1};
  p.kind = in.U64() == 0 ? StepKind::kUndo : StepKind::kRedo;
  p.what = in.Text();
  p.commit_path = in.Text();
  p.commit_data = in.Text();
  // The count is read once; testing `ok` on each turn ends the loop at the first short read,
  // however large the count is.
  for (uint64_t i = 0, n = in.U64(); in.ok && i < n; ++i) {
    p.commit_lines.push_back(static_cast<int>(in.U64()));
    p.marks.push_back(in.Text());
  }
  for (uint64_t i = 0, n = in.U64(); in.ok && i < n; ++i) {
    RecordSpans& r = p.records[in.Text()];
    r.size = static_cast<int64_t>(in.U64());
    for (uint64_t k = 0, m = in.U64(); in.ok && k < m; ++k) {
      const int64_t rec = static_cast<int64_t>(in.U64());
      Span& s = r.spans[rec];
      s.at = static_cast<int64_t>(in.U64());
      s.old = in.Text();
      s.now = in.Text();
    }
  }
  for (uint64_t i = 0, n = in.U64(); in.ok && i < n; ++i) {
    PlannedFile& f = p.files[in.Text()];
    f.state = static_cast<State>(in.U64());
    f.old_length = static_cast<int64_t>(in.U64());
    f.has_old = in.U64() != 0;
    f.old = in.Text();
    f.data = in.Text();
  }
  // Bytes left over after the last field also make the journal invalid.
  return in.ok && in.at == body.size();
}

std::string JournalPath() { return kJournalFileName; }

void WriteJournal(const std::string& bytes) {
  const std::string path = JournalPath();
  // With O_NONBLOCK, opening a FIFO of this name that has no reader fails instead of waiting.
  const int fd = Fs().open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK | NoFollow(path), 0666);
  if (fd < 0) Failed(errno, "cannot write " + path);
  if (!FileWriteAll(path, fd, bytes, -1)) {
    // Saved first, since close and unlink may overwrite errno; the incomplete journal is then
    // deleted.
    const int err = errno;
    Fs().close(fd);
    Fs().unlink(path.c_str());
    Failed(err, "cannot write " + path);
  }
  if (Fs().fdatasync(fd) != 0) {
    const int err = errno;
    Fs().close(fd);
    Fs().unlink(path.c_str());
    throw RuntimeError(SyncErrorFor(err), 0, "cannot sync " + path);
  }
  Fs().close(fd);
  SyncDirectoryOf(path);
}

void RemoveJournal() {
  const std::string path = JournalPath();
  // A journal that is already gone counts as removed, so a repeated call does no harm.
  if (Fs().unlink(path.c_str()) != 0 && errno != ENOENT) Failed(errno, "cannot delete " + path);
  SyncDirectoryOf(path);
}

}  // namespace step_detail
