/*
 * Decides what the control loads for a given input: the named file itself, or a spool that a
 * background job fills with streamed, decompressed, converted or escape-stripped text. Opening
 * builds a separate object and adopts it only on success. Two things can settle later and are
 * polled for: the job's end, which may change a spool's code page, and the check of a large file's
 * encoding, which may change the code page or start a conversion into a new spool. A job writes to
 * its spool's descriptor, so it has to be destroyed before that spool.
 */
#include "text_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "kv16/user.h"
#include "kvhost/host.h"
#include "sources/compression.h"
#include "sources/decompressor.h"
#include "sources/escape_filter.h"
#include "sources/stream_spooler.h"
#include "sources/text_encoding.h"
#include "sources/transcoder.h"
#include "sources/utf8_check.h"
#include "sources/utf8_converter.h"

namespace {

using kvfd::sources::SpoolState;
using kvfd::sources::SpoolStatus;

constexpr size_t kMagicBytes = 16;
// Only this much of a file's start is searched for colour sequences; ones that first occur later
// do not count.
constexpr size_t kEscapeLookBytes = 64 * 1024;
// Files up to this size are checked for UTF-8 before they are shown (a few
// milliseconds); larger ones while they are.
constexpr uint64_t kCheckAtOnceBytes = uint64_t(16) << 20;
constexpr DWORD kSayUndecidedMs = 500;

std::string BaseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

const char* CodePageName(Encoding codePage) { return codePage == Encoding::Latin1 ? "windows-1252" : "utf-8"; }

// Closes the descriptor it holds when it leaves scope.
struct OwnedFd {
    int fd;
    ~OwnedFd() {
        if (fd >= 0) ::close(fd);
    }
};

// What a spool's text goes through: the encoding named turned into UTF-8.
std::unique_ptr<kvfd::sources::TextStage> StageFor(const EncodingChoice& choice) {
    if (choice.transcodeFrom.empty()) return nullptr;
    return std::make_unique<kvfd::sources::Utf8Converter>(choice.transcodeFrom);
}

bool HeadHasEscapes(int fd) {
    std::string head(kEscapeLookBytes, '\0');
    // Reading at an explicit offset leaves the descriptor's position alone. A failed or empty read
    // counts as having no sequences.
    const ssize_t got = ::pread(fd, head.data(), head.size(), 0);
    return got > 0 && kvfd::sources::HasEscapeSequences(head.data(), size_t(got));
}

}  // namespace

std::string PlainReason(int error) {
    switch (error) {
    case ENOENT: return "no such file";
    case EISDIR: return "is a directory";
    case EACCES:
    case EPERM: return "permission denied";
    case ENOTDIR: return "a folder on its path is a file";
    default: {
        std::string text = std::strerror(error);
        if (!text.empty()) text[0] = char(std::tolower(static_cast<unsigned char>(text[0])));
        return text;
    }
    }
}

// Members are destroyed in reverse order of declaration, so job_ goes before spool_, whose
// descriptor it writes to. Keep that order in the class.
TextSource::~TextSource() = default;

bool TextSource::Open(const std::string& name, const EncodingChoice& choice, std::string* reason) {
    // Everything is opened into this object first, so a failure at any step leaves the current
    // input running untouched.
    TextSource next;
    bool ok = false;
    if (name == "-") {
        // Standard input is duplicated, so that closing the copy leaves descriptor 0 open.
        ok = next.OpenStream(::fcntl(0, F_DUPFD_CLOEXEC, 0), "standard input", choice, reason);
    } else {
        struct stat info {};
        if (::stat(name.c_str(), &info) != 0) *reason = PlainReason(errno);
        else if (S_ISDIR(info.st_mode)) *reason = PlainReason(EISDIR);
        else if (S_ISREG(info.st_mode)) ok = next.OpenFile(name, choice, reason);
        else ok = next.OpenStream(kvfd::sources::StreamSpooler::OpenStream(name.c_str(), nullptr), name, choice, reason);
        // A step that gave its own reason keeps it; errno only fills in when the string is still
        // empty.
        if (!ok && reason->empty()) *reason = PlainReason(errno);
    }
    if (ok) Adopt(next);
    return ok;
}

void TextSource::Adopt(TextSource& next) {
    // The old worker stops as `next` goes, before its spool closes.
    std::swap(spool_, next.spool_);
    std::swap(job_, next.job_);
    loadName_ = next.loadName_;
    label_ = next.label_;
    source_ = next.source_;
    encoding_ = next.encoding_;
    codePage_ = next.codePage_;
    std::swap(check_, next.check_);
    openedAt_ = next.openedAt_;
    // What was told or being converted belonged to the old input. The old job now sits in `next`
    // and dies with it, so converting_ would be left pointing at a destroyed object if it were not
    // cleared.
    undecidedTold_ = false;
    converting_ = nullptr;
    keep_.clear();
    path_ = next.path_;
    binary_ = next.binary_;
    escapes_ = next.escapes_;
    escapesHidden_ = next.escapesHidden_;
    settleCodePage_ = next.settleCodePage_;
    endTold_ = false;
}

bool TextSource::StartSpool(std::string* reason) {
    spool_ = kvfd::sources::Spool::Create(reason);
    if (!spool_) return false;
    loadName_ = spool_->Name();
    return true;
}

// A pipe, a FIFO or a device: spooled as it arrives, in the code page asked
// for (UTF-8 unless told otherwise, as most programs write it).
bool TextSource::OpenStream(int fd, const std::string& label, const EncodingChoice& choice, std::string* reason) {
    if (fd < 0) return *reason = PlainReason(errno), false;
    // The descriptor is this method's to close until the spooler below is given it.
    if (!StartSpool(reason)) {
        ::close(fd);
        return false;
    }
    job_ = std::make_unique<kvfd::sources::StreamSpooler>(fd, spool_->Fd(), kvfd::sources::DiskMargin{}, nullptr,
                                                          StageFor(choice));
    label_ = label;
    source_ = "pipe";
    TakeSpoolEncoding(choice);
    return true;
}

// A spool of a pipe or a decompressor: in the code page asked for, UTF-8
// converted from the encoding named, or decided once the spool is whole.
void TextSource::TakeSpoolEncoding(const EncodingChoice& choice) {
    // A code page left to detection starts as UTF-8, because the text is shown before all of it
    // has arrived. settleCodePage_ then lets SettleCodePage revise that at the end, but not when
    // the user named a code page or an encoding.
    codePage_ = choice.codePage == Encoding::Latin1 ? Encoding::Latin1 : Encoding::Utf8;
    encoding_ = choice.transcodeFrom.empty() ? CodePageName(codePage_) : choice.transcodeFrom;
    settleCodePage_ = choice.codePage == Encoding::Detect && choice.transcodeFrom.empty();
}

bool TextSource::OpenFile(const std::string& path, const EncodingChoice& choice, std::string* reason) {
    // Closed on each way out of this method, also after a job has been started on it.
    const OwnedFd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) return *reason = PlainReason(errno), false;
    label_ = path_ = path;
    char head[kMagicBytes];
    const ssize_t got = ::pread(file.fd, head, sizeof head, 0);
    // A head that cannot be read is treated as empty rather than as an error.
    const kvfd::sources::Compression format =
        kvfd::sources::DetectCompression(head, got > 0 ? size_t(got) : 0);
    if (format != kvfd::sources::Compression::None) {
        if (!StartSpool(reason)) return false;
        job_ = std::make_unique<kvfd::sources::Decompressor>(file.fd, format, spool_->Fd(),
                                                             kvfd::sources::DiskMargin{}, nullptr, StageFor(choice));
        source_ = kvfd::sources::CompressionName(format);
        TakeSpoolEncoding(choice);
        return true;
    }
    kvfd::sources::TextNature nature;
    // What the user named wins, and then no check is started at all. Only detection reads the
    // contents, and for a large file its first answer may be provisional, so check_ stays set
    // until LookAtEncoding has taken the final one.
    if (!choice.transcodeFrom.empty()) {
        nature.encoding = choice.transcodeFrom;
        nature.transcode = true;
    } else if (choice.codePage != Encoding::Detect) {
        nature.encoding = CodePageName(choice.codePage);
    } else if ((check_ = kvfd::sources::EncodingCheck::Start(file.fd, kCheckAtOnceBytes))) {
        nature = check_->Nature();
        if (check_->Done()) check_.reset();
        openedAt_ = GetTickCount();
    } else {
        return *reason = PlainReason(errno), false;
    }
    binary_ = nature.looksBinary;
    encoding_ = nature.encoding;
    if (!nature.transcode) {
        // Without transcoding the control decodes the bytes itself, and it is given one of two
        // code pages: anything not called utf-8 is shown as Latin1.
        codePage_ = encoding_ == "utf-8" ? Encoding::Utf8 : Encoding::Latin1;
        escapes_ = !binary_ && HeadHasEscapes(file.fd);
        escapesHidden_ = escapes_ && !choice.showEscapes;
        // A file with nothing to hide or convert is loaded under its own name, with neither spool
        // nor job.
        if (!escapesHidden_) return loadName_ = path, true;
        if (!StartSpool(reason)) return false;
        job_ = std::make_unique<kvfd::sources::EscapeStripper>(file.fd, spool_->Fd());
        return true;
    }
    if (!StartSpool(reason)) return false;
    job_ = std::make_unique<kvfd::sources::Transcoder>(file.fd, encoding_, nature.bomBytes, spool_->Fd());
    // Other encodings leave the source as "file", so only these two show up under their own name.
    if (encoding_ == "utf-16le" || encoding_ == "utf-16be") source_ = encoding_;
    return true;
}

bool TextSource::Growing() const { return job_ && job_->Status().state == SpoolState::Running; }

StatusNote TextSource::Opened() const {
    // The order matters: a binary file is reported as such first, and hidden sequences come before
    // the general message for a running job, since stripping them is a job too.
    if (binary_) return StatusNote::Say(BaseName(label_) + " looks binary");
    if (escapesHidden_) return StatusNote::Say("colour sequences hidden (E shows them)");
    const bool converted = encoding_ != CodePageName(codePage_);
    if (FromPipe())
        return StatusNote::Say("reading " + label_ + " while it arrives" + (converted ? " (" + encoding_ + ")" : ""));
    if (job_) return StatusNote::Say("reading " + BaseName(label_) + " as " + source_ + " (" + encoding_ + ")");
    return StatusNote::Keep();
}

std::optional<StatusNote> TextSource::Ended() {
    if (!job_ || endTold_) return std::nullopt;
    const SpoolStatus status = job_->Status();
    if (status.state == SpoolState::Running) return std::nullopt;
    // Makes the end a one-time report. TakeCheckedNature clears it again, so that a conversion
    // started later gets its own.
    endTold_ = true;
    SettleCodePage();
    // Keeps the message that the sequences are hidden from being replaced by one about the
    // finished copy.
    if (status.state == SpoolState::Complete && escapesHidden_) return StatusNote::Keep();
    if (status.state == SpoolState::Complete)
        return StatusNote::Say(FromPipe() ? status.message : BaseName(label_) + ": " + status.message);
    return StatusNote::Warn(BaseName(label_) + ": " + status.message);
}

void TextSource::SettleCodePage() {
    // Called from Ended once the worker has stopped, so the size read below is final. The flag is
    // dropped first: if the size or contents cannot be read, the text stays UTF-8 and no second
    // try is made.
    if (!settleCodePage_ || !spool_) return;
    settleCodePage_ = false;
    struct stat info {};
    if (::fstat(spool_->Fd(), &info) != 0) return;
    const auto verdict = kvfd::sources::IsUtf8File(spool_->Fd(), uint64_t(info.st_size));
    if (!verdict || verdict->valid) return;
    codePage_ = Encoding::Latin1;
    encoding_ = CodePageName(codePage_);
}

TextSource::EncodingNews TextSource::LookAtEncoding(DWORD now, const std::vector<uint64_t>& keep) {
    EncodingNews news;
    if (!check_) return news;
    const std::string name = BaseName(label_);
    if (!check_->Done()) {
        // Unsigned subtraction survives the tick count's wrap: opened at 0xFFFFFF00 and asked at
        // 0x00000100, the difference is 0x200, or 512 ms, which is past the 500.
        if (!undecidedTold_ && now - openedAt_ >= kSayUndecidedMs)
            news.note = StatusNote::Say("checking whether all of " + name + " is UTF-8");
        undecidedTold_ = undecidedTold_ || news.note.has_value();
        return news;
    }
    if (const std::string failure = check_->Failure(); !failure.empty()) {
        // With the check gone, the file goes on being shown in the encoding it was opened with.
        check_.reset();
        news.note = StatusNote::Warn(name + ": cannot check its encoding: " + failure);
        return news;
    }
    news.change = TakeCheckedNature(keep);
    if (news.change != EncodingNews::Change::None)
        news.note = StatusNote::Say(name + " is not all UTF-8: shown as " + encoding_);
    else if (undecidedTold_)
        news.note = StatusNote::Say(name + " is UTF-8");
    return news;
}

// What the whole file's check decided, where it differs from UTF-8 as it
// was shown: the file itself in another code page, or a UTF-8 spool.
TextSource::EncodingNews::Change TextSource::TakeCheckedNature(const std::vector<uint64_t>& keep) {
    using Change = EncodingNews::Change;
    // Taking it out of the member ends DecidingEncoding, while the local keeps its descriptor open
    // for the Transcoder made below.
    const std::unique_ptr<kvfd::sources::EncodingCheck> check = std::move(check_);
    const kvfd::sources::TextNature nature = check->Nature();
    if (nature.encoding == encoding_) return Change::None;
    encoding_ = nature.encoding;
    if (!nature.transcode) {
        // The loaded name stays the same here; the control only has to decode it differently.
        codePage_ = Encoding::Latin1;
        return Change::CodePage;
    }
    std::string reason;
    std::unique_ptr<kvfd::sources::Spool> spool = kvfd::sources::Spool::Create(&reason);
    if (!spool) {
        // Without a spool there is nowhere to convert to, so the name goes back to the encoding
        // still on show and the caller sees no change.
        encoding_ = CodePageName(codePage_);
        return Change::None;
    }
    // There may be one: stripping colour sequences can run alongside the check, and it writes to
    // the spool replaced on the next line.
    job_.reset();  // before its spool closes
    spool_ = std::move(spool);
    loadName_ = spool_->Name();
    std::vector<uint64_t> marks = keep;
    // The transcoder gets the offsets in ascending order, while keep_ holds them as the caller
    // gave them, for KeptOffsets to answer in that order.
    std::sort(marks.begin(), marks.end());
    auto converting = std::make_unique<kvfd::sources::Transcoder>(check->Fd(), encoding_, nature.bomBytes, spool_->Fd(),
                                                                  kvfd::sources::DiskMargin{}, nullptr, marks);
    converting_ = converting.get();
    job_ = std::move(converting);
    keep_ = keep;
    escapes_ = escapesHidden_ = false;
    endTold_ = false;
    return Change::LoadName;
}

std::optional<std::vector<uint64_t>> TextSource::KeptOffsets() const {
    if (!converting_) return std::nullopt;
    std::vector<uint64_t> marks = keep_;
    std::sort(marks.begin(), marks.end());
    const std::vector<uint64_t> passed = converting_->MarksPassed();
    // Fewer places than marks means the conversion has not reached the last offset yet, so no
    // partial answer is given.
    if (passed.size() < marks.size()) return std::nullopt;
    std::vector<uint64_t> kept;
    for (const uint64_t offset : keep_)
        kept.push_back(passed[size_t(std::lower_bound(marks.begin(), marks.end(), offset) - marks.begin())]);
    return kept;
}

bool TextSource::NameGone() const {
    struct stat info {};
    // Only a missing name counts: a file that cannot be reached for want of permission is not
    // reported gone, and a stream has no path to lose.
    return !path_.empty() && ::stat(path_.c_str(), &info) != 0 && errno == ENOENT;
}

void TextSource::WaitForBytes(uint64_t bytes) const {
    if (job_) job_->WaitUntil([bytes](const SpoolStatus& s) { return s.written >= bytes; });
}

void TextSource::WaitForEnd() const {
    // A conversion that the check calls for is started by LookAtEncoding, not here, so waiting for
    // that one takes a further call after it.
    if (check_) check_->Wait();
    if (job_) job_->Wait();
}

std::vector<std::string> TextSource::TranscriptLines() const {
    return {"document.Source = " + kvhost::QuoteText(source_), "document.Encoding = " + kvhost::QuoteText(encoding_)};
}
