// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
#include "base/json/internal/json_number.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace base {
namespace json_internal {

// The magnitude is the digit count of a non-zero integer part, or minus the zeros leading the
// fraction, plus the exponent: "0.001e-400" gives -2 - 400 = -402, so it underflows.
bool IsUnderflow(const NumberScan& scan) {
  int64_t magnitude;
  if (*scan.int_begin != '0') {
    magnitude = scan.int_end - scan.int_begin;
  } else {
    magnitude = 0;
    if (scan.frac_begin) {
      for (const char* d = scan.frac_begin; d < scan.end && *d == '0'; ++d) {
        --magnitude;
      }
    }
  }
  if (scan.exp_begin) {
    int64_t exponent = 0;
    for (const char* d = scan.exp_begin; d < scan.end && IsDigit(*d); ++d) {
      // The cap keeps a very long exponent from overflowing.
      if (exponent < 1000000) exponent = exponent * 10 + (*d - '0');
    }
    // The byte before the exponent's digits is its sign, or the "e" when no sign was written.
    if (scan.exp_begin[-1] == '-') exponent = -exponent;
    magnitude += exponent;
  }
  return magnitude <= 0;
}

bool ConvertNumberSlow(const NumberScan& scan, double* value) {
  double result = 0;
  const std::from_chars_result parsed =
      std::from_chars(scan.begin, scan.end, result);
  // Out of range means either too large or too small, so IsUnderflow decides which.
  if (parsed.ec == std::errc::result_out_of_range) {
    if (!IsUnderflow(scan)) return false;
    result = scan.negative ? -0.0 : 0.0;
  } else if (parsed.ec != std::errc() || parsed.ptr != scan.end ||
             !std::isfinite(result)) {
    return false;
  }
  *value = result;
  return true;
}

}  // namespace json_internal
}  // namespace base
