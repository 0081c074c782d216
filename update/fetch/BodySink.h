#pragma once

// Where a download's body goes over its tries: a file on disk, or memory for
// a small one. Bytes kept between tries are resumed from.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/FileStream.h"
#include "support/WriteRoom.h"

namespace tarn {

class TBodySink {
 public:
  virtual ~TBodySink() = default;
  virtual void Write(const char* data, std::size_t count) = 0;
  // Keeps what arrived for the next try.
  virtual void Flush() = 0;
  // Empties the body for an answer that starts over.
  virtual void Restart() = 0;
  virtual std::uint64_t Size() const = 0;
  // The whole body is in.
  virtual void Complete() = 0;
  // Nothing of the body is left, so that nothing later takes part of it for
  // the whole.
  virtual void Discard() = 0;
};

// The body in a file created with its first bytes, written in large pieces,
// each asked of the room first (none: the file's own disk keeps its margin).
// What is still gathered when an error passes through is dropped with it.
class TFileBodySink final : public TBodySink {
 public:
  TFileBodySink(std::string path, TWriteRoom* room) : path_(std::move(path)), room_(room) {}
  void Write(const char* data, std::size_t count) override;
  void Flush() override;
  void Restart() override;
  std::uint64_t Size() const override { return written_ + gathered_.size(); }
  void Complete() override;
  void Discard() override;

 private:
  void Open();

  std::string path_;
  TWriteRoom* room_;
  std::optional<TFileStream> file_;
  std::optional<TFreeSpaceGuard> ownRoom_;
  std::vector<char> gathered_;
  std::uint64_t written_ = 0;
};

class TMemoryBodySink final : public TBodySink {
 public:
  void Write(const char* data, std::size_t count) override { bytes_.append(data, count); }
  void Flush() override {}
  void Restart() override { bytes_.clear(); }
  std::uint64_t Size() const override { return bytes_.size(); }
  void Complete() override {}
  void Discard() override { bytes_.clear(); }
  std::string Take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

}  // namespace tarn
