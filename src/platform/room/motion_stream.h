#pragma once
// One object's motion record: the values its observing components write in a fixed order, and
// read back in the same order on every other peer. The record has no tags, so both ends must
// observe the same components with the same settings; a short or long record fails the read.
#include <cstring>
#include <string>
#include <string_view>

#include "core/math.h"

namespace flipstick {

class MotionStream {
 public:
  // A stream to write into.
  MotionStream() = default;
  // A stream reading `bytes`.
  explicit MotionStream(std::string_view bytes) : reading_(true), bytes_(bytes) {}

  bool isWriting() const { return !reading_; }
  bool isReading() const { return reading_; }
  // False once a read ran past the end.
  bool ok() const { return ok_; }
  // True when every byte of a read record was taken.
  bool finished() const { return ok_ && at_ == bytes_.size(); }
  const std::string& written() const { return out_; }

  void Write(float v) { Put(&v, sizeof v); }
  void Write(const Vec3& v) {
    Write(v.x);
    Write(v.y);
    Write(v.z);
  }
  void Write(const Quat& q) {
    Write(q.x);
    Write(q.y);
    Write(q.z);
    Write(q.w);
  }
  bool Read(float& v) { return Take(&v, sizeof v); }
  bool Read(Vec3& v) { return Read(v.x) && Read(v.y) && Read(v.z); }
  bool Read(Quat& q) { return Read(q.x) && Read(q.y) && Read(q.z) && Read(q.w); }

 private:
  // Floats go as their bytes; every platform the game ships on is little-endian IEEE 754.
  void Put(const void* p, size_t n) { out_.append(static_cast<const char*>(p), n); }
  bool Take(void* p, size_t n) {
    if (!ok_ || bytes_.size() - at_ < n) return ok_ = false;
    std::memcpy(p, bytes_.data() + at_, n);
    at_ += n;
    return true;
  }

  bool reading_ = false;
  bool ok_ = true;
  std::string_view bytes_;
  size_t at_ = 0;
  std::string out_;
};

}  // namespace flipstick
