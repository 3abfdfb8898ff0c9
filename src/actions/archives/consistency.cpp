/*
 * Sorts findings into severities and builds them from directories. check_img_directory turns each
 * IMG entry into a byte range, reporting name-field and overflow findings on the way, and passes
 * the ranges to check_claims. check_claims checks each range against the floor and the file's end,
 * then sweeps the ranges in start order for overlaps and holes. ConsistencyReport keeps findings
 * in the order added and answers its queries by scanning them.
 */
#include "actions/archives/consistency.h"

#include <algorithm>
#include <limits>

namespace varnel::archives {

namespace {

constexpr uint64_t kMaxField = std::numeric_limits<uint32_t>::max();

}  // namespace

Severity severity_of(FindingKind kind) {
  switch (kind) {
    case FindingKind::kBytesAfterName:
    case FindingKind::kFullWidthName:
    case FindingKind::kPartialSector:
    case FindingKind::kHole:
    case FindingKind::kEmptyEntry: return Severity::kHarmless;
    case FindingKind::kPastEnd:
    case FindingKind::kOverlap: return Severity::kTolerable;
    case FindingKind::kWrongTag:
    case FindingKind::kDirectoryPastEnd:
    case FindingKind::kOverflow:
    case FindingKind::kDataInDirectory:
    case FindingKind::kBrokenTable: return Severity::kFatal;
  }
  // Reached only for a value outside the enumerators, which counts as fatal.
  return Severity::kFatal;
}

Severity ConsistencyReport::worst() const {
  Severity worst = Severity::kHarmless;
  // Relies on the enumerators ascending from kHarmless to kFatal; with no findings the result is
  // kHarmless.
  for (const Finding& finding : findings_) worst = std::max(worst, severity_of(finding.kind));
  return worst;
}

const Finding* ConsistencyReport::fatal() const {
  for (const Finding& finding : findings_) {
    if (severity_of(finding.kind) == Severity::kFatal) return &finding;
  }
  return nullptr;
}

size_t ConsistencyReport::count(FindingKind kind) const {
  return static_cast<size_t>(
      std::count_if(findings_.begin(), findings_.end(), [&](const Finding& finding) { return finding.kind == kind; }));
}

std::vector<const Finding*> ConsistencyReport::about(size_t index) const {
  std::vector<const Finding*> found;
  for (const Finding& finding : findings_) {
    // The pointers point into findings_ and hold only until the next add, which may reallocate it.
    if (finding.entry == index) found.push_back(&finding);
  }
  return found;
}

Status ConsistencyReport::refusal() const {
  if (const Finding* finding = fatal()) return broken_archive(finding->text);
  return {};
}

std::string entry_label(size_t index, std::string_view name) {
  return "entry " + std::to_string(index) + " \"" + std::string(name) + "\"";
}

Finding fatal_finding(FindingKind kind, std::string text) { return {kind, std::nullopt, std::nullopt, std::move(text)}; }

void check_claims(std::span<const Claim> claims, uint64_t floor, uint64_t length, uint64_t unit,
                  ConsistencyReport& report) {
  if (unit > 1 && length % unit != 0) {
    report.add({FindingKind::kPartialSector, std::nullopt, std::nullopt,
                "the file's length (" + std::to_string(length) + " bytes) is no whole number of " +
                    std::to_string(unit) + "-byte units"});
  }
  // Past-end checks use the length rounded up to whole units. With unit 2048 and length 5000 the
  // limit is 6144, so an entry ending there gets only the partial-sector finding.
  const uint64_t whole_end = round_up_units(length, unit) * unit;
  std::vector<size_t> by_begin;
  for (size_t i = 0; i < claims.size(); ++i) {
    const Claim& claim = claims[i];
    const std::string label = entry_label(claim.index, claim.name);
    // Empty entries are left out of the sweep below, so they never overlap anything or bound a
    // hole.
    if (claim.end == claim.begin) {
      report.add({FindingKind::kEmptyEntry, claim.index, std::nullopt, label + " is empty"});
      continue;
    }
    if (claim.begin < floor) {
      report.add({FindingKind::kDataInDirectory, claim.index, std::nullopt, label + " has data inside the directory"});
    }
    if (claim.end > whole_end) {
      report.add({FindingKind::kPastEnd, claim.index, std::nullopt,
                  label + " reaches past the end of the file (" + std::to_string(claim.end) + " of " +
                      std::to_string(length) + " bytes)"});
    }
    by_begin.push_back(i);
  }
  // Stable, so claims with the same start keep their input order in the sweep.
  std::stable_sort(by_begin.begin(), by_begin.end(),
                   [&](size_t a, size_t b) { return claims[a].begin < claims[b].begin; });
  // The entry that reaches furthest so far: a later entry starting before its end shares
  // its data, one starting after it leaves a hole.
  std::optional<size_t> furthest;
  for (size_t i : by_begin) {
    const Claim& claim = claims[i];
    // Only gaps between claims count; space between the floor and the first claim is never
    // reported.
    if (furthest) {
      const uint64_t reach = claims[*furthest].end;
      if (claim.begin < reach) {
        const size_t other = claims[*furthest].index;
        report.add({FindingKind::kOverlap, claim.index, other,
                    entry_label(claim.index, claim.name) + " overlaps with entry " + std::to_string(other)});
      } else if (claim.begin > reach) {
        report.add({FindingKind::kHole, std::nullopt, std::nullopt,
                    "no entry claims bytes " + std::to_string(reach) + " to " + std::to_string(claim.begin)});
      }
    }
    // Strictly larger, so of equal ends the earlier claim stays. With A [0,100), B [50,60) and C
    // [80,120), both B and C overlap A, because B's shorter end does not replace A. A D starting
    // at 130 then reports the hole from 120 to 130.
    if (!furthest || claim.end > claims[*furthest].end) furthest = i;
  }
}

void check_img_directory(const ImgDirectory& directory, uint64_t floor, uint64_t length,
                         ConsistencyReport& report) {
  std::vector<Claim> claims;
  claims.reserve(directory.size());
  for (size_t i = 0; i < directory.size(); ++i) {
    const auto field = directory.bytes_from(i).subspan(img_entry::kNameAt, img_entry::kNameWidth);
    const auto terminator = std::find(field.begin(), field.end(), uint8_t{0});
    // The search runs over the raw field rather than name(i), which already stops at the
    // terminator.
    if (terminator == field.end()) {
      report.add({FindingKind::kFullWidthName, i, std::nullopt,
                  entry_label(i, directory.name(i)) + " has a name of " + std::to_string(img_entry::kNameWidth) +
                      " characters"});
    } else if (std::any_of(terminator, field.end(), [](uint8_t byte) { return byte != 0; })) {
      report.add({FindingKind::kBytesAfterName, i, std::nullopt,
                  entry_label(i, directory.name(i)) + " has other bytes after its name"});
    }
    const uint64_t offset = directory.offset(i);
    const uint64_t sectors = directory.sectors(i);
    // The sum is taken in 64 bits, so it cannot wrap. An entry past the field's range is reported
    // fatal but is still checked as a claim below.
    if (offset + sectors > kMaxField) {
      report.add(fatal_finding(FindingKind::kOverflow, entry_label(i, directory.name(i)) + " has offset " +
                                                           std::to_string(offset) + " and size " +
                                                           std::to_string(sectors) + ", past the last sector"));
    }
    // Claims are in bytes, so floor is compared as a byte position.
    claims.push_back({i, directory.name(i), offset * kSectorSize, (offset + sectors) * kSectorSize});
  }
  check_claims(claims, floor, length, kSectorSize, report);
}

}  // namespace varnel::archives
