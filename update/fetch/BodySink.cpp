/*
 * Gathers small writes in memory and hands them to a file in larger pieces, claiming room before
 * each one.
 */
#include "update/fetch/BodySink.h"

#include "platform/os/Paths.h"
#include "support/CreatedFiles.h"

namespace tarn {
namespace {

// One system call per 1024-byte read would cost more than the transfer.
constexpr std::size_t kWriteSize = 64 * 1024;

}  // namespace

void TFileBodySink::Open() {
  NoteCreating(ToNativePath(path_));  // recorded before it exists
  file_.emplace(path_, TFileMode::fmCreate);
  // The fallback guard is built on the open file, so this has to follow its creation.
  if (room_ == nullptr) room_ = &ownRoom_.emplace(&*file_);
  gathered_.reserve(kWriteSize);
}

void TFileBodySink::Write(const char* data, std::size_t count) {
  if (!file_) Open();
  if (gathered_.size() + count > kWriteSize) Flush();
  gathered_.insert(gathered_.end(), data, data + count);
}

void TFileBodySink::Flush() {
  // Opens even with nothing gathered, so that an empty body still leaves a file and Complete has
  // one to close.
  if (!file_) Open();
  if (gathered_.empty()) return;
  room_->Claim(gathered_.size());
  file_->WriteBuffer(gathered_.data(), gathered_.size());
  written_ += gathered_.size();
  gathered_.clear();
}

void TFileBodySink::Restart() {
  gathered_.clear();
  written_ = 0;
  if (!file_) return;
  file_->SetPosition(0);
  file_->SetSize(0);
}

void TFileBodySink::Complete() {
  Flush();
  file_->Close();
}

void TFileBodySink::Discard() {
  gathered_.clear();
  // Nothing was created, so a file already at the path is left alone.
  if (!file_) return;
  file_.reset();
  DeleteFile(path_);
}

}  // namespace tarn
