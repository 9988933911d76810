// Where the shown text comes from: the file itself, or a spool that a worker
// fills from a pipe, a FIFO, a decompressor or a transcoder. The control
// opens LoadName(); the rest of the viewer names the input by Label(). A
// name that cannot be opened leaves the current input as it was.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "kv16/types.h"
#include "sources/encoding_check.h"
#include "sources/spool.h"
#include "sources/spool_job.h"
#include "sources/staged_copy.h"
#include "status_note.h"

// What the user asked of the input's text: a code page the control decodes,
// or an encoding to transcode from (empty: guessed).
struct EncodingChoice {
    Encoding codePage = Encoding::Detect;
    std::string transcodeFrom;
    bool showEscapes = false;  // colour sequences kept as they are
};

class TextSource {
public:
    TextSource() = default;
    ~TextSource();
    TextSource(const TextSource&) = delete;
    TextSource& operator=(const TextSource&) = delete;

    // "-" is standard input. False with a plain reason ("no such file", ...).
    bool Open(const std::string& name, const EncodingChoice& choice, std::string* reason);

    const std::string& LoadName() const { return loadName_; }
    const std::string& Label() const { return label_; }
    // "file", "pipe", "gzip", ..., "utf-16le", "utf-16be".
    const std::string& SourceName() const { return source_; }
    // "utf-8", "windows-1252", or the encoding a spool was transcoded from.
    const std::string& EncodingName() const { return encoding_; }
    // The code page the control decodes LoadName() with.
    Encoding CodePage() const { return codePage_; }
    bool FromPipe() const { return source_ == "pipe"; }
    // A plain file whose text holds colour sequences.
    bool HasEscapes() const { return escapes_; }
    // A worker still fills the spool.
    bool Growing() const;
    // What the status bar says once the input is open ("looks binary", ...).
    StatusNote Opened() const;
    // Once after the worker has ended: how it ended. A pipe's or a
    // decompressor's spool then takes Windows-1252 unless all of it is valid
    // UTF-8 (and no code page was asked for).
    std::optional<StatusNote> Ended();
    bool EndTold() const { return endTold_; }
    // A plain file larger than a check at once takes is shown as UTF-8 while
    // a worker checks all of it. Until then and once after: what changed of
    // the input, and what the status bar says (while undecided only once it
    // has taken long).
    struct EncodingNews {
        enum class Change { None, CodePage, LoadName } change = Change::None;
        std::optional<StatusNote> note;
    };
    // `keep`: offsets of the file whose places in a converted spool
    // KeptOffsets() tells.
    EncodingNews LookAtEncoding(DWORD now, const std::vector<uint64_t>& keep = {});
    bool DecidingEncoding() const { return check_ != nullptr; }
    // Where those offsets fell in the spool the file is converted into, in
    // their order, once its conversion has passed them all.
    std::optional<std::vector<uint64_t>> KeptOffsets() const;
    // A plain file whose name is gone (deleted or moved away).
    bool NameGone() const;
    // Until the worker has spooled `bytes` or ended (for tests).
    void WaitForBytes(uint64_t bytes) const;
    // Until the worker and the check of the encoding have ended (for tests).
    void WaitForEnd() const;

    // `document.Source = ...` and `document.Encoding = ...`.
    std::vector<std::string> TranscriptLines() const;

private:
    bool OpenStream(int fd, const std::string& label, const EncodingChoice& choice, std::string* reason);
    bool OpenFile(const std::string& path, const EncodingChoice& choice, std::string* reason);
    bool StartSpool(std::string* reason);
    void Adopt(TextSource& next);
    void SettleCodePage();
    EncodingNews::Change TakeCheckedNature(const std::vector<uint64_t>& keep);
    void TakeSpoolEncoding(const EncodingChoice& choice);

    std::unique_ptr<kvfd::sources::Spool> spool_;
    std::unique_ptr<kvfd::sources::SpoolJob> job_;
    std::unique_ptr<kvfd::sources::EncodingCheck> check_;  // while the whole file is checked
    DWORD openedAt_ = 0;
    bool undecidedTold_ = false;
    kvfd::sources::StagedCopy* converting_ = nullptr;  // job_, when it converts what the check decided
    std::vector<uint64_t> keep_;
    std::string loadName_, label_, source_ = "file", encoding_ = "utf-8";
    Encoding codePage_ = Encoding::Utf8;
    std::string path_;  // the plain file's name, empty for a stream
    bool binary_ = false;
    bool escapes_ = false, escapesHidden_ = false;
    bool settleCodePage_ = false;  // decided once the spool is whole
    bool endTold_ = false;
};

// A plain reason for an errno: "no such file", "is a directory", ...
std::string PlainReason(int error);
