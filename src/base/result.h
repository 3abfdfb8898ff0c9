/*
 * Carries either a value or an Error through Result<T>, and either success or an Error through
 * Result<void> (Status), so callers test ok() before reading. make_error builds the Error these
 * are constructed from, and code() gives 0 on success, so a code can be passed on without checking
 * which case holds.
 */
#pragma once
// Errors travel as values: a Windows-style error code and a message. Platform calls map
// their native errors onto these codes so that messages and exit codes are built the same
// way on every system.
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

namespace varnel::base {

namespace error {
inline constexpr uint32_t kFileNotFound = 2;
inline constexpr uint32_t kPathNotFound = 3;
inline constexpr uint32_t kAccessDenied = 5;
inline constexpr uint32_t kInvalidHandle = 6;
inline constexpr uint32_t kNotEnoughMemory = 8;
inline constexpr uint32_t kInvalidData = 13;
inline constexpr uint32_t kSharingViolation = 32;
inline constexpr uint32_t kLockViolation = 33;
inline constexpr uint32_t kHandleEof = 38;
inline constexpr uint32_t kFileExists = 80;
inline constexpr uint32_t kInvalidParameter = 87;
inline constexpr uint32_t kDiskFull = 112;
inline constexpr uint32_t kInvalidName = 123;
inline constexpr uint32_t kDirNotEmpty = 145;
inline constexpr uint32_t kAlreadyExists = 183;
}  // namespace error

struct Error {
  uint32_t code = 0;
  std::string message;
};

template <class T>
class [[nodiscard]] Result {
 public:
  // Both constructors are implicit, so a function can return a plain value or an Error and get a
  // Result either way.
  Result(T value) : state_(std::move(value)) {}
  Result(Error error) : state_(std::move(error)) {}

  // Index 0 of the variant is the value and index 1 the Error.
  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // Reading the value of a failed Result makes std::get throw std::bad_variant_access, as error()
  // does on a success.
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  // The rvalue overload moves the value out of a temporary Result.
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const { return std::get<1>(state_); }
  // A success reports code 0.
  uint32_t code() const { return ok() ? 0 : error().code; }

 private:
  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  // A default-built Status is a success with an empty Error.
  Result() = default;
  // Only an Error makes a Status fail; error_ is not consulted while failed_ is false.
  Result(Error error) : error_(std::move(error)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return error_; }
  uint32_t code() const { return failed_ ? error_.code : 0; }

 private:
  Error error_;
  bool failed_ = false;
};

using Status = Result<void>;

inline Error make_error(uint32_t code, std::string message) { return Error{code, std::move(message)}; }

}  // namespace varnel::base
