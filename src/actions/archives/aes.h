#pragma once
// AES (FIPS-197), one 16-byte block at a time (ECB), for 128-, 192- and 256-bit keys, and
// the archive cipher of the game's IMG version 3 and RPF archives built on it.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/result.h"
#include "platform/files.h"

namespace varnel::archives {

inline constexpr size_t kAesBlockSize = 16;
using AesBlock = std::span<uint8_t, kAesBlockSize>;

class Aes {
 public:
  // Keys of 16, 24 or 32 bytes; other lengths are refused.
  static base::Result<Aes> create(std::span<const uint8_t> key);

  void encrypt_block(AesBlock block) const;
  void decrypt_block(AesBlock block) const;

 private:
  static constexpr size_t kMaxRounds = 14;
  Aes() = default;

  std::array<uint8_t, (kMaxRounds + 1) * kAesBlockSize> round_keys_{};
  size_t rounds_ = 0;
};

// The game's 256-bit archive key. It is a setting with no built-in value: an encrypted
// archive without it is refused with "cannot decrypt".
inline constexpr size_t kArchiveKeySize = 32;
using ArchiveKey = std::array<uint8_t, kArchiveKeySize>;

// A key written as 64 hexadecimal digits (either case); nothing for any other text.
std::optional<ArchiveKey> parse_archive_key(std::string_view hex);

// The game enciphers each block of an archive table this many times with the same key.
inline constexpr int kArchiveCipherPasses = 16;

class ArchiveCipher {
 public:
  // Fails with "cannot decrypt" when no key is set.
  static base::Result<ArchiveCipher> create(const std::optional<ArchiveKey>& key);
  void encrypt(std::span<uint8_t> blocks) const;  // whole blocks; a partial tail is left alone
  void decrypt(std::span<uint8_t> blocks) const;

 private:
  explicit ArchiveCipher(Aes aes) : aes_(aes) {}
  Aes aes_;
};

base::Error cannot_decrypt();

// Writes a deciphered table over the enciphered bytes from offset 0, in one write. When
// that write fails, the enciphered bytes read before are put back: half deciphered, the
// archive could never be read again.
base::Status write_deciphered(platform::File& file, std::span<const uint8_t> table);
// An enciphered archive opened for reading only is asked to change (code 5).
base::Error must_decrypt_first();

}  // namespace varnel::archives
